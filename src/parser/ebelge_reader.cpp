#include "parser/ebelge_reader.hpp"

#include <string>

#include "parser/access.hpp"
#include "parser/readers.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge {

std::optional<DocumentType> recognise_document(std::string_view namespace_uri, std::string_view local_name) {
    if (namespace_uri == xml::ns::invoice) return DocumentType::Invoice;
    if (namespace_uri == xml::ns::despatch_advice) return DocumentType::DespatchAdvice;
    if (local_name == "Invoice") return DocumentType::Invoice;
    if (local_name == "DespatchAdvice") return DocumentType::DespatchAdvice;
    return std::nullopt;
}

std::optional<DocumentType> recognise_document_for_validation(std::string_view namespace_uri,
                                                              std::string_view local_name) {
    if (namespace_uri == xml::ns::invoice || local_name == "Invoice") return DocumentType::Invoice;
    if (namespace_uri == xml::ns::despatch_advice || local_name == "DespatchAdvice") return DocumentType::DespatchAdvice;
    return std::nullopt;
}

Result<EBelgeDocument> read_ebelge(std::string_view text) {
    xml::Document doc;
    const xml::ParseResult parsed = doc.load(text);
    if (!parsed) return HostError{ErrorCode::XmlParseError, parsed.message};
    const xml::Node root = doc.root();
    const auto type = recognise_document(root.namespace_uri(), root.local_name());
    if (!type) {
        std::string message = "Unsupported document type: namespace='";
        message += root.namespace_uri();
        message += "', element='";
        message += root.local_name();
        message += "'";
        return HostError{ErrorCode::Unsupported, std::move(message)};
    }
    if (*type == DocumentType::Invoice) return EBelgeDocument(readers::read_invoice(root));
    return EBelgeDocument(readers::read_despatch_advice(root));
}

}  // namespace ebelge
