#pragma once
// The host commands. Each takes the decoded `filePath`, reads its file itself and keeps nothing.
#include <string>

#include "checks/finding.hpp"
#include "commands/reply.hpp"
#include "model/host_error.hpp"

namespace ebelge::commands {

Reply parse_ebelge(const std::string& file_path);      // EBelgeDocument JSON, or error text
Reply validate_xml(const std::string& file_path);      // ValidationResult JSON; never fails
Reply extract_xslt(const std::string& file_path);      // XsltData JSON or null, or a failure text
Reply extract_from_zip(const std::string& file_path);  // JSON array of extracted paths, or error text
Reply verify_signature(const std::string& file_path);  // signature verdict JSON, or error text
// validate_xml, then (when valid) parse_ebelge, extract_xslt and check_document, in one reply:
// {"validation": …, "document": model | null, "document_error": parse failure text | null, "xslt": … | null,
//  "checks": check_document's record | null}
Reply read_document(const std::string& file_path);
// The same without the checks ("checks": null), for measuring what they cost.
Reply read_document(const std::string& file_path, bool with_checks);

// The document checks: GİB's business rules, the arithmetic and the identities of one file, or
// the host error of a file that cannot be read or parsed or is no e-document.
Result<checks::CheckReport> check_document(const std::string& file_path);

// The first three over a file's bytes already in memory: the same decoding and the same replies
// as reading those bytes from a file.
Reply parse_ebelge_bytes(std::string bytes);
Reply validate_xml_bytes(std::string bytes);
Reply extract_xslt_bytes(std::string bytes);

}  // namespace ebelge::commands
