#pragma once
// Where a parse stopped and how that is told, shared by the DOM (xml_dom.hpp) and the expat
// session beneath it.
#include <cstdint>
#include <string>
#include <string_view>

namespace ebelge::xml {

// Where a parse stopped: the byte offset of the error in the input, its line (1-based) and
// column (1-based, in characters). A failed parse is an XmlParseError whose message names the
// problem and this line and column ("syntax error at line 3, column 5").
struct TextPosition {
    std::uint64_t offset = 0;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// The parser's message format, shared with code that streams expat itself:
// "<what> at line L, column C".
std::string describe_position(std::string_view what, std::uint64_t line, std::uint64_t column);

// The message for a refused document type declaration (without the position).
inline constexpr std::string_view doctype_refused = "document type declaration (DOCTYPE) is not allowed";

}  // namespace ebelge::xml
