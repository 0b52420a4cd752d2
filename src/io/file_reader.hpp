#pragma once
// Turns a file on disk into document text (byte-order marks, declared encodings, empty files).
#include <string>

#include "model/host_error.hpp"

namespace ebelge {

// The document text as UTF-8, or "IO_ERROR" / "EMPTY_FILE".
Result<std::string> read_xml_file(const std::string& path);

}  // namespace ebelge
