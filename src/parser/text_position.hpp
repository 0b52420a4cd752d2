#pragma once
// Where a parse stopped, shared by the DOM (xml_dom.hpp) and the expat session beneath it.
#include <cstdint>

namespace ebelge::xml {

// Where a parse stopped: the byte offset of the error in the input, its line (1-based) and
// column (1-based, in characters). A failed parse is an XmlParseError whose message names the
// problem and this line and column ("syntax error at line 3, column 5").
struct TextPosition {
    std::uint64_t offset = 0;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

}  // namespace ebelge::xml
