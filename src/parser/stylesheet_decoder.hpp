#pragma once
// Turns a Base64 candidate text from a document into the stylesheet it carries, if it carries one.
#include <optional>
#include <string>
#include <string_view>

namespace ebelge::stylesheet {

// The looks-like-Base64 test for candidates found in UBL extensions. `trimmed` has no white space at
// its ends; it passes when it is at least 20 bytes long and, white space aside, holds only ASCII
// letters, digits, "+", "/" and "=".
bool looks_like_base64(std::string_view trimmed);

// The text with every Unicode White_Space character removed, wherever it stands.
std::string remove_white_space(std::string_view text);

// The stylesheet text behind a candidate, or nothing. White space is removed, the rest decoded as
// strict Base64; the bytes (less a UTF-8 byte-order mark) are taken as they are when they are valid
// UTF-8 holding "xsl:stylesheet" or "xsl:transform"; otherwise they are decoded by their byte-order
// mark (UTF-8, UTF-16LE, UTF-16BE) or else as windows-1254, and the markers are looked for again.
// Never fails otherwise.
std::optional<std::string> decode_stylesheet(std::string_view candidate);

}  // namespace ebelge::stylesheet
