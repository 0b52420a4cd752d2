// parse_ebelge: file -> text -> one parse -> reader -> model JSON.
#include "commands/commands.hpp"
#include "io/file_reader.hpp"
#include "model/json_writer.hpp"
#include "parser/ebelge_reader.hpp"

namespace ebelge::commands {

Reply parse_ebelge(const std::string& file_path) {
    auto document = [&]() -> Result<EBelgeDocument> {
        Result<std::string> text = read_xml_file(file_path);
        if (!text) return std::move(text).take_error();
        return read_ebelge(text.value());
    }();  // the text and the parsed tree are released here, before the JSON is built
    if (!document) return Reply::failure(document.error());
    return Reply::success(to_json(document.value()));
}

}  // namespace ebelge::commands
