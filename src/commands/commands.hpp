#pragma once
// The host commands. Each takes the decoded `filePath`, reads its file itself and keeps nothing.
#include <string>

#include "commands/reply.hpp"

namespace ebelge::commands {

Reply parse_ebelge(const std::string& file_path);      // EBelgeDocument JSON, or error text
Reply validate_xml(const std::string& file_path);      // ValidationResult JSON; never fails
Reply extract_xslt(const std::string& file_path);      // XsltData JSON or null, or a failure text
Reply extract_from_zip(const std::string& file_path);  // JSON array of extracted paths, or error text
Reply open_envelope(const std::string& file_path);     // the envelope's header and its documents' paths (envelope_json.hpp)
Reply verify_signature(const std::string& file_path);  // signature verdict JSON, or error text
// validate_xml, then (when valid) parse_ebelge and extract_xslt, in one reply:
// {"validation": …, "document": model | null, "document_error": parse failure text | null, "xslt": … | null}
Reply read_document(const std::string& file_path);
// What the document refers to and carries (commands/relations.hpp).
Reply document_relations(const std::string& file_path);

// The first three over a file's bytes already in memory: the same decoding and the same replies
// as reading those bytes from a file.
Reply parse_ebelge_bytes(std::string bytes);
Reply validate_xml_bytes(std::string bytes);
Reply extract_xslt_bytes(std::string bytes);

}  // namespace ebelge::commands
