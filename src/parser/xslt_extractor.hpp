#pragma once
// Finds the XSLT stylesheet a UBL-TR document carries: first in its additional document references
// of type "XSLT", then in its UBL extensions.
#include <optional>
#include <string>

#include "parser/xml_dom.hpp"

namespace ebelge {

// What extract_xslt answers when a stylesheet was found.
struct XsltData {
    std::string raw_xml;       // the document text exactly as the file reader returned it
    std::string xslt_content;  // the stylesheet text
};

// The stylesheet text of a loaded document, or nothing. The document's input text must still be
// alive: a stylesheet element inside an extension is returned as its exact span of that text.
std::optional<std::string> find_embedded_stylesheet(const xml::Document& document);

}  // namespace ebelge
