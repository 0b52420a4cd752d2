/*
 * Turns a document's XML into the DocumentFacts that other figures are compared with. The text is
 * loaded into one tree, and the typed model is read from that tree; a failure in either step
 * returns its error and no facts. Identifiers, totals and codes come from the model, while further
 * parties, VAT rates, shipment details and the searchable text are read from the tree itself. The
 * helpers append to the lists in the order found and leave duplicates in.
 */
#include "checks/layout/document_facts.hpp"

#include <type_traits>
#include <variant>

#include "parser/access.hpp"
#include "parser/ebelge_reader.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::checks::layout {
namespace {

using namespace ebelge::xml;

void add_ids(const Party& party, std::vector<std::string>& into) {
    for (const auto& id : party.identifications) {
        if (!id.value.empty()) into.push_back(id.value);
    }
}

// PartyIdentification/ID of cac:<wrapper>/cac:Party (or of cac:<wrapper> itself when it is a party).
void add_party_ids(Node parent, std::string_view wrapper, std::vector<std::string>& into) {
    for (Node w : children(parent, ns::cac, wrapper)) {
        Node party = first_child(w, ns::cac, "Party");
        // Both shapes occur in UBL: BuyerCustomerParty wraps a cac:Party, while CarrierParty and
        // TaxRepresentativeParty are parties themselves and hold PartyIdentification directly.
        if (!party) party = w;
        for (Node pid : children(party, ns::cac, "PartyIdentification")) {
            if (auto id = child_text(pid, ns::cbc, "ID"); id && !id->empty()) into.emplace_back(*id);
        }
    }
}

// Treats a missing element and an empty one alike: neither adds an entry.
void add_text(std::optional<std::string_view> text, std::vector<std::string>& into) {
    if (text && !text->empty()) into.emplace_back(*text);
}

void read_shipment(Node root, DocumentFacts& facts) {
    for (Node shipment : children(root, ns::cac, "Shipment")) {
        for (Node delivery : children(shipment, ns::cac, "Delivery")) {
            for (Node despatch : children(delivery, ns::cac, "Despatch")) {
                // Dates and times are gathered independently. A Despatch with a date but no time
                // lengthens only the first list, so equal indexes need not belong together.
                add_text(child_text(despatch, ns::cbc, "ActualDespatchDate"), facts.despatch_dates);
                add_text(child_text(despatch, ns::cbc, "ActualDespatchTime"), facts.despatch_times);
            }
            add_party_ids(delivery, "CarrierParty", facts.carrier_ids);
        }
        for (Node stage : children(shipment, ns::cac, "ShipmentStage")) {
            for (Node means : children(stage, ns::cac, "TransportMeans")) {
                for (Node road : children(means, ns::cac, "RoadTransport")) {
                    add_text(child_text(road, ns::cbc, "LicensePlateID"), facts.plates);
                }
            }
        }
        for (Node unit : children(shipment, ns::cac, "TransportHandlingUnit")) {
            for (Node equipment : children(unit, ns::cac, "TransportEquipment")) {
                // Equipment IDs join the vehicles' licence plates in one list, with nothing to
                // tell them apart.
                add_text(child_text(equipment, ns::cbc, "ID"), facts.plates);
            }
        }
    }
}

// Collects every text run and attribute value, skipping base64 payloads and the signature.
void collect_text(Node node, std::string& out) {
    // An explicit stack: nothing here recurses, so any depth is fine.
    std::vector<Node> stack{node};
    while (!stack.empty()) {
        Node n = stack.back();
        stack.pop_back();
        if (n.is_text()) {
            out += compact(n.value());
            // The line break keeps neighbouring texts apart: "TR12" and "34" in two elements must
            // not read as "TR1234". compact removes line breaks inside a text, so here they occur
            // only as separators.
            out.push_back('\n');
            continue;
        }
        if (!n.is_element()) continue;
        // Elements in the XSL namespace are left out as well, so a stylesheet's text does not pass
        // for the document's data. The test comes before the attributes are read, so a skipped
        // element contributes nothing.
        if (n.local_name() == "EmbeddedDocumentBinaryObject" || (n.namespace_uri() == ns::ds && n.local_name() == "Signature") ||
            n.namespace_uri() == ns::xsl) {
            continue;
        }
        for (Attribute a : n.attributes()) {
            out += compact(a.value);
            out.push_back('\n');
        }
        std::vector<Node> kids;
        for (Node c = n.first_child(); c; c = c.next_sibling()) kids.push_back(c);
        // Pushed in reverse so that the first child is popped first: for A, B, C the stack takes
        // C, B, A, and A's whole subtree is written before B. This keeps the output in document
        // order.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
}

void read_vat(Node root, DocumentFacts& facts) {
    Node total = first_child(root, ns::cac, "TaxTotal");
    if (!total) return;
    // The total covers every tax in this TaxTotal, whereas only subtotals coded 0015 are listed
    // below, so the rates need not add up to it.
    facts.tax_total = amount(total, "TaxAmount").value;
    for (Node sub : children(total, ns::cac, "TaxSubtotal")) {
        auto code = path_text(sub, {{ns::cac, "TaxCategory"}, {ns::cac, "TaxScheme"}, {ns::cbc, "TaxTypeCode"}});
        if (!code || *code != "0015") continue;
        VatRate rate;
        // A missing Percent is kept as an empty string and the rate is still listed; same_rate
        // matches nothing against an empty text.
        rate.percent = std::string(child_text(sub, ns::cbc, "Percent").value_or(""));
        rate.taxable = amount(sub, "TaxableAmount").value;
        rate.tax = amount(sub, "TaxAmount").value;
        facts.vat_rates.push_back(std::move(rate));
    }
}

}  // namespace

std::string compact(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        // A no-break space is two bytes in UTF-8, C2 A0. The second byte has to be checked because
        // C2 also begins other characters, such as the section sign (C2 A7).
        if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            ++i;
            continue;
        }
        // Only ASCII letters change; the bytes of multi-byte characters lie outside a to z and
        // pass through intact. A Turkish "i" therefore becomes "I", not "İ".
        out.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return out;
}

Result<DocumentFacts> read_document_facts(std::string_view xml_text) {
    // Has to live until the end of the function: the nodes used after the visit belong to this
    // tree.
    Document tree;
    if (auto loaded = tree.load(xml_text); !loaded) return loaded.error();
    auto read = read_ebelge(tree);
    if (!read) return read.error();
    DocumentFacts facts;
    // Set first, because is_trade() and the despatch test further down depend on it.
    facts.kind = document_type_of(read.value());
    std::visit(
        [&](const auto& d) {
            using T = std::decay_t<decltype(d)>;
            facts.id = d.id;
            facts.uuid = d.uuid;
            facts.issue_date = d.issue_date;
            // The document types name their members differently, so the choice is made at compile
            // time and only the matching branch is compiled for each type.
            if constexpr (std::is_base_of_v<TradeDocument, T>) {
                facts.profile = d.profile_id;
                facts.currency = d.document_currency_code;
                add_ids(d.supplier, facts.supplier_ids);
                add_ids(d.customer, facts.customer_ids);
                facts.line_extension = d.monetary_total.line_extension_amount.value;
                facts.tax_inclusive = d.monetary_total.tax_inclusive_amount.value;
                facts.payable = d.monetary_total.payable_amount.value;
                if constexpr (std::is_same_v<T, InvoiceDocument>) facts.type_code = d.invoice_type_code;
                if constexpr (std::is_same_v<T, CreditNoteDocument>) facts.type_code = d.credit_note_type_code;
            } else if constexpr (std::is_same_v<T, DespatchAdviceDocument> || std::is_same_v<T, ReceiptAdviceDocument>) {
                facts.profile = d.profile_id.value_or("");
                facts.type_code = d.type_code.value_or("");
                add_ids(d.despatch_supplier, facts.supplier_ids);
                add_ids(d.delivery_customer, facts.customer_ids);
            } else {
                // Takes every remaining type, which must have a sender and a receiver to compile.
                // type_code, currency and the amounts stay empty here.
                facts.profile = d.profile_id.value_or("");
                add_ids(d.sender, facts.supplier_ids);
                add_ids(d.receiver, facts.customer_ids);
            }
        },
        read.value());
    Node root = tree.root();
    // Added after the customer's own identifications, for every kind of document.
    add_party_ids(root, "BuyerCustomerParty", facts.customer_ids);
    add_party_ids(root, "TaxRepresentativeParty", facts.customer_ids);
    if (facts.is_trade()) read_vat(root, facts);
    if (facts.kind == DocumentType::DespatchAdvice) read_shipment(root, facts);
    collect_text(root, facts.compact_text);
    return facts;
}

}  // namespace ebelge::checks::layout
