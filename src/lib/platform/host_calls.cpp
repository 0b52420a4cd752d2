#include "host_calls.hpp"

#include <array>

namespace ebelge::platform {
namespace {

constexpr std::array<std::string_view, 5> kDocumentCommands = {
    "validate_xml", "parse_ebelge", "extract_xslt", "extract_from_zip", "transform_xslt"};

}  // namespace

bool is_document_command(std::string_view name) {
    for (auto command : kDocumentCommands) {
        if (command == name) return true;
    }
    return false;
}

void call_document_command(const std::string& name, const std::string&, CallDone done) {
    // Wired to the dispatcher once it lands.
    done(false, "\"Command " + name + " not found\"");
}

}  // namespace ebelge::platform
