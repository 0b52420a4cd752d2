// validate_xml: readable, well-formed, and a supported kind of e-document? Never
// fails; streams the text without building a tree or a model.
#include "commands/commands.hpp"
#include "commands/document_reading.hpp"
#include "io/file_reader.hpp"
#include "parser/ebelge_reader.hpp"
#include "parser/root_scan.hpp"

namespace ebelge::commands {

namespace {

ValidationResult invalid(std::string error) { return {false, std::nullopt, std::move(error)}; }

}  // namespace

// Needs only the root's names, so a caller that has already scanned or parsed the document gets
// the same verdict and error text as validate() gives.
ValidationResult validation_of_root(std::string_view namespace_uri, std::string_view local_name) {
    if (const auto type = recognise_document(namespace_uri, local_name)) return {true, type, std::nullopt};
    return invalid("Unrecognized document type: namespace='" + std::string(namespace_uri) + "', element='" +
                   std::string(local_name) + "'");
}

// Each failure found here becomes an invalid ValidationResult instead of an error, so the Result
// that both entry points below return holds a value even for an unreadable file.
ValidationResult validate(const Result<std::string>& text) {
    if (!text) return invalid("Failed to read file: " + text.error().text());
    const xml::RootScan scan = xml::scan_root(text.value());
    // Checked before the names are used, so a malformed document is reported as such even when its
    // root element is a supported one.
    if (!scan.result) return invalid("Invalid XML: " + scan.result.error().message);
    return validation_of_root(scan.namespace_uri, scan.local_name);
}

Result<ValidationResult> validate_xml(const std::string& file_path) { return validate(read_xml_file(file_path)); }

Result<ValidationResult> validate_xml_bytes(std::string bytes) {
    return validate(decode_document_bytes(std::move(bytes)));
}

}  // namespace ebelge::commands
