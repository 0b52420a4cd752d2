#pragma once
// Pieces of validate_xml and extract_xslt that read_document shares with them, so its parts are
// the very replies those commands give.
#include <string>
#include <string_view>

#include "commands/reply.hpp"
#include "model/document.hpp"
#include "model/host_error.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::commands {

// validate_xml's answer for a text (or the failure to read it).
ValidationResult validate(const Result<std::string>& text);
// validate_xml's answer for a well-formed text with this root element.
ValidationResult validation_of_root(std::string_view namespace_uri, std::string_view local_name);
// extract_xslt's reply for `text`, loaded without error into `tree`.
Reply xslt_of_tree(std::string_view text, const xml::Document& tree);

}  // namespace ebelge::commands
