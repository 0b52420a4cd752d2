#include "parser/access.hpp"
#include "parser/readers.hpp"

namespace ebelge::readers {

using namespace ebelge::xml;

namespace {

std::optional<TaxTotal> first_tax_total(Node parent, std::string_view local_name) {
    const Node element = first_child(parent, ns::cac, local_name);
    if (!element) return std::nullopt;
    return read_tax_total(element);
}

AllowanceCharge read_allowance_charge(Node a) {
    AllowanceCharge charge;
    const auto indicator = child_text(a, ns::cbc, "ChargeIndicator");
    charge.charge_indicator = indicator && *indicator == "true";
    charge.reason = optional_text(a, ns::cbc, "AllowanceChargeReason");
    charge.multiplier_factor = optional_text(a, ns::cbc, "MultiplierFactorNumeric");
    charge.amount = amount(a, "Amount");
    if (first_child(a, ns::cbc, "BaseAmount")) charge.base_amount = amount(a, "BaseAmount");
    return charge;
}

InvoiceLine read_line(Node l, std::string_view quantity_name) {
    InvoiceLine line;
    line.id = required_text(l, ns::cbc, "ID");
    auto q = quantity(l, quantity_name);
    line.quantity = std::move(q.value);
    line.unit_code = std::move(q.unit_code);
    line.line_amount = amount(l, "LineExtensionAmount");
    if (const Node item = first_child(l, ns::cac, "Item")) {
        line.item_name = required_text(item, ns::cbc, "Name");
        line.sellers_item_id = optional_path_text(item, {{ns::cac, "SellersItemIdentification"}, {ns::cbc, "ID"}});
        line.buyers_item_id = optional_path_text(item, {{ns::cac, "BuyersItemIdentification"}, {ns::cbc, "ID"}});
        line.item_description = optional_text(item, ns::cbc, "Description");
    }
    if (const Node price = first_child(l, ns::cac, "Price")) line.price = amount(price, "PriceAmount");
    for (const Node a : children(l, ns::cac, "AllowanceCharge")) line.allowance_charges.push_back(read_allowance_charge(a));
    line.tax_total = first_tax_total(l, "TaxTotal");
    line.withholding_tax_total = first_tax_total(l, "WithholdingTaxTotal");
    return line;
}

}  // namespace

TaxTotal read_tax_total(Node t) {
    TaxTotal total;
    total.tax_amount = amount(t, "TaxAmount");
    for (const Node s : children(t, ns::cac, "TaxSubtotal")) {
        TaxSubtotal sub;
        sub.tax_amount = amount(s, "TaxAmount");
        sub.taxable_amount = amount(s, "TaxableAmount");
        sub.percent = optional_text(s, ns::cbc, "Percent");
        if (const Node category = first_child(s, ns::cac, "TaxCategory")) {
            sub.tax_code = optional_text(category, ns::cbc, "ID");
            if (const Node scheme = first_child(category, ns::cac, "TaxScheme"))
                sub.tax_name = optional_text(scheme, ns::cbc, "Name");
        }
        total.tax_subtotals.push_back(std::move(sub));
    }
    return total;
}

namespace {

// Invoices and credit notes share every field but the type code and the line element.
struct TradeNames {
    std::string_view type_code;
    std::string_view line;
    std::string_view line_quantity;
};

template <class Document>
Document read_trade_document(Node r, const TradeNames& names, std::string Document::*type_code) {
    Document d;
    d.ubl_version_id = optional_text(r, ns::cbc, "UBLVersionID");
    d.customization_id = optional_text(r, ns::cbc, "CustomizationID");
    d.profile_id = required_text(r, ns::cbc, "ProfileID");
    read_header(r, d);
    d.copy_indicator = optional_text(r, ns::cbc, "CopyIndicator");
    d.*type_code = required_text(r, ns::cbc, names.type_code);
    if (const auto currency = child_text(r, ns::cbc, "DocumentCurrencyCode")) d.document_currency_code = std::string(*currency);
    d.line_count = optional_text(r, ns::cbc, "LineCountNumeric");

    d.order_reference = optional_path_text(r, {{ns::cac, "OrderReference"}, {ns::cbc, "ID"}});
    d.despatch_reference = optional_path_text(r, {{ns::cac, "DespatchDocumentReference"}, {ns::cbc, "ID"}});
    d.supplier = read_wrapped_party(r, "AccountingSupplierParty");
    d.customer = read_wrapped_party(r, "AccountingCustomerParty");
    d.tax_total = first_tax_total(r, "TaxTotal");
    d.withholding_tax_total = first_tax_total(r, "WithholdingTaxTotal");

    if (const Node m = first_child(r, ns::cac, "LegalMonetaryTotal")) {
        MonetaryTotal& total = d.monetary_total;
        total.line_extension_amount = amount(m, "LineExtensionAmount");
        total.tax_exclusive_amount = amount(m, "TaxExclusiveAmount");
        total.tax_inclusive_amount = amount(m, "TaxInclusiveAmount");
        if (first_child(m, ns::cbc, "AllowanceTotalAmount")) total.allowance_total_amount = amount(m, "AllowanceTotalAmount");
        total.payable_amount = amount(m, "PayableAmount");
    }

    // Counted first: lines are large, and growing the vector would move every one made so far.
    const auto lines = children(r, ns::cac, names.line);
    std::size_t count = 0;
    for ([[maybe_unused]] const Node line : lines) ++count;
    d.lines.reserve(count);
    for (const Node line : lines) d.lines.push_back(read_line(line, names.line_quantity));
    return d;
}

}  // namespace

InvoiceDocument read_invoice(Node r) {
    return read_trade_document(r, {"InvoiceTypeCode", "InvoiceLine", "InvoicedQuantity"}, &InvoiceDocument::invoice_type_code);
}

CreditNoteDocument read_credit_note(Node r) {
    return read_trade_document(r, {"CreditNoteTypeCode", "CreditNoteLine", "CreditedQuantity"},
                               &CreditNoteDocument::credit_note_type_code);
}

}  // namespace ebelge::readers
