#pragma once
// Verifies the enveloped XAdES signature in a document's extensions.
#include <string>
#include <string_view>

#include "model/host_error.hpp"
#include "signature/verdict.hpp"

namespace ebelge::signature {

// `text` is the document as UTF-8 (what read_xml_file gives). A verdict for every well-formed
// document; an XML_PARSE_ERROR when the text is not one (or carries a DOCTYPE).
// Nothing outside the text is ever read: no DTD, no entity, no file, no network.
Result<Verdict> verify_document(std::string_view text);

// The same, taking the text: it is released as soon as the tree is built.
Result<Verdict> verify_document(std::string&& text);

}  // namespace ebelge::signature
