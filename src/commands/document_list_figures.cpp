/*
 * Collects booking figures and line rows from a parsed document, drawing on two sources: the typed
 * model and the XML tree below the root element. accounting_of and line_rows_of switch on the
 * document kind; invoices and credit notes take the fullest path, where tax subtotals are read
 * from the tree, grouped by rate or code and added up in DecimalSum. Despatch and receipt advices
 * and application responses are filled from the model alone. rate_key gives percents one spelling,
 * so that it can serve as a grouping key. Code labels come from fixed tables, and direction_of
 * compares party numbers with the list own_numbers produces.
 */
#include "commands/document_list_figures.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "parser/access.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::doclist {
namespace {

using xml::first_child;
using xml::Node;
namespace ns = xml::ns;

struct CodeLabel {
    std::string_view code;
    std::string_view label;
};

// Linear search for an exact, case-sensitive match; the code is not trimmed first. An unknown code
// gives an empty view, and so does an empty one, since no table has a row with an empty code.
// Callers with an absent optional code can therefore pass "".
std::string_view find_label(const CodeLabel* table, std::size_t size, std::string_view code) {
    for (std::size_t i = 0; i < size; ++i)
        if (table[i].code == code) return table[i].label;
    return {};
}

// One table serves several kinds of code: accounting_of looks up invoice, credit note and advice
// type codes here, and also the response code of an application response.
constexpr CodeLabel kTypeLabels[] = {
    {"SATIS", "Satış"},
    {"IADE", "İade"},
    {"TEVKIFAT", "Tevkifat"},
    {"TEVKIFATIADE", "Tevkifat İade"},
    {"ISTISNA", "İstisna"},
    {"OZELMATRAH", "Özel Matrah"},
    {"IHRACKAYITLI", "İhraç Kayıtlı"},
    {"SGK", "SGK"},
    {"KOMISYONCU", "Komisyoncu"},
    {"HKSSATIS", "HKS Satış"},
    {"HKSKOMISYONCU", "HKS Komisyoncu"},
    {"KONAKLAMAVERGISI", "Konaklama Vergisi"},
    {"SARJ", "Şarj"},
    {"SARJANLIK", "Şarj Anlık"},
    {"TEKNOLOJIDESTEK", "Teknoloji Destek"},
    {"YTBSATIS", "YTB Satış"},
    {"YTBIADE", "YTB İade"},
    {"YTBISTISNA", "YTB İstisna"},
    {"YTBTEVKIFAT", "YTB Tevkifat"},
    {"YTBTEVKIFATIADE", "YTB Tevkifat İade"},
    {"SERBESTMESLEKMAKBUZU", "Serbest Meslek Makbuzu"},
    {"MUSTAHSILMAKBUZ", "Müstahsil Makbuzu"},
    {"SEVK", "Sevk"},
    {"MATBUDAN", "Matbudan"},
    {"KABUL", "Kabul"},
    {"RED", "Red"},
};

constexpr CodeLabel kProfileLabels[] = {
    {"TEMELFATURA", "Temel Fatura"},
    {"TICARIFATURA", "Ticari Fatura"},
    {"EARSIVFATURA", "e-Arşiv Fatura"},
    {"IHRACAT", "İhracat"},
    {"YOLCUBERABERFATURA", "Yolcu Beraber"},
    {"OZELFATURA", "Özel Fatura"},
    {"KAMU", "Kamu"},
    {"HKS", "HKS"},
    {"ENERJI", "Enerji"},
    {"ILAC_TIBBICIHAZ", "İlaç ve Tıbbi Cihaz"},
    {"YATIRIMTESVIK", "Yatırım Teşvik"},
    {"IDIS", "İDİS"},
    {"EARSIVBELGE", "e-Arşiv Belge"},
    {"TEMELIRSALIYE", "Temel İrsaliye"},
    {"HKSIRSALIYE", "HKS İrsaliye"},
    {"IDISIRSALIYE", "İDİS İrsaliye"},
};

// Reached only through tax_name. The figures themselves carry the bare code, so a code without a
// row here is still summed and listed.
constexpr CodeLabel kTaxNames[] = {
    {"0003", "GV Stopajı"},
    {"0011", "KV Stopajı"},
    {"0015", "KDV"},
    {"0021", "Banka Muameleleri Vergisi"},
    {"0022", "Sigorta Muameleleri Vergisi"},
    {"0059", "Konaklama Vergisi"},
    {"0061", "KKDF"},
    {"0071", "ÖTV 1. Liste"},
    {"0073", "ÖTV 3. Liste"},
    {"0074", "ÖTV 4. Liste"},
    {"0075", "ÖTV 3A"},
    {"0076", "ÖTV 3B"},
    {"0077", "ÖTV 3C"},
    {"1047", "Damga Vergisi"},
    {"1048", "5035 Damga Vergisi"},
    {"4071", "Elektrik ve Havagazı Tüketim Vergisi"},
    {"4080", "ÖİV"},
    {"4081", "5035 ÖİV"},
    {"4171", "ÖTV Tevkifatı"},
    {"8001", "Borsa Tescil Ücreti"},
    {"8002", "Enerji Fonu"},
    {"8004", "TRT Payı"},
    {"8005", "Elektrik Tüketim Vergisi"},
    {"8006", "Telsiz Kullanım Ücreti"},
    {"8007", "Telsiz Ruhsat Ücreti"},
    {"8008", "Çevre Temizlik Vergisi"},
    {"9021", "4961 BSMV"},
    {"9040", "Mera Fonu"},
    {"9077", "ÖTV 2. Liste"},
    {"9944", "Hal Rüsumu"},
    {"SGK_PRIM", "SGK Prim Kesintisi"},
};

bool is_tax_number_scheme(std::string_view scheme) {
    std::string upper(scheme);
    // Only ASCII letters are folded, without the C locale, so the result cannot depend on the
    // locale's own rules for letters such as i.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return upper == "VKN" || upper == "TCKN";
}

// Keeps identifications whose scheme is VKN or TCKN in any letter case and drops those with an
// empty value. Numbers are appended as they stand, without trimming or removing repeats;
// direction_of trims them when it compares.
void add_party_ids(std::vector<std::string>& ids, const Party& party) {
    for (const auto& id : party.identifications)
        if (is_tax_number_scheme(id.scheme_id) && !id.value.empty()) ids.push_back(id.value);
}

// The VKN/TCKNs of a cac:Party element.
void add_party_ids(std::vector<std::string>& ids, Node party) {
    // An absent party adds nothing, which lets fill_from_tree pass the result of a lookup for an
    // optional element directly.
    if (!party) return;
    for (Node identification : xml::children(party, ns::cac, "PartyIdentification")) {
        const Node id = first_child(identification, ns::cbc, "ID");
        const auto scheme = xml::attribute(id, "schemeID");
        const auto value = xml::text_of(id);
        if (scheme && is_tax_number_scheme(*scheme) && value && !value->empty()) ids.emplace_back(*value);
    }
}

// Appends in first-seen order and ignores empty and repeated values. The search is linear, which
// suits the short lists of codes, rates and numbers kept here.
void add_unique(std::vector<std::string>& list, std::string_view value) {
    if (value.empty()) return;
    if (std::find(list.begin(), list.end(), value) == list.end()) list.emplace_back(value);
}

std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& item : list) {
        if (!out.empty()) out += ", ";
        out += item;
    }
    return out;
}

// A rate or percent for ordering only (never for money).
double order_of(const std::string& rate) {
    double value = 0;
    const auto [end, error] = std::from_chars(rate.data(), rate.data() + rate.size(), value);
    // The whole text must be a number; "?" or "20x" becomes 1e300 and so sorts behind ordinary
    // percents instead of landing among them as 0.
    return error == std::errc() && end == rate.data() + rate.size() ? value : 1e300;
}

// One cac:TaxSubtotal as the columns read it: the code is the tax scheme's TaxTypeCode.
struct Subtotal {
    // The fields are views that own nothing, so a Subtotal must not outlive the text it points to.
    // Code that keeps a value longer copies it into a std::string.
    std::string_view base;
    std::string_view tax;
    std::string_view percent;
    std::string_view code;
    std::string_view name;
};

// Gives one entry per TaxSubtotal, in document order, for both TaxTotal and WithholdingTaxTotal. A
// missing child leaves an empty view, so callers test for emptiness rather than for presence.
std::vector<Subtotal> subtotals_of(Node total) {
    std::vector<Subtotal> subs;
    for (Node sub : xml::children(total, ns::cac, "TaxSubtotal")) {
        Subtotal& s = subs.emplace_back();
        s.base = xml::child_text(sub, ns::cbc, "TaxableAmount").value_or("");
        s.tax = xml::child_text(sub, ns::cbc, "TaxAmount").value_or("");
        const Node category = first_child(sub, ns::cac, "TaxCategory");
        // A Percent directly on the subtotal wins; the one inside TaxCategory is used only when
        // the first is absent.
        s.percent = xml::child_text(sub, ns::cbc, "Percent").value_or(xml::child_text(category, ns::cbc, "Percent").value_or(""));
        const Node scheme = first_child(category, ns::cac, "TaxScheme");
        s.code = xml::child_text(scheme, ns::cbc, "TaxTypeCode").value_or("");
        s.name = xml::child_text(scheme, ns::cbc, "Name").value_or("");
    }
    return subs;
}

// A code, when present, decides alone: a subtotal coded 0071 but named "KDV" is not VAT. The name
// is consulted only when the code is empty.
bool is_vat(const Subtotal& sub) {
    if (!sub.code.empty()) return sub.code == "0015";
    return sub.name == "KDV" || sub.name == "KDV GERCEK";
}

struct RateSums {
    DecimalSum base, tax;
};

// Fills the VAT, other tax and withholding lists. It appends to them, so it must run once on a
// fresh Accounting. VAT and other taxes come from the root's first TaxTotal only; adding the line
// totals as well would count the same tax twice.
void fill_taxes(Accounting& a, Node root, std::string_view line_name) {
    std::map<std::string, RateSums> rates;
    std::map<std::string, DecimalSum> others;
    for (const Subtotal& sub : subtotals_of(first_child(root, ns::cac, "TaxTotal"))) {
        if (is_vat(sub)) {
            // Keyed by the normalised percent, so subtotals written "20" and "20.00" fall into one
            // row. A subtotal without a percent goes under "?".
            RateSums& sums = rates[rate_key(sub.percent)];
            sums.base.add(sub.base);
            sums.tax.add(sub.tax);
        } else {
            // The key is the code, else the name, else "?", so a tax without a code still shows up
            // in the list instead of vanishing.
            others[std::string(sub.code.empty() ? (sub.name.empty() ? "?" : sub.name) : sub.code)].add(sub.tax);
        }
    }
    // The map orders its keys as text, giving "1", "10", "20", "8". They are copied out and sorted
    // by value to give 1, 8, 10, 20, with "?" at the end.
    std::vector<std::pair<std::string, RateSums>> ordered(rates.begin(), rates.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& x, const auto& y) { return order_of(x.first) < order_of(y.first); });
    for (const auto& [rate, sums] : ordered) a.vat.push_back({rate, sums.base.text(), sums.tax.text()});
    for (const auto& [code, sum] : others) a.other_taxes.push_back({code, sum.text()});

    // Withholding as the document totals it; from its lines when it has no total of its own.
    struct Held {
        std::vector<std::string> percents;
        DecimalSum amount;
    };
    // Collects per withholding code, over as many totals as are passed in. Percents are normalised
    // and listed once, while the amounts of all subtotals with that code are added up.
    std::map<std::string, Held> held;
    const auto add_withholding = [&](Node total) {
        for (const Subtotal& sub : subtotals_of(total)) {
            Held& h = held[std::string(sub.code.empty() ? "?" : sub.code)];
            if (!sub.percent.empty()) add_unique(h.percents, rate_key(sub.percent));
            h.amount.add(sub.tax);
        }
    };
    // Either the document's total or the lines are read, never both, because the line amounts
    // would repeat what the document total already contains.
    if (const Node total = first_child(root, ns::cac, "WithholdingTaxTotal")) {
        add_withholding(total);
    } else {
        for (Node line : xml::children(root, ns::cac, line_name))
            if (const Node t = first_child(line, ns::cac, "WithholdingTaxTotal")) add_withholding(t);
    }
    for (const auto& [code, h] : held) {
        std::string percents;
        for (const auto& p : h.percents) percents += (percents.empty() ? "" : "; ") + p;
        a.withholding.push_back({code, percents, h.amount.text()});
    }
}

void add_exemption_codes(std::vector<std::string>& codes, Node tax_total) {
    for (Node sub : xml::children(tax_total, ns::cac, "TaxSubtotal")) {
        const Node category = first_child(sub, ns::cac, "TaxCategory");
        if (const auto code = xml::child_text(category, ns::cbc, "TaxExemptionReasonCode")) add_unique(codes, *code);
    }
}

// What the model leaves out of a trade document, read from its tree.
void fill_from_tree(Accounting& a, Node root, std::string_view line_name) {
    // The due date is the first non-empty one among the payment means, whereas accounts are
    // collected from all of them. An account already in the joined text is not appended again, and
    // neither is an empty one, since an empty string is found in any text.
    for (Node means : xml::children(root, ns::cac, "PaymentMeans")) {
        if (a.due_date.empty()) a.due_date = std::string(xml::child_text(means, ns::cbc, "PaymentDueDate").value_or(""));
        const Node account = first_child(means, ns::cac, "PayeeFinancialAccount");
        if (const auto iban = xml::child_text(account, ns::cbc, "ID")) {
            if (a.iban.find(*iban) == std::string::npos) a.iban += (a.iban.empty() ? "" : ", ") + std::string(*iban);
        }
    }
    // Payment terms are only a fallback: a date found in the payment means is never overwritten,
    // and the first terms with a date win.
    if (a.due_date.empty())
        for (Node terms : xml::children(root, ns::cac, "PaymentTerms"))
            if (const auto due = xml::child_text(terms, ns::cbc, "PaymentDueDate"); due && a.due_date.empty())
                a.due_date = std::string(*due);
    // The order of the names is the preference: the pricing rate is tried first, and the loop
    // stops as soon as a rate has been found.
    for (const char* rate_name : {"PricingExchangeRate", "PaymentExchangeRate"}) {
        if (!a.exchange_rate.empty()) break;
        const Node rate = first_child(root, ns::cac, rate_name);
        a.exchange_rate = std::string(xml::child_text(rate, ns::cbc, "CalculationRate").value_or(""));
    }
    // An invoice referenced several times is listed once, in the order of first mention.
    std::vector<std::string> references;
    for (Node billing : xml::children(root, ns::cac, "BillingReference")) {
        const Node reference = first_child(billing, ns::cac, "InvoiceDocumentReference");
        if (const auto id = xml::child_text(reference, ns::cbc, "ID")) add_unique(references, *id);
    }
    a.reference = joined(references);
    const Node totals = first_child(root, ns::cac, "LegalMonetaryTotal");
    if (const Node charge = first_child(totals, ns::cbc, "ChargeTotalAmount"))
        a.charge_total = xml::amount_of(charge).value;

    // Codes from the document's total come first, then those from every TaxTotal of each line.
    // Both go through add_unique, so a code used on the document and on ten lines appears once.
    add_exemption_codes(a.exemption_codes, first_child(root, ns::cac, "TaxTotal"));
    for (Node line : xml::children(root, ns::cac, line_name))
        for (Node total : xml::children(line, ns::cac, "TaxTotal")) add_exemption_codes(a.exemption_codes, total);

    // The buyer beside the customer (exports, tourists) and the party goods are delivered to.
    add_party_ids(a.customer_ids, first_child(first_child(root, ns::cac, "BuyerCustomerParty"), ns::cac, "Party"));
    for (Node delivery : xml::children(root, ns::cac, "Delivery"))
        add_party_ids(a.customer_ids, first_child(delivery, ns::cac, "DeliveryParty"));
}

// Shared by invoices and credit notes. The type code and the line element's name are passed in
// because they differ between the two; the other members used here have the same names in both
// types.
template <class Trade>
void fill_trade(Accounting& a, const Trade& d, const std::string& type_code, Node root, std::string_view line_name) {
    a.type_label = std::string(type_code_label(type_code));
    a.profile_label = std::string(profile_label(d.profile_id));
    a.seller_tax_office = d.supplier.tax_office.value_or("");
    a.buyer_tax_office = d.customer.tax_office.value_or("");
    add_party_ids(a.supplier_ids, d.supplier);
    add_party_ids(a.customer_ids, d.customer);
    const MonetaryTotal& m = d.monetary_total;
    a.line_total = m.line_extension_amount.value;
    // Left unset when the document has no allowance total, so that an absent amount stays distinct
    // from a written zero.
    if (m.allowance_total_amount) a.allowance_total = m.allowance_total_amount->value;
    a.tax_inclusive = m.tax_inclusive_amount.value;
    // Both calls need the tree. fill_from_tree appends to customer_ids, so the customer's own
    // numbers, added above, stay ahead of those of the buyer and the delivery parties.
    fill_taxes(a, root, line_name);
    fill_from_tree(a, root, line_name);
}

// Shared by despatch and receipt advices, where the despatch supplier takes the seller's place and
// the delivery customer the buyer's. No amounts are set, and the tree is not needed.
template <class Advice>
void fill_advice(Accounting& a, const Advice& d) {
    a.type_label = std::string(type_code_label(d.type_code.value_or("")));
    a.profile_label = std::string(profile_label(d.profile_id.value_or("")));
    a.seller_tax_office = d.despatch_supplier.tax_office.value_or("");
    a.buyer_tax_office = d.delivery_customer.tax_office.value_or("");
    add_party_ids(a.supplier_ids, d.despatch_supplier);
    add_party_ids(a.customer_ids, d.delivery_customer);
}

// Combines a model line with its XML element: identity, quantity, price and amount come from the
// model, VAT and withholding from the element. The two must describe the same line, which
// add_trade_lines ensures by position.
LineRow trade_line_row(const InvoiceLine& line, Node node) {
    LineRow row;
    row.id = line.id;
    row.item_code = line.sellers_item_id.value_or("");
    row.item_name = line.item_name;
    row.quantity = line.quantity;
    row.unit = line.unit_code;
    row.price = line.price.value;
    row.amount = line.line_amount.value;
    DecimalSum discount;
    // An entry with charge_indicator set is a surcharge and is left out. Without any allowance the
    // discount stays empty rather than "0".
    for (const AllowanceCharge& a : line.allowance_charges)
        if (!a.charge_indicator) discount.add(a.amount.value);
    row.discount = discount.text();
    DecimalSum vat;
    std::vector<std::string> rates;
    for (const Subtotal& sub : subtotals_of(first_child(node, ns::cac, "TaxTotal"))) {
        // Other taxes in the same total are skipped, so they affect neither the VAT amount nor the
        // list of rates.
        if (!is_vat(sub)) continue;
        vat.add(sub.tax);
        add_unique(rates, rate_key(sub.percent));
    }
    row.vat = vat.text();
    for (const auto& r : rates) row.vat_rate += (row.vat_rate.empty() ? "" : "; ") + r;
    DecimalSum held;
    for (const Subtotal& sub : subtotals_of(first_child(node, ns::cac, "WithholdingTaxTotal"))) {
        held.add(sub.tax);
        // Unlike the VAT rates, codes and percents are not reduced to distinct values: two
        // subtotals with code 602 give "602; 602".
        if (!sub.code.empty()) row.withholding_code += (row.withholding_code.empty() ? "" : "; ") + std::string(sub.code);
        if (!sub.percent.empty())
            row.withholding_percent += (row.withholding_percent.empty() ? "" : "; ") + rate_key(sub.percent);
    }
    row.withholding_amount = held.text();
    return row;
}

template <class Trade>
void add_trade_lines(std::vector<LineRow>& rows, const Trade& d, Node root, std::string_view line_name) {
    // The model's lines are the root's line elements in order.
    auto nodes = xml::children(root, ns::cac, line_name);
    // Lines and elements are walked in step, with position as the only link. If the model ever
    // dropped or reordered lines, taxes would land on the wrong row.
    auto node = nodes.begin();
    for (const auto& line : d.lines) {
        // When there are more model lines than elements, the remaining ones get an empty Node. The
        // check before the increment is needed because stepping past end() is undefined.
        rows.push_back(trade_line_row(line, node == nodes.end() ? Node() : *node));
        if (node != nodes.end()) ++node;
    }
}

}  // namespace

// The UUID is read through std::visit, so every alternative of the document variant must have a
// uuid member. The rest depends on the kind, and a figure that a kind lacks keeps its default.
// digest and checks are not set here.
Accounting accounting_of(const EBelgeDocument& document, const xml::Node& root) {
    Accounting a;
    std::visit([&](const auto& d) { a.uuid = d.uuid; }, document);
    if (const auto* d = std::get_if<InvoiceDocument>(&document)) {
        fill_trade(a, *d, d->invoice_type_code, root, "InvoiceLine");
    } else if (const auto* d = std::get_if<CreditNoteDocument>(&document)) {
        fill_trade(a, *d, d->credit_note_type_code, root, "CreditNoteLine");
    } else if (const auto* d = std::get_if<DespatchAdviceDocument>(&document)) {
        fill_advice(a, *d);
    } else if (const auto* d = std::get_if<ReceiptAdviceDocument>(&document)) {
        fill_advice(a, *d);
    } else if (const auto* d = std::get_if<ApplicationResponseDocument>(&document)) {
        // The label comes from the first response only. The check for an empty list is needed
        // because front() on an empty vector is undefined.
        if (!d->document_responses.empty())
            a.type_label = std::string(type_code_label(d->document_responses.front().response_code));
        a.profile_label = std::string(profile_label(d->profile_id.value_or("")));
        a.seller_tax_office = d->sender.tax_office.value_or("");
        a.buyer_tax_office = d->receiver.tax_office.value_or("");
        add_party_ids(a.supplier_ids, d->sender);
        add_party_ids(a.customer_ids, d->receiver);
    }
    return a;
}

// Rows follow the order of the lines in the model. Despatch and receipt lines carry no prices or
// taxes, so those columns stay empty, and an application response gives no rows at all.
std::vector<LineRow> line_rows_of(const EBelgeDocument& document, const xml::Node& root) {
    std::vector<LineRow> rows;
    if (const auto* d = std::get_if<InvoiceDocument>(&document)) {
        add_trade_lines(rows, *d, root, "InvoiceLine");
    } else if (const auto* d = std::get_if<CreditNoteDocument>(&document)) {
        add_trade_lines(rows, *d, root, "CreditNoteLine");
    } else if (const auto* d = std::get_if<DespatchAdviceDocument>(&document)) {
        for (const auto& line : d->lines) {
            LineRow& row = rows.emplace_back();
            row.id = line.id;
            row.item_name = line.item_name;
            row.quantity = line.quantity;
            row.unit = line.unit_code;
        }
    } else if (const auto* d = std::get_if<ReceiptAdviceDocument>(&document)) {
        for (const auto& line : d->lines) {
            LineRow& row = rows.emplace_back();
            row.id = line.id;
            row.item_code = line.sellers_item_id.value_or("");
            row.item_name = line.item_name;
            // For a receipt advice the quantity shown is the received one, with the unit that
            // belongs to it.
            row.quantity = line.received_quantity.value;
            row.unit = line.received_quantity.unit_code;
        }
    }
    return rows;
}

// The document's numbers are trimmed before comparing, but the own ones are not, so `own` must
// hold bare numbers as own_numbers returns them.
std::string direction_of(const std::vector<std::string>& own, const std::vector<std::string>& supplier_ids,
                         const std::vector<std::string>& customer_ids) {
    if (own.empty()) return {};
    const auto ours = [&](const std::vector<std::string>& ids) {
        for (const auto& id : ids)
            if (std::find(own.begin(), own.end(), xml::trim_white_space(id)) != own.end()) return true;
        return false;
    };
    // The supplier side is tested first; this order is what makes a document issued to ourselves
    // outgoing.
    if (ours(supplier_ids)) return "Giden";
    if (ours(customer_ids)) return "Gelen";
    return "—";
}

// Only comma, semicolon, space, newline and tab end a number. Any other character is skipped
// without splitting, so "123-456, 789" gives "123456" and "789". Repeats are dropped, and the
// length is not checked.
std::vector<std::string> own_numbers(std::string_view list) {
    std::vector<std::string> numbers;
    std::string current;
    const auto flush = [&] {
        if (!current.empty()) add_unique(numbers, current);
        current.clear();
    };
    for (const char c : list) {
        if (c >= '0' && c <= '9') {
            current.push_back(c);
        } else if (c == ',' || c == ';' || c == ' ' || c == '\n' || c == '\t') {
            flush();
        }
    }
    // The last number usually has no separator behind it and would be lost without this call.
    flush();
    return numbers;
}

std::string_view type_code_label(std::string_view code) { return find_label(kTypeLabels, std::size(kTypeLabels), code); }
std::string_view profile_label(std::string_view code) {
    return find_label(kProfileLabels, std::size(kProfileLabels), code);
}
std::string_view tax_name(std::string_view code) { return find_label(kTaxNames, std::size(kTaxNames), code); }

// Used both as a grouping key and as display text, so equal percents must come out identical. Text
// that is not a plain unsigned decimal, such as "-5" or "%20", is returned trimmed but otherwise
// unchanged.
std::string rate_key(std::string_view percent) {
    std::string text(xml::trim_white_space(percent));
    if (text.empty()) return "?";
    std::size_t digits = 0;
    bool dot = false, plain = true;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            plain = false;
        }
    }
    if (!plain || digits == 0) return text;
    // Trailing zeros may go only when there is a dot; otherwise "20" would become "2". "20.00"
    // shrinks to "20." and then loses the dot, while "7.50" becomes "7.5".
    if (dot) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // Leading zeros are removed, but the last digit and a zero directly before the dot stay: "08"
    // becomes "8", "00.5" becomes "0.5" and "0" is kept.
    std::size_t lead = 0;
    while (lead + 1 < text.size() && text[lead] == '0' && text[lead + 1] != '.') ++lead;
    text.erase(0, lead);
    // Supplies the zero for texts without an integer part: ".5" becomes "0.5", and ".0", by now
    // stripped to nothing, becomes "0".
    if (text.empty() || text.front() == '.') text.insert(0, "0");
    return text;
}

// Parses into an integer plus a count of decimals: "-12.345" is -12345 with scale 3. The members
// are untouched until the text has been accepted, so text that does not parse leaves the sum as it
// was.
bool DecimalSum::add(std::string_view text) {
    text = xml::trim_white_space(text);
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+')) ++i;
    WideInt units = 0;
    unsigned scale = 0;
    bool digits = false, dot = false;
    // The limit is checked after every digit. A value of at most 2^120 times ten plus nine stays
    // below 2^124, so the multiplication cannot overflow the signed 128-bit type before the check
    // catches it.
    constexpr WideInt limit = static_cast<WideInt>(1) << 120;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        // Also catches a second dot, a decimal comma, an exponent and inner spaces: "1.2.3", "1,5"
        // and "1e3" are all refused.
        if (c < '0' || c > '9') return false;
        digits = true;
        units = units * 10 + (c - '0');
        if (dot) ++scale;
        if (units > limit || scale > 30) return false;
    }
    // Refuses texts without a digit, such as "", "-" or ".", which the loop lets through.
    if (!digits) return false;
    if (negative) units = -units;
    // Both to the larger scale.
    while (scale_ < scale) {
        units_ *= 10;
        ++scale_;
    }
    while (scale < scale_) {
        units *= 10;
        ++scale;
    }
    units_ += units;
    any_ = true;
    return units_ < limit && units_ > -limit;
}

// Empty when nothing was added, which keeps "no such amount" apart from a sum of zero. The digits
// are taken from the unsigned magnitude, last one first, and the sign is put in front at the end.
std::string DecimalSum::text() const {
    if (!any_) return {};
    const bool negative = units_ < 0;
    WideUint magnitude = negative ? static_cast<WideUint>(-units_) : static_cast<WideUint>(units_);
    std::string digits;
    // A do-while, so that zero still yields one digit.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    // Pads so that a digit stands before the point: 5 units at scale 2 become "005", and the
    // insertion below makes that "0.05".
    if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
    if (scale_ > 0) digits.insert(digits.size() - scale_, ".");
    return (negative ? "-" : "") + digits;
}

}  // namespace ebelge::doclist
