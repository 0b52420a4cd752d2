#pragma once
// Checks that a text is well-formed XML and reports its root element's identity,
// without building any tree: the whole text is streamed through the same parser
// settings as the DOM (namespaces, UTF-8, DOCTYPE refused, same messages).
#include <string>
#include <string_view>

#include "parser/xml_dom.hpp"

namespace ebelge::xml {

struct RootScan {
    Result<Done> result = Done{};  // an XmlParseError when the text is not well-formed or has a DOCTYPE
    TextPosition error_position;   // where it stopped, then
    std::string namespace_uri;     // of the root element; empty when in no namespace
    std::string local_name;
};

RootScan scan_root(std::string_view text);

}  // namespace ebelge::xml
