// verify_signature: file -> text (the usual decoding) -> signature verdict.
#include "commands/commands.hpp"
#include "io/file_reader.hpp"
#include "signature/verifier.hpp"

namespace ebelge::commands {

Result<signature::Verdict> verify_signature(const std::string& file_path) {
    Result<std::string> text = read_xml_file(file_path);
    if (!text) return std::move(text).take_error();
    return signature::verify_document(std::move(text).value());
}

}  // namespace ebelge::commands
