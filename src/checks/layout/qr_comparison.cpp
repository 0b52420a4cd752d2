/*
 * Compares the fields read from a QR code with the facts of a document and returns a finding for
 * each disagreement. compare_karekod picks the fields that apply to the kind of document, gathers
 * the values the document allows and hands them to a Comparer; agree decides whether two values
 * match, and shown and english word them for the finding. Findings pile up in the Comparer in the
 * order of the checks and are moved out at the end. A key the QR code lacks, or a blank value,
 * yields no finding.
 */
#include "checks/layout/qr_comparison.hpp"

#include <cstdio>

#include "checks/layout/figures.hpp"

namespace ebelge::checks::layout {
namespace {

// How a field's two values are compared and shown.
enum class Kind { Identifier, Code, Date, Time, Amount, Uuid, Plate };

struct Field {
    const char* key;      // normalised QR key
    const char* rule;     // our stable id
    const char* turkish;  // "ödenecek tutar"
    const char* english;  // "payable amount"
    Kind kind;
};

// Compares by meaning where it can: dates are compared in ISO form when both sides parse,
// otherwise as squeezed text, so an unreadable date still matches the same text on the other side.
bool agree(Kind kind, std::string_view qr, std::string_view doc) {
    switch (kind) {
        case Kind::Amount: return same_amount(qr, doc);
        case Kind::Date: {
            auto a = iso_date(qr);
            auto b = iso_date(doc);
            return a && b ? *a == *b : squeeze(qr) == squeeze(doc);
        }
        case Kind::Time: {
            // HH:MM:SS against HH:MM:SS (or the QR's HH:MM); time zones and fractions dropped.
            std::string a = squeeze(qr).substr(0, 8), b = squeeze(doc).substr(0, 8);
            // `14:30` has five characters, so it is held against the first five of `14:30:00` and
            // agrees; a QR value with seconds has to match them too.
            return a.size() == 5 ? b.substr(0, 5) == a : a == b;
        }
        case Kind::Plate: {
            std::string a = squeeze(qr), b = squeeze(doc);
            std::erase(a, '-');
            std::erase(b, '-');
            return a == b;
        }
        default: return squeeze(qr) == squeeze(doc);
    }
}

std::string shown(Kind kind, std::string_view value, std::string_view currency) {
    switch (kind) {
        case Kind::Amount: return turkish_amount(value) + (currency.empty() ? "" : " " + std::string(currency));
        case Kind::Date: return turkish_date(value);
        default: return std::string(value);
    }
}

std::string english(Kind kind, std::string_view value, std::string_view currency) {
    return kind == Kind::Amount && !currency.empty() ? std::string(value) + " " + std::string(currency) : std::string(value);
}

// Holds references to both inputs, so it must not outlive them; compare_karekod keeps it as a
// local and takes `findings` out.
struct Comparer {
    const KarekodContent& qr;
    const DocumentFacts& facts;
    std::vector<Finding> findings;

    // `candidates`: every value the document allows; the first is the one shown.
    void check(const Field& field, std::string_view qr_value, const std::vector<std::string>& candidates,
               std::string_view path, std::string_view label_turkish = {}, std::string_view label_english = {}) {
        if (squeeze(qr_value).empty()) return;
        for (const auto& candidate : candidates) {
            if (agree(field.kind, qr_value, candidate)) return;
        }
        const std::string currency = field.kind == Kind::Amount ? facts.currency : "";
        // The QR amount is worded with the QR code's own currency: its `parabirimi` value, then
        // the one in a key, then the document's. A differing currency thus stays visible beside
        // the document's amount.
        const std::string qr_currency =
            field.kind == Kind::Amount ? std::string(qr.get("parabirimi").value_or(qr.currency_in_key.value_or(currency))) : "";
        // Empty both for an empty list and for a list whose first value is empty; the texts below
        // then say `yok` and `absent`.
        const std::string doc_value = candidates.empty() ? std::string() : candidates.front();
        std::string label_tr = label_turkish.empty() ? field.turkish : std::string(label_turkish);
        std::string label_en = label_english.empty() ? field.english : std::string(label_english);
        std::string text = "Karekoddaki " + label_tr + " " + shown(field.kind, qr_value, qr_currency) + ", belgede " +
                           (doc_value.empty() ? std::string("yok") : shown(field.kind, doc_value, currency));
        std::string message = "The QR code's " + label_en + " is " + english(field.kind, qr_value, qr_currency) +
                              "; the document's is " + (doc_value.empty() ? std::string("absent") : english(field.kind, doc_value, currency));
        Finding f = layout_finding(field.rule, Severity::Error, std::move(message), std::move(text), std::string(path));
        // What the page declares against what the data says it should be.
        f.declared = std::string(qr_value);
        f.computed = doc_value;
        findings.push_back(std::move(f));
    }

    void check_key(const Field& field, const std::vector<std::string>& candidates, std::string_view path) {
        if (auto value = qr.get(field.key)) check(field, *value, candidates, path);
    }
};

constexpr Field kSupplier{"vkntckn", "QrSupplierId", "satıcı VKN/TCKN", "supplier VKN/TCKN", Kind::Identifier};
constexpr Field kCustomer{"avkntckn", "QrCustomerId", "alıcı VKN/TCKN", "customer VKN/TCKN", Kind::Identifier};
constexpr Field kProfile{"senaryo", "QrProfile", "senaryo", "profile", Kind::Code};
constexpr Field kType{"tip", "QrTypeCode", "belge tipi", "type code", Kind::Code};
constexpr Field kDate{"tarih", "QrIssueDate", "düzenleme tarihi", "issue date", Kind::Date};
constexpr Field kNumber{"no", "QrNumber", "belge numarası", "number", Kind::Code};
constexpr Field kEttn{"ettn", "QrEttn", "ETTN", "ETTN", Kind::Uuid};
constexpr Field kCurrency{"parabirimi", "QrCurrency", "para birimi", "currency", Kind::Code};
constexpr Field kGoods{"malhizmettoplam", "QrLineExtension", "mal/hizmet toplam tutarı", "goods and services total", Kind::Amount};
// kBase and kVat are not looked up by key: compare_karekod passes them straight to check with each
// rate's figure and replaces their labels with ones naming the rate.
constexpr Field kBase{"kdvmatrah", "QrVatBase", "KDV matrahı", "VAT base", Kind::Amount};
constexpr Field kVat{"hesaplanankdv", "QrVatAmount", "hesaplanan KDV", "VAT amount", Kind::Amount};
constexpr Field kInclusive{"vergidahil", "QrTaxInclusive", "vergiler dahil toplam tutar", "tax-inclusive amount", Kind::Amount};
constexpr Field kPayable{"odenecek", "QrPayable", "ödenecek tutar", "payable amount", Kind::Amount};
constexpr Field kDespatchDate{"sevktarihi", "QrDespatchDate", "sevk tarihi", "despatch date", Kind::Date};
constexpr Field kDespatchTime{"sevkzamani", "QrDespatchTime", "sevk zamanı", "despatch time", Kind::Time};
constexpr Field kCarrier{"tasiyicivkn", "QrCarrierId", "taşıyıcı VKN", "carrier VKN", Kind::Identifier};
constexpr Field kPlate{"plaka", "QrPlate", "plaka", "plate", Kind::Plate};

std::string root_name(const DocumentFacts& facts) { return std::string(document_type_name(facts.kind)); }

}  // namespace

// Sets the family to Layout for the finding; `declared` and `computed` keep their defaults here,
// and Comparer::check fills them afterwards.
Finding layout_finding(std::string rule, Severity severity, std::string message, std::string text, std::string path) {
    Finding f;
    f.rule = std::move(rule);
    f.family = Family::Layout;
    f.severity = severity;
    f.message = std::move(message);
    f.text = std::move(text);
    f.where.path = std::move(path);
    return f;
}

std::vector<Finding> compare_karekod(const KarekodContent& qr, const DocumentFacts& facts) {
    Comparer c{qr, facts, {}};
    const std::string root = root_name(facts);
    const bool despatch = facts.kind == DocumentType::DespatchAdvice;
    const std::string supplier_path = root + (despatch ? "/DespatchSupplierParty" : "/AccountingSupplierParty") + "/Party/PartyIdentification/ID";
    const std::string customer_path = root + (despatch ? "/DeliveryCustomerParty" : "/AccountingCustomerParty") + "/Party/PartyIdentification/ID";

    // The ETTN goes first because it is the one field compared when the code holds a plain UUID;
    // the early return below leaves the other keys alone.
    c.check_key(kEttn, {facts.uuid}, root + "/UUID");
    if (qr.layout == QrLayout::PlainUuid) return std::move(c.findings);

    c.check_key(kSupplier, facts.supplier_ids, supplier_path);
    // Without a customer number in the document this check is left out. The supplier has no such
    // test, so a QR supplier number against an empty list is reported as absent from the document.
    if (!facts.customer_ids.empty()) c.check_key(kCustomer, facts.customer_ids, customer_path);
    c.check_key(kProfile, {facts.profile}, root + "/ProfileID");
    // The document's own code stays first, as check shows the first candidate in a finding; the
    // second spelling only widens what matches.
    std::vector<std::string> types{facts.type_code};
    // The guide's e-Müstahsil example writes MUSTAHSILMAKBUZU; documents carry MUSTAHSILMAKBUZ.
    if (facts.type_code == "MUSTAHSILMAKBUZ") types.push_back("MUSTAHSILMAKBUZU");
    c.check_key(kType, types, root + (despatch ? "/DespatchAdviceTypeCode" : facts.kind == DocumentType::CreditNote ? "/CreditNoteTypeCode" : "/InvoiceTypeCode"));
    c.check_key(kDate, {facts.issue_date}, root + "/IssueDate");
    c.check_key(kNumber, {facts.id}, root + "/ID");
    if (facts.is_trade()) {
        if (!facts.currency.empty()) {
            c.check_key(kCurrency, {facts.currency}, root + "/DocumentCurrencyCode");
            // The currency may come as a value and as part of a key. Each is checked on its own,
            // so a code where both differ from the document gives two findings under one rule.
            if (qr.currency_in_key) c.check(kCurrency, *qr.currency_in_key, {facts.currency}, root + "/DocumentCurrencyCode");
        }
        c.check_key(kGoods, {facts.line_extension}, root + "/LegalMonetaryTotal/LineExtensionAmount");
        c.check_key(kInclusive, {facts.tax_inclusive}, root + "/LegalMonetaryTotal/TaxInclusiveAmount");
        c.check_key(kPayable, {facts.payable}, root + "/LegalMonetaryTotal/PayableAmount");

        // Per rate, matched by number: the subtotals of that rate one by one or summed; the VAT also
        // against the tax total, which e-Arşiv's table names.
        auto per_rate = [&](const RateFigure& figure, bool base) {
            if (!parse_decimal(figure.rate)) return;
            std::vector<std::string> candidates;
            long double sum = 0;
            for (const auto& r : facts.vat_rates) {
                if (!same_rate(r.percent, figure.rate)) continue;
                const std::string& v = base ? r.taxable : r.tax;
                candidates.push_back(v);
                sum += parse_decimal(v).value_or(0);
            }
            const Field& field = base ? kBase : kVat;
            const std::string label_tr = "%" + figure.rate + " " + field.turkish;
            const std::string label_en = std::string(field.english) + " at " + figure.rate + "%";
            const std::string path = root + "/TaxTotal/TaxSubtotal/" + (base ? "TaxableAmount" : "TaxAmount");
            // A zero figure for a rate without subtotals is accepted, as it claims no amount.
            // Another figure is checked against an empty list, which cannot match, so it becomes a
            // finding.
            if (candidates.empty()) {
                // The QR names a rate the document does not have.
                if (auto v = parse_amount(figure.value); v && *v == 0) return;
                c.check(field, figure.value, {}, path, label_tr, label_en);
                return;
            }
            // Subtotals of 100.00 and 50.00 at one rate give the candidates 100.00, 50.00 and
            // 150.00, so a QR figure of 150.00 agrees. The sum comes after them, so a mismatch is
            // shown against the first subtotal.
            if (candidates.size() > 1) {
                char text[64];
                std::snprintf(text, sizeof text, "%.2Lf", sum);
                candidates.emplace_back(text);
            }
            // With VAT of 10.00 and 40.00 at two rates and a tax total of 50.00, a QR figure of
            // 50.00 is accepted at either rate.
            if (!base && !facts.tax_total.empty()) candidates.push_back(facts.tax_total);
            c.check(field, figure.value, candidates, path, label_tr, label_en);
        };
        for (const auto& b : qr.bases) per_rate(b, true);
        for (const auto& v : qr.vats) per_rate(v, false);
    }
    if (despatch) {
        const std::string delivery = root + "/Shipment/Delivery";
        // The despatch facts are lists, so a QR value passes when it matches one entry; the other
        // entries need not appear in the code.
        c.check_key(kDespatchDate, facts.despatch_dates, delivery + "/Despatch/ActualDespatchDate");
        c.check_key(kDespatchTime, facts.despatch_times, delivery + "/Despatch/ActualDespatchTime");
        c.check_key(kCarrier, facts.carrier_ids, delivery + "/CarrierParty/PartyIdentification/ID");
        c.check_key(kPlate, facts.plates, root + "/Shipment/ShipmentStage/TransportMeans/RoadTransport/LicensePlateID");
    }
    // std::move is needed because a member of a local object is not moved on return by itself;
    // without it the list would be copied.
    return std::move(c.findings);
}

}  // namespace ebelge::checks::layout
