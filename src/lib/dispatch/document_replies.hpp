#pragma once
// The document commands' answers written out as JSON, as the page, `invoke` and `serve` receive
// them: the edge of commands/commands.hpp, one function per operation.
#include <string>

#include "lib/dispatch/json_reply.hpp"

namespace ebelge::dispatch {

JsonReply parse_ebelge(const std::string& file_path);      // EBelgeDocument JSON, or error text
JsonReply validate_xml(const std::string& file_path);      // ValidationResult JSON; never fails
JsonReply extract_xslt(const std::string& file_path);      // XsltData JSON or null, or a failure text
JsonReply extract_from_zip(const std::string& file_path);  // JSON array of extracted paths, or error text
JsonReply verify_signature(const std::string& file_path);  // signature verdict JSON, or error text
JsonReply read_document(const std::string& file_path);     // see commands::read_document
JsonReply check_document(const std::string& file_path);    // the checks' record, or error text

JsonReply parse_ebelge_bytes(std::string bytes);
JsonReply validate_xml_bytes(std::string bytes);
JsonReply extract_xslt_bytes(std::string bytes);

}  // namespace ebelge::dispatch
