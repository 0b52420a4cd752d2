// The answers to other documents: the receipt advice (to a despatch advice) and the
// application response (KABUL / RED to an invoice).
#include "parser/access.hpp"
#include "parser/readers.hpp"

namespace ebelge::readers {

using namespace ebelge::xml;

namespace {

// Turns the root node of an answer document into a plain struct by looking up child elements by
// namespace and name. Both public readers work the same way: read_header first, then the fields of
// their own, then one entry per repeated child element. The helpers before them decide how absence
// shows in the result: nullopt for quantities and references, a default Party for parties. No
// state is shared between calls.
std::optional<ItemQuantity> optional_quantity(Node line, std::string_view local_name) {
    if (!first_child(line, ns::cbc, local_name)) return std::nullopt;
    auto q = quantity(line, local_name);
    return ItemQuantity{std::move(q.value), std::move(q.unit_code)};
}

std::optional<DocumentReference> read_reference(Node parent, std::string_view local_name) {
    const Node element = first_child(parent, ns::cac, local_name);
    if (!element) return std::nullopt;
    DocumentReference reference;
    // ID goes through required_text once the element exists, while the other four fields may stay
    // unset.
    reference.id = required_text(element, ns::cbc, "ID");
    reference.uuid = optional_text(element, ns::cbc, "UUID");
    reference.issue_date = optional_text(element, ns::cbc, "IssueDate");
    reference.document_type_code = optional_text(element, ns::cbc, "DocumentTypeCode");
    reference.document_type = optional_text(element, ns::cbc, "DocumentType");
    return reference;
}

ReceiptLine read_receipt_line(Node l) {
    ReceiptLine line;
    line.id = required_text(l, ns::cbc, "ID");
    // Read without the presence test that guards the three quantities below, which stay nullopt
    // when absent and so differ from a stated 0.
    auto received = quantity(l, "ReceivedQuantity");
    line.received_quantity = {std::move(received.value), std::move(received.unit_code)};
    line.short_quantity = optional_quantity(l, "ShortQuantity");
    line.rejected_quantity = optional_quantity(l, "RejectedQuantity");
    line.oversupply_quantity = optional_quantity(l, "OversupplyQuantity");
    line.reject_reason = optional_text(l, ns::cbc, "RejectReason");
    // Without an Item the name and seller's id keep their defaults, and Name is not asked for.
    if (const Node item = first_child(l, ns::cac, "Item")) {
        line.item_name = required_text(item, ns::cbc, "Name");
        line.sellers_item_id = optional_path_text(item, {{ns::cac, "SellersItemIdentification"}, {ns::cbc, "ID"}});
    }
    return line;
}

// The sender and receiver of a response are cac:Party records under their own names.
Party read_direct_party(Node root, std::string_view local_name) {
    const Node party = first_child(root, ns::cac, local_name);
    // An absent element gives a default Party, so read_party is not called with a null handle.
    return party ? read_party(party) : Party{};
}

}  // namespace

ReceiptAdviceDocument read_receipt_advice(Node r) {
    ReceiptAdviceDocument d;
    read_header(r, d);
    d.type_code = optional_text(r, ns::cbc, "ReceiptAdviceTypeCode");
    d.profile_id = optional_text(r, ns::cbc, "ProfileID");
    d.order_reference = optional_path_text(r, {{ns::cac, "OrderReference"}, {ns::cbc, "ID"}});
    d.despatch_reference = read_reference(r, "DespatchDocumentReference");
    // These parties sit inside a wrapper element, unlike the direct ones of the application
    // response.
    d.despatch_supplier = read_wrapped_party(r, "DespatchSupplierParty");
    d.delivery_customer = read_wrapped_party(r, "DeliveryCustomerParty");
    for (const Node l : children(r, ns::cac, "ReceiptLine")) d.lines.push_back(read_receipt_line(l));
    return d;
}

ApplicationResponseDocument read_application_response(Node r) {
    ApplicationResponseDocument d;
    read_header(r, d);
    d.profile_id = optional_text(r, ns::cbc, "ProfileID");
    d.sender = read_direct_party(r, "SenderParty");
    d.receiver = read_direct_party(r, "ReceiverParty");
    for (const Node dr : children(r, ns::cac, "DocumentResponse")) {
        DocumentResponse response;
        // A DocumentResponse without a Response still yields an entry, with code and description
        // at their defaults, so entries match the elements one for one.
        if (const Node verdict = first_child(dr, ns::cac, "Response")) {
            response.response_code = required_text(verdict, ns::cbc, "ResponseCode");
            response.description = optional_text(verdict, ns::cbc, "Description");
        }
        response.document_reference = read_reference(dr, "DocumentReference");
        d.document_responses.push_back(std::move(response));
    }
    return d;
}

}  // namespace ebelge::readers
