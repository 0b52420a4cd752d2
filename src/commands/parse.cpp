// parse_ebelge: file -> text -> one parse -> reader -> model JSON.
#include "commands/commands.hpp"
#include "io/file_reader.hpp"
#include "io/posix_file.hpp"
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
    auto file = open_regular_file(file_path);
    if (!file) return Reply::failure(file.error());
    // The file is read straight into the parser's own buffer and, when it is UTF-8 already (nearly
    // always), parsed there: its bytes are neither copied nor held twice. One spare byte tells a
    // file that has grown since it was opened.
    const std::uint64_t size = file.value().size;
    xml::Document tree;
    char* room = size > 0 ? tree.prepare(static_cast<std::size_t>(size) + 1) : nullptr;
    if (room == nullptr) return parse_text(read_xml_file(file_path));
    const Result<std::size_t> read = read_into(file.value().fd.get(), room, static_cast<std::size_t>(size) + 1);
    if (!read) return Reply::failure(read.error());
    const std::size_t length = read.value();
    if (length > size) return parse_text(read_xml_file(file_path));
    const std::string_view bytes(room, length);
    if (!is_document_text(bytes)) return parse_text(decode_document_bytes(std::string(bytes)));
    WrittenLines lines(length);
    auto document = read_ebelge_prepared(tree, length, [&lines](const InvoiceLine& line) { lines.add(line); });
    tree = xml::Document();  // the text and the tree are released before the reply is made
    if (!document) return Reply::failure(document.error());
    return Reply::success(std::move(lines).reply(document.value()));
}

Reply parse_ebelge_bytes(std::string bytes) { return parse_text(decode_document_bytes(std::move(bytes))); }

}  // namespace ebelge::commands
