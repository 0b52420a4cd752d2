// parse_ebelge: file -> text -> one parse -> reader -> model JSON, its lines written as read.
#include "commands/commands.hpp"
#include "commands/document_reading.hpp"
#include "io/file_reader.hpp"
#include "model/json_writer.hpp"
#include "parser/ebelge_reader.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::commands {

namespace {

// The reply of a document that `read` reads, handing it the sink for an invoice's or credit
// note's lines: they are written out as each is read, never held as records. `read` releases
// the text and the tree before it returns, so they are gone before the reply is made.
template <class Read>
Result<std::string> model_reply(std::size_t text_size, Read read) {
    WrittenLines lines(text_size);
    const Result<EBelgeDocument> document = read([&lines](const InvoiceLine& line) { lines.add(line); });
    if (!document) return document.error();
    return std::move(lines).reply(document.value());
}

Result<std::string> parse_text(Result<std::string> text) {
    if (!text) return text.error();
    const std::size_t size = text.value().size();
    return model_reply(size, [&text](auto each_line) {
        const Result<std::string> owned = std::move(text);
        return read_ebelge(owned.value(), each_line);
    });
}

}  // namespace

Result<std::string> parse_ebelge(const std::string& file_path) {
    xml::Document tree;
    PreparedFile file = prepare_file(file_path, tree);
    if (file.text) return parse_text(std::move(*file.text));
    return model_reply(file.length, [&](auto each_line) {
        auto document = read_ebelge_prepared(tree, file.length, each_line);
        tree = xml::Document();
        return document;
    });
}

Result<std::string> parse_ebelge_bytes(std::string bytes) { return parse_text(decode_document_bytes(std::move(bytes))); }

}  // namespace ebelge::commands
