// verify_signature: file -> text (the usual decoding) -> signature verdict JSON.
#include "commands/commands.hpp"
#include "io/file_reader.hpp"
#include "signature/verifier.hpp"

namespace ebelge::commands {

Reply verify_signature(const std::string& file_path) {
    Result<std::string> json = [&]() -> Result<std::string> {
        Result<std::string> text = read_xml_file(file_path);
        if (!text) return std::move(text).take_error();
        return signature::verify_document_json(std::move(text).value());
    }();
    if (!json) return Reply::failure(json.error());
    return Reply::success(std::move(json).value());
}

}  // namespace ebelge::commands
