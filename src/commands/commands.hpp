#pragma once
// The host commands. Each takes the decoded `filePath`, reads its file itself, keeps nothing and
// returns a typed result; the operations in lib/dispatch write them out as JSON for the page, and
// the CLI's verbs read them directly.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "checks/finding.hpp"
#include "model/document.hpp"
#include "model/host_error.hpp"
#include "parser/envelope_extraction.hpp"
#include "parser/relations_reader.hpp"
#include "signature/verdict.hpp"

namespace ebelge::commands {

// The one exception to typed results: a document's model is written out as JSON while it is
// read, an invoice's lines straight into the reply's buffer, since the page is its only reader.
// The model's JSON (to_json's bytes), or why it could not be read.
Result<std::string> parse_ebelge(const std::string& file_path);

// Readable, well-formed, and a supported kind of e-document? Never fails: a file that is none
// of those is an invalid result with its reason.
Result<ValidationResult> validate_xml(const std::string& file_path);

// A document's embedded stylesheet, beside the document's own text.
struct XsltData {
    std::string raw_xml;
    std::string xslt_content;
};
// The stylesheet, or none; a failure to read the file, or an XmlParseError with the parser's
// own words when it is not well-formed.
Result<std::optional<XsltData>> extract_xslt(const std::string& file_path);

// The archive's XML entries, extracted (io/zip_extractor.hpp).
Result<std::vector<std::filesystem::path>> extract_from_zip(const std::string& file_path);

// A GİB envelope's header and its documents, written standalone to the extraction folder
// (parser/envelope_extraction.hpp); its JSON in commands/envelope_json.hpp.
Result<OpenedEnvelope> open_envelope(const std::string& file_path);

// What the document refers to and carries (parser/relations_reader.hpp); its JSON in
// commands/relations.hpp.
Result<DocumentRelations> document_relations(const std::string& file_path);

// The document's signature verdict; an XmlParseError when it is not well-formed.
Result<signature::Verdict> verify_signature(const std::string& file_path);

// validate_xml, then (when valid) parse_ebelge, extract_xslt and check_document, in one JSON reply,
// written as the model is read (see parse_ebelge); the checks see the same parse:
// {"validation": …, "document": model | null, "document_error": parse failure text | null, "xslt": … | null,
//  "checks": check_document's record | null}
std::string read_document(const std::string& file_path);
// The same without the checks ("checks": null), for measuring what they cost.
std::string read_document(const std::string& file_path, bool with_checks);

// The document checks: GİB's business rules, the arithmetic and the identities of one file, or
// the host error of a file that cannot be read or parsed or is no e-document.
Result<checks::CheckReport> check_document(const std::string& file_path);

// The window's pair: read_document with "checks": null, what the checks still need left in
// `later`; then check_document finishing them from there, or afresh when the file has changed
// since or its entry has given way (commands/checks_later.hpp).
class ChecksLater;
std::string read_document(const std::string& file_path, ChecksLater& later);
Result<checks::CheckReport> check_document(const std::string& file_path, ChecksLater& later);

// The first three over a file's bytes already in memory: the same decoding and the same results
// as reading those bytes from a file.
Result<std::string> parse_ebelge_bytes(std::string bytes);
Result<ValidationResult> validate_xml_bytes(std::string bytes);
Result<std::optional<XsltData>> extract_xslt_bytes(std::string bytes);

// {"raw_xml": …, "xslt_content": …}, written straight from the two texts.
std::string xslt_data_json(std::string_view raw_xml, std::string_view xslt_content);

}  // namespace ebelge::commands
