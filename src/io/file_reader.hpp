#pragma once
// Turns a file on disk into document text (byte-order marks, declared encodings, empty files).
#include <string>
#include <string_view>

#include "model/host_error.hpp"

namespace ebelge {

// The document text as UTF-8, or "IO_ERROR" / "EMPTY_FILE".
Result<std::string> read_xml_file(const std::string& path);

// The same decoding applied to bytes already in memory (never fails on non-empty input).
Result<std::string> decode_document_bytes(std::string bytes);

// True when decoding would give the bytes back as they are: UTF-8 already, with no byte-order
// mark. Such bytes can be parsed where they were read.
bool is_document_text(std::string_view bytes);

// The upper-cased encoding label declared within the first 200 bytes ("encoding=" followed
// directly by a quote), or "UTF-8" when none is found there.
std::string sniff_declared_encoding(std::string_view bytes);

}  // namespace ebelge
