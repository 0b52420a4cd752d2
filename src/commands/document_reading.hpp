#pragma once
// Pieces of validate_xml and extract_xslt that read_document shares with them, so its parts are
// the very answers those commands give.
#include <optional>
#include <string>
#include <string_view>

#include "model/document.hpp"
#include "model/host_error.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::commands {

// validate_xml's answer for a text (or the failure to read it).
ValidationResult validate(const Result<std::string>& text);
// validate_xml's answer for a well-formed text with this root element.
ValidationResult validation_of_root(std::string_view namespace_uri, std::string_view local_name);
// extract_xslt's answer for `text`, loaded without error into `tree`, as read_document writes it:
// xslt_data_json of the two, or null when there is no stylesheet.
std::string xslt_json_of_tree(std::string_view text, const xml::Document& tree);

// A file read straight into the parser's own buffer of `tree` when its bytes are the document
// text as they are (UTF-8 without a byte-order mark, nearly always): they are then parsed where
// they lie (load_prepared), neither copied nor held twice. Otherwise (another encoding, a file
// that grew while read, an empty or unreadable one) `text` holds read_xml_file's answer.
struct PreparedFile {
    std::size_t length = 0;                   // of the text waiting in the tree's buffer
    std::optional<Result<std::string>> text;  // or the text to load as usual
};
PreparedFile prepare_file(const std::string& path, xml::Document& tree);

}  // namespace ebelge::commands
