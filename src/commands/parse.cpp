// parse_ebelge: file -> text -> one parse -> reader -> model JSON.
#include "commands/commands.hpp"
#include "commands/document_reading.hpp"
#include "io/file_reader.hpp"
#include "model/json_writer.hpp"
#include "parser/ebelge_reader.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::commands {

namespace {

Reply parse_text(Result<std::string> text) {
    if (!text) return Reply::failure(text.error());
    // An invoice's or credit note's lines are written out as each is read, never held as records.
    WrittenLines lines(text.value().size());
    auto document = [&lines](Result<std::string> text) -> Result<EBelgeDocument> {
        return read_ebelge(text.value(), [&lines](const InvoiceLine& line) { lines.add(line); });
    }(std::move(text));  // the text and the parsed tree are released here, before the reply is made
    if (!document) return Reply::failure(document.error());
    return Reply::success(std::move(lines).reply(document.value()));
}

}  // namespace

Reply parse_ebelge(const std::string& file_path) {
    xml::Document tree;
    PreparedFile file = prepare_file(file_path, tree);
    if (file.text) return parse_text(std::move(*file.text));
    WrittenLines lines(file.length);
    auto document = read_ebelge_prepared(tree, file.length, [&lines](const InvoiceLine& line) { lines.add(line); });
    tree = xml::Document();  // the text and the tree are released before the reply is made
    if (!document) return Reply::failure(document.error());
    return Reply::success(std::move(lines).reply(document.value()));
}

Reply parse_ebelge_bytes(std::string bytes) { return parse_text(decode_document_bytes(std::move(bytes))); }

}  // namespace ebelge::commands
