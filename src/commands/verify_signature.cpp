// verify_signature: file -> text (the usual decoding) -> signature verdict JSON.
#include "commands/commands.hpp"
#include "io/file_reader.hpp"
#include "signature/verifier.hpp"

namespace ebelge::commands {

Reply verify_signature(const std::string& file_path) {
    const Result<signature::Verdict> verdict = [&]() -> Result<signature::Verdict> {
        Result<std::string> text = read_xml_file(file_path);
        if (!text) return std::move(text).take_error();
        return signature::verify_document(text.value());
    }();
    if (!verdict) return Reply::failure(verdict.error());
    return Reply::success(signature::to_json(verdict.value()));
}

}  // namespace ebelge::commands
