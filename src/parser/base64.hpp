#pragma once
// Strict Base64 decoding: RFC 4648 standard alphabet with padding.
#include <optional>
#include <string>
#include <string_view>

namespace ebelge::base64 {

// The decoded bytes, or nothing when `text` is not strict Base64: a length that is not a multiple
// of four, a character outside "A-Z a-z 0-9 + /", "=" anywhere but as the last one or two
// characters, missing padding, or non-zero unused bits in the last data character.
// White space is not accepted here; callers remove it first. The empty text decodes to no bytes.
std::optional<std::string> decode_strict(std::string_view text);

// Standard Base64 with padding, as decode_strict reads it.
std::string encode(std::string_view bytes);

}  // namespace ebelge::base64
