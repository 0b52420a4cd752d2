#pragma once
// A document's references and attachments (parser/relations_reader.hpp) for the page and the CLI.
#include <cstddef>
#include <string>

#include "model/host_error.hpp"
#include "parser/relations_reader.hpp"

namespace ebelge {

// {"references": [{"role", "id", "uuid", "issue_date", "type_code", "type", "description"}],
//  "response_lines": [{"code", "description", "reference_id"}],
//  "attachments": [{"index", "file_name", "mime_code", "size", "description", "document_type",
//                   "broken", "sniffed", "declared", "openable"}]}
std::string to_json(const DocumentRelations& relations);

// Writes attachment `index` of the document to `output_path`, whole or not at all. A broken one
// ("Ek bozuk") writes nothing.
Result<Done> save_attachment(const std::string& document_path, std::size_t index, const std::string& output_path);

// An image attachment (PNG, JPEG, GIF, WebP, BMP by its bytes, and declared as such), at most
// 16 MiB, as the JSON {"kind": "png", "base64": "…"} for the page to show inline.
Result<std::string> attachment_image(const std::string& document_path, std::size_t index);

// Writes an openable attachment into the document's own subfolder of the private extraction
// folder (`folder`, empty: the default), mode 0600, named "ek-<n>-<name><extension of its bytes>",
// and returns its path. One whose bytes are not what it is declared as is refused.
Result<std::string> stage_attachment(const std::string& document_path, std::size_t index, const std::string& folder = {});

}  // namespace ebelge
