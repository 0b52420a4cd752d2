/*
 * Builds the despatch advice record from its root element: the header fields, the two parties,
 * then one line record for each cac:DespatchLine child, in document order.
 */
#include "parser/access.hpp"
#include "parser/readers.hpp"

namespace ebelge::readers {

using namespace ebelge::xml;

DespatchAdviceDocument read_despatch_advice(Node r) {
    DespatchAdviceDocument d;
    read_header(r, d);
    d.type_code = optional_text(r, ns::cbc, "DespatchAdviceTypeCode");
    d.profile_id = optional_text(r, ns::cbc, "ProfileID");
    d.despatch_supplier = read_wrapped_party(r, "DespatchSupplierParty");
    d.delivery_customer = read_wrapped_party(r, "DeliveryCustomerParty");
    for (const Node l : children(r, ns::cac, "DespatchLine")) {
        DespatchLine line;
        line.id = required_text(l, ns::cbc, "ID");
        auto q = quantity(l, "DeliveredQuantity");
        line.quantity = std::move(q.value);
        line.unit_code = std::move(q.unit_code);
        // Without an Item the name keeps its initial value; with an Item that has no Name,
        // required_text gives "".
        if (const Node item = first_child(l, ns::cac, "Item")) line.item_name = required_text(item, ns::cbc, "Name");
        d.lines.push_back(std::move(line));
    }
    return d;
}

}  // namespace ebelge::readers
