#pragma once
// Recognising the kind of a document from its root element, and reading a
// document text into the model with one parse.
#include <optional>
#include <string_view>

#include "model/document.hpp"
#include "model/host_error.hpp"

namespace ebelge {

// The order `parse_ebelge` uses: invoice namespace, despatch advice namespace,
// then the local names "Invoice" and "DespatchAdvice" in any namespace.
std::optional<DocumentType> recognise_document(std::string_view namespace_uri, std::string_view local_name);

// The order `validate_xml` uses: invoice by namespace OR local name first, then
// despatch advice by namespace or local name.
std::optional<DocumentType> recognise_document_for_validation(std::string_view namespace_uri,
                                                              std::string_view local_name);

// Parses `text` once, recognises the root and reads the matching document.
// Errors: "XML_PARSE_ERROR" with the parser's message, "UNSUPPORTED" for any other
// root ("Unsupported document type: namespace='…', element='…'").
Result<EBelgeDocument> read_ebelge(std::string_view text);

}  // namespace ebelge
