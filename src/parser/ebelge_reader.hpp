#pragma once
// Recognising the kind of a document from its root element, and reading a
// document text into the model with one parse.
#include <functional>
#include <optional>
#include <string_view>

#include "model/document.hpp"
#include "model/host_error.hpp"

namespace ebelge::xml {
class Document;
class RootChildHandler;
}

namespace ebelge {

// The one rule `validate_xml` and `parse_ebelge` share: the root's namespace names
// the kind when it is one of the five UBL root namespaces; otherwise the root's
// local name ("Invoice", "DespatchAdvice", "CreditNote", "ReceiptAdvice",
// "ApplicationResponse") does, in any namespace or none. So a root named Invoice in
// the despatch advice namespace is a despatch advice to both commands.
std::optional<DocumentType> recognise_document(std::string_view namespace_uri, std::string_view local_name);

// Parses `text` once, recognises the root and reads the matching document.
// Errors: "XML_PARSE_ERROR" with the parser's message, "UNSUPPORTED" for any other
// root ("Unsupported document type: namespace='…', element='…'").
Result<EBelgeDocument> read_ebelge(std::string_view text);

// The same, handing an invoice's or a credit note's lines to `each_line` as they are read instead
// of keeping them: the document's `lines` stay empty. Other kinds keep their lines.
Result<EBelgeDocument> read_ebelge(std::string_view text, std::function<void(const InvoiceLine&)> each_line);

// The same for a text written into the parser's own buffer (xml::Document::prepare), parsed
// where it lies: the first `length` bytes of that buffer.
Result<EBelgeDocument> read_ebelge_prepared(xml::Document& tree, std::size_t length,
                                            std::function<void(const InvoiceLine&)> each_line);

// The same, showing each of the root's children to `beside` as it ends, before the line reader
// takes it (the document checks read the lines there); a line is let go when both let it go.
Result<EBelgeDocument> read_ebelge(std::string_view text, std::function<void(const InvoiceLine&)> each_line,
                                   xml::RootChildHandler* beside);
Result<EBelgeDocument> read_ebelge_prepared(xml::Document& tree, std::size_t length,
                                            std::function<void(const InvoiceLine&)> each_line,
                                            xml::RootChildHandler* beside);

// The same from a tree already loaded without error; "UNSUPPORTED" as above.
Result<EBelgeDocument> read_ebelge(const xml::Document& tree);

}  // namespace ebelge
