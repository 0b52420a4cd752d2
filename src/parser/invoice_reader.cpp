/*
 * Turns the element tree of an invoice or credit note into its document struct; both kinds go
 * through one template that differs only in a few names. Lines arrive by one of two routes. A
 * TradeLineReader is offered elements one at a time before the root is read, and keeps the lines
 * or hands them to a sink; otherwise the root's reader walks the line elements itself. Both routes
 * use read_line, so a line is read alike either way. Element names for lines and taxes are looked
 * up ahead and shared, not searched by text for each line.
 */
#include <algorithm>

#include "parser/access.hpp"
#include "parser/ebelge_reader.hpp"
#include "parser/readers.hpp"

namespace ebelge::readers {

using namespace ebelge::xml;

namespace {

// Takes the first match only. An absent element gives nullopt, which keeps "no tax total" apart
// from a total of zero.
std::optional<TaxTotal> first_tax_total(Node parent, std::string_view local_name) {
    const Node element = first_child(parent, ns::cac, local_name);
    if (!element) return std::nullopt;
    return read_tax_total(element);
}

AllowanceCharge read_allowance_charge(Node a) {
    AllowanceCharge charge;
    const auto indicator = child_text(a, ns::cbc, "ChargeIndicator");
    // Without a ChargeIndicator the entry stays false, that is, an allowance.
    charge.charge_indicator = indicator && *indicator == "true";
    charge.reason = optional_text(a, ns::cbc, "AllowanceChargeReason");
    charge.multiplier_factor = optional_text(a, ns::cbc, "MultiplierFactorNumeric");
    charge.amount = amount(a, "Amount");
    // Set only when the element exists, so an absent base amount is not mistaken for a read one.
    if (first_child(a, ns::cbc, "BaseAmount")) charge.base_amount = amount(a, "BaseAmount");
    return charge;
}

// The names lines and tax totals are read by, looked up once per document: a large invoice
// has many lines, and each looks for a dozen children.
struct TaxNames {
    explicit TaxNames(const Document& d)
        : tax_amount(d.element_name(ns::cbc, "TaxAmount")),
          subtotal(d.element_name(ns::cac, "TaxSubtotal")),
          taxable_amount(d.element_name(ns::cbc, "TaxableAmount")),
          percent(d.element_name(ns::cbc, "Percent")),
          category(d.element_name(ns::cac, "TaxCategory")),
          id(d.element_name(ns::cbc, "ID")),
          scheme(d.element_name(ns::cac, "TaxScheme")),
          name(d.element_name(ns::cbc, "Name")) {}
    ElementName tax_amount, subtotal, taxable_amount, percent, category, id, scheme, name;
};

// Reads with names already looked up, so a document with many lines pays for the look-up once. The
// subtotals keep their document order.
TaxTotal read_tax_total(Node t, const TaxNames& n) {
    TaxTotal total;
    total.tax_amount = amount_of(t.first_child_element(n.tax_amount));
    for (Node s = t.first_child_element(n.subtotal); s; s = s.next_sibling_element(n.subtotal)) {
        // The enumerators index both arrays below: found[i] is the child named names[i], so the
        // two lists must keep the same order. Count, being last, gives their size.
        enum { TaxAmount, TaxableAmount, Percent, Category, Count };
        const ElementName names[Count] = {n.tax_amount, n.taxable_amount, n.percent, n.category};
        Node found[Count];
        s.first_children(names, found, Count);
        // The reference holds only until the next emplace_back, so each subtotal is finished
        // within its own turn of the loop.
        TaxSubtotal& sub = total.tax_subtotals.emplace_back();  // filled in place: a subtotal is large to move
        sub.tax_amount = amount_of(found[TaxAmount]);
        sub.taxable_amount = amount_of(found[TaxableAmount]);
        sub.percent = optional_text_of(found[Percent]);
        if (const Node category = found[Category]) {
            sub.tax_code = optional_text_of(category.first_child_element(n.id));
            // The scheme is looked for inside the category, so a subtotal without a TaxCategory
            // leaves both the code and the name unset.
            if (const Node scheme = category.first_child_element(n.scheme))
                sub.tax_name = optional_text_of(scheme.first_child_element(n.name));
        }
    }
    return total;
}

// The name tables for reading lines. Only the quantity element differs between invoices and credit
// notes, so its name is passed in.
struct LineNames {
    LineNames(const Document& d, std::string_view quantity_name)
        : tax(d),
          line{tax.id,
               d.element_name(ns::cbc, quantity_name),
               d.element_name(ns::cbc, "LineExtensionAmount"),
               d.element_name(ns::cac, "Item"),
               d.element_name(ns::cac, "Price"),
               d.element_name(ns::cac, "AllowanceCharge"),
               d.element_name(ns::cac, "TaxTotal"),
               d.element_name(ns::cac, "WithholdingTaxTotal")},
          item{tax.name, d.element_name(ns::cac, "SellersItemIdentification"),
               d.element_name(ns::cac, "BuyersItemIdentification"), d.element_name(ns::cbc, "Description")},
          price_amount(d.element_name(ns::cbc, "PriceAmount")) {}
    // These index line and item, whose initialisers above are positional. A new child needs its
    // enumerator and its initialiser at the same place, or fields get read from the wrong
    // elements.
    enum { Id, Quantity, LineAmount, Item, Price, AllowanceCharge, TaxTotal, WithholdingTaxTotal, LineCount };
    enum { Name, SellersId, BuyersId, Description, ItemCount };
    // Must stay declared before line and item: members are initialised in declaration order, and
    // both tables copy names out of tax.
    TaxNames tax;
    ElementName line[LineCount];
    ElementName item[ItemCount];
    ElementName price_amount;
};

// Fills `line`, a new one in place (a line is large to move).
void read_line(Node l, const LineNames& n, InvoiceLine& line) {
    // Finds the first child of each kind together; the fields below are then taken by index
    // whatever order the elements have in the text.
    Node found[LineNames::LineCount];
    l.first_children(n.line, found, LineNames::LineCount);
    line.id = required_text_of(found[LineNames::Id]);
    auto q = quantity_of(found[LineNames::Quantity]);
    line.quantity = std::move(q.value);
    line.unit_code = std::move(q.unit_code);
    line.line_amount = amount_of(found[LineNames::LineAmount]);
    if (const Node item = found[LineNames::Item]) {
        Node in_item[LineNames::ItemCount];
        item.first_children(n.item, in_item, LineNames::ItemCount);
        line.item_name = required_text_of(in_item[LineNames::Name]);
        // The identifier sits one level down, in the ID of the identification element; without
        // that element the field is nullopt.
        const auto id_in = [&](Node identification) {
            return identification ? optional_text_of(identification.first_child_element(n.tax.id)) : std::nullopt;
        };
        line.sellers_item_id = id_in(in_item[LineNames::SellersId]);
        line.buyers_item_id = id_in(in_item[LineNames::BuyersId]);
        line.item_description = optional_text_of(in_item[LineNames::Description]);
    }
    if (const Node price = found[LineNames::Price]) line.price = amount_of(price.first_child_element(n.price_amount));
    // found holds just the first AllowanceCharge; the rest are reached through its siblings of the
    // same name.
    for (Node a = found[LineNames::AllowanceCharge]; a; a = a.next_sibling_element(n.line[LineNames::AllowanceCharge]))
        line.allowance_charges.push_back(read_allowance_charge(a));
    // A line takes its first TaxTotal only. Without one, the field keeps the value of a new line.
    if (const Node t = found[LineNames::TaxTotal]) line.tax_total = read_tax_total(t, n.tax);
    if (const Node t = found[LineNames::WithholdingTaxTotal]) line.withholding_tax_total = read_tax_total(t, n.tax);
}

}  // namespace

// Builds a name table for each call, which suits a total read once per document; lines use the
// overload that shares a table. t must be a real element, as its document is used at once.
TaxTotal read_tax_total(Node t) { return read_tax_total(t, TaxNames(*t.document())); }

struct TradeLineReader::State {
    // The root's type is settled at the first element offered and not looked at again, so one
    // reader serves one document.
    bool decided = false;
    std::string_view line;           // the line's local name; empty: not a trade document
    std::string_view line_quantity;
    std::size_t names_seen = 0;      // the document's name count when `names` were looked up
    ElementName line_name;
    // Optional because a LineNames can only be made from a document, which is not known until the
    // first take.
    std::optional<LineNames> names;
    std::vector<InvoiceLine> lines;
    LineSink sink;
    InvoiceLine scratch;  // the line being handed to the sink
};

TradeLineReader::TradeLineReader(LineSink sink) : state_(std::make_unique<State>()) { state_->sink = std::move(sink); }
TradeLineReader::~TradeLineReader() = default;

// Returns true when the element was a line and has been read, false for other elements and for
// documents of another type. The element's children must be in the tree by then, since read_line
// goes through them at once.
bool TradeLineReader::take(Node element) {
    State& s = *state_;
    const Document& doc = *element.document();
    if (!s.decided) {
        s.decided = true;
        const Node root = doc.root();
        const auto type = recognise_document(root.namespace_uri(), root.local_name());
        if (type == DocumentType::Invoice) {
            s.line = "InvoiceLine";
            s.line_quantity = "InvoicedQuantity";
        } else if (type == DocumentType::CreditNote) {
            s.line = "CreditNoteLine";
            s.line_quantity = "CreditedQuantity";
        }
    }
    // Neither an invoice nor a credit note: each later call also ends here, before any name
    // look-up.
    if (s.line.empty()) return false;
    // Names met for the first time since the last look-up may be ones a line is read by.
    if (doc.name_count() != s.names_seen) {
        // names_seen starts at 0, so the first call looks the names up. Later lines usually bring
        // no new names: if the count stays at 43, the tables are reused. This has to come before
        // the has_name test, as line_name is refreshed here too.
        s.names_seen = doc.name_count();
        s.line_name = doc.element_name(ns::cac, s.line);
        s.names.emplace(doc, s.line_quantity);
    }
    if (!element.has_name(s.line_name)) return false;
    if (s.sink) {
        // read_line sets only what it finds and appends the allowances, so without the reset a
        // line lacking a Price would show the price of the line before it.
        s.scratch = InvoiceLine{};
        read_line(element, *s.names, s.scratch);
        s.sink(s.scratch);
        return true;
    }
    if (s.lines.empty()) {
        // Lines are large to move: room for as many more as the rest of the text could hold at
        // the first one's size (they are alike), bounded by what the text can hold at all.
        const xml::Span span = element.span();
        // Counted from the start of the first line, so that line is included. With 1,000,000 bytes
        // left and a first line of 2,000, room is made for 501 lines. The minimum of 64 keeps the
        // divisor above zero, and the cap is 1,048,576 lines. It is only an estimate: the vector
        // still grows if there are more.
        const std::size_t rest = doc.text().size() - span.begin;
        const std::size_t size = std::max<std::size_t>(span.end - span.begin, 64);
        s.lines.reserve(std::min<std::size_t>(rest / size + 1, 1u << 20));
    }
    read_line(element, *s.names, s.lines.emplace_back());
    return true;
}

// The lines a TradeLineReader read, for the root's reader (none when it handed them to a sink).
struct TradeLines {
    // nullptr means nothing was read ahead and the root's reader must walk the lines itself. A
    // pointer to an empty vector is a different answer: the lines went to a sink or there were
    // none, and they are not to be read again.
    static std::vector<InvoiceLine>* of(TradeLineReader* reader) {
        return reader != nullptr && !reader->state_->line.empty() ? &reader->state_->lines : nullptr;
    }
};

namespace {

// Invoices and credit notes share every field but the type code and the line element.
struct TradeNames {
    std::string_view type_code;
    std::string_view line;
    std::string_view line_quantity;
};

// Inside this template Document is the struct being filled, not the XML tree's class of that name.
// The type code is passed as a pointer to member because the two structs name that field
// differently.
template <class Document>
Document read_trade_document(Node r, const TradeNames& names, std::string Document::*type_code,
                             TradeLineReader* pre_read) {
    Document d;
    d.ubl_version_id = optional_text(r, ns::cbc, "UBLVersionID");
    d.customization_id = optional_text(r, ns::cbc, "CustomizationID");
    d.profile_id = required_text(r, ns::cbc, "ProfileID");
    read_header(r, d);
    d.copy_indicator = optional_text(r, ns::cbc, "CopyIndicator");
    d.*type_code = required_text(r, ns::cbc, names.type_code);
    // Assigned only when present, so the struct's own default stands otherwise.
    if (const auto currency = child_text(r, ns::cbc, "DocumentCurrencyCode")) d.document_currency_code = std::string(*currency);
    d.line_count = optional_text(r, ns::cbc, "LineCountNumeric");

    d.order_reference = optional_path_text(r, {{ns::cac, "OrderReference"}, {ns::cbc, "ID"}});
    d.despatch_reference = optional_path_text(r, {{ns::cac, "DespatchDocumentReference"}, {ns::cbc, "ID"}});
    d.supplier = read_wrapped_party(r, "AccountingSupplierParty");
    d.customer = read_wrapped_party(r, "AccountingCustomerParty");
    d.tax_total = first_tax_total(r, "TaxTotal");
    // Withholding is kept apart from the ordinary tax total, though both have the same shape.
    d.withholding_tax_total = first_tax_total(r, "WithholdingTaxTotal");

    // Without a LegalMonetaryTotal the totals keep their defaults.
    if (const Node m = first_child(r, ns::cac, "LegalMonetaryTotal")) {
        MonetaryTotal& total = d.monetary_total;
        total.line_extension_amount = amount(m, "LineExtensionAmount");
        total.tax_exclusive_amount = amount(m, "TaxExclusiveAmount");
        total.tax_inclusive_amount = amount(m, "TaxInclusiveAmount");
        // The allowance total is set only when it is written, unlike the amounts around it.
        if (first_child(m, ns::cbc, "AllowanceTotalAmount")) total.allowance_total_amount = amount(m, "AllowanceTotalAmount");
        total.payable_amount = amount(m, "PayableAmount");
    }

    // The lines are moved out of the reader, so it has none to give a second time. Returning here
    // also keeps the loop below from adding the same lines again.
    if (std::vector<InvoiceLine>* lines = TradeLines::of(pre_read)) {
        d.lines = std::move(*lines);
        return d;
    }
    // Counted first: lines are large, and growing the vector would move every one made so far.
    const ElementName line_name = r.document()->element_name(ns::cac, names.line);
    std::size_t count = 0;
    for (Node line = r.first_child_element(line_name); line; line = line.next_sibling_element(line_name)) ++count;
    d.lines.reserve(count);
    // Built once before the loop and shared by all the lines.
    const LineNames line_names(*r.document(), names.line_quantity);
    for (Node line = r.first_child_element(line_name); line; line = line.next_sibling_element(line_name))
        read_line(line, line_names, d.lines.emplace_back());
    return d;
}

}  // namespace

// The line and quantity names must match those TradeLineReader::take sets for this type, or the
// two routes would read different elements.
InvoiceDocument read_invoice(Node r, TradeLineReader* lines) {
    return read_trade_document(r, {"InvoiceTypeCode", "InvoiceLine", "InvoicedQuantity"}, &InvoiceDocument::invoice_type_code,
                               lines);
}

// A credit note has its own type code, line and quantity elements; everything else is read as for
// an invoice.
CreditNoteDocument read_credit_note(Node r, TradeLineReader* lines) {
    return read_trade_document(r, {"CreditNoteTypeCode", "CreditNoteLine", "CreditedQuantity"},
                               &CreditNoteDocument::credit_note_type_code, lines);
}

}  // namespace ebelge::readers
