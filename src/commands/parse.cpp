// parse_ebelge: file -> text -> one parse -> reader -> model JSON.
#include "commands/commands.hpp"
#include "io/file_reader.hpp"
#include "model/json_writer.hpp"
#include "parser/ebelge_reader.hpp"

namespace ebelge::commands {

namespace {

Reply parse_text(Result<std::string> text) {
    auto document = [](Result<std::string> text) -> Result<EBelgeDocument> {
        if (!text) return std::move(text).take_error();
        return read_ebelge(text.value());
    }(std::move(text));  // the text and the parsed tree are released here, before the JSON is built
    if (!document) return Reply::failure(document.error());
    return Reply::success(to_json(document.value()));
}

}  // namespace

Reply parse_ebelge(const std::string& file_path) { return parse_text(read_xml_file(file_path)); }

Reply parse_ebelge_bytes(std::string bytes) { return parse_text(decode_document_bytes(std::move(bytes))); }

}  // namespace ebelge::commands
