// GİB's rules as a table: name, kinds, scope, condition, texts. Rules that GİB writes with
// XPath 2.0 patterns and dates are plain C++ here.
#include "checks/gib_rules.hpp"

#include <array>
#include <vector>

#include "checks/code_lists.hpp"
#include "checks/decimal.hpp"
#include "checks/dom.hpp"

namespace ebelge::checks {

using namespace dom;
using codes::contains;

// Turns the document's kind into the single bit that check_gib tests against a rule's `kinds`
// mask. A new DocumentType needs a case here, or its bit is 0 and no row of the table applies to
// it.
unsigned kind_bit(DocumentType kind) {
    switch (kind) {
        case DocumentType::Invoice: return kInvoice;
        case DocumentType::DespatchAdvice: return kDespatch;
        case DocumentType::CreditNote: return kCreditNote;
        case DocumentType::ReceiptAdvice: return kReceipt;
        case DocumentType::ApplicationResponse: return kResponse;
    }
    // Reached for a value outside the listed kinds; a mask of 0 shares no bit with a rule, so the
    // table is passed over.
    return 0;
}

namespace {

// ---- shapes GİB's patterns describe ---------------------------------------------------------

bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Compares the 8-4-4-4-12 shape alone: hyphens at offsets 8, 13, 18 and 23, hex digits of either
// case elsewhere. The UUID's version and variant digits are not looked at.
bool is_uuid(std::string_view s) {
    // The fixed length makes the four hyphen offsets valid and rules out braces or a "urn:uuid:"
    // prefix.
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s[i] != '-') return false;
        } else if (!hex(s[i])) {
            return false;
        }
    }
    return true;
}

// ^[A-Z0-9]{3}20[0-9]{2}[0-9]{9}$
bool is_document_number(std::string_view s) {
    // Must come first: the indexing and the substr below rely on 16 characters being there.
    if (s.size() != 16) return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (!upper_or_digit(s[i])) return false;
    // The eleven characters after "20" are the last two digits of the year and the nine-digit
    // counter, tested in one go: in ABC2009123456789 they are 09123456789.
    return s[3] == '2' && s[4] == '0' && digits(s.substr(5), 11);
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not, because a century counts only when
// 400 divides it.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// YYYY-MM-DD, a day that exists; a time-zone suffix ("+03:00", "Z") as xs:date allows.
bool is_date(std::string_view s) {
    // More than ten characters can only be a date with a zone. The zone must be "Z" or a sign, two
    // digits, a colon and two digits; its hour and minute are not held to a range. Once accepted
    // it is cut off, and the rest is judged as a plain date.
    if (s.size() > 10) {
        const std::string_view zone = s.substr(10);
        const bool zone_ok = zone == "Z" || (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') &&
                                             digits(zone.substr(1, 2), 2) && zone[3] == ':' && digits(zone.substr(4), 2));
        if (!zone_ok) return false;
        s = s.substr(0, 10);
    }
    // This length test also catches input shorter than ten characters, so the fixed offsets used
    // from here on exist.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    if (!digits(s.substr(0, 4), 4) || !digits(s.substr(5, 2), 2) || !digits(s.substr(8, 2), 2)) return false;
    // stoi cannot throw here, since the line above has already limited the three parts to two or
    // four digits.
    const int y = std::stoi(std::string(s.substr(0, 4)));
    const int m = std::stoi(std::string(s.substr(5, 2)));
    const int d = std::stoi(std::string(s.substr(8, 2)));
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be in range before it indexes `days`.
    if (m < 1 || m > 12 || d < 1) return false;
    // February gets its 29th day only in a leap year: 2024-02-29 passes, 2023-02-29 does not.
    return d <= days[m - 1] + (m == 2 && leap(y) ? 1 : 0);
}

// Digits with optional "," thousands groups and at most two decimals, no sign.
bool is_two_decimal_amount(std::string_view s) {
    // Without a point, `point` is npos and substr(0, npos) takes the entire text as the whole
    // part.
    const std::size_t point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    if (point != std::string_view::npos) {
        const std::string_view fraction = s.substr(point + 1);
        // A point must be followed by one or two digits, so "12." and "12.345" fail while "12.5"
        // passes.
        if (fraction.empty() || fraction.size() > 2 || !all_digits(fraction)) return false;
    }
    if (whole.empty()) return false;
    // Without a comma any number of digits will do; the grouping rule below applies only once a
    // comma is used.
    if (whole.find(',') == std::string_view::npos) return all_digits(whole);
    std::size_t start = 0;
    bool first = true;
    // The `<=` matters: after a trailing comma `start` equals the size, and one more turn sees an
    // empty group and rejects "1,".
    while (start <= whole.size()) {
        const std::size_t comma = whole.find(',', start);
        const std::string_view group = whole.substr(start, comma == std::string_view::npos ? whole.npos : comma - start);
        // The first group has one to three digits and the later ones exactly three: "1,234" and
        // "12,345,678" pass, "1234,567" and "1,23" fail.
        if (first ? (group.empty() || group.size() > 3) : group.size() != 3) return false;
        if (!all_digits(group)) return false;
        first = false;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return true;
}

// A rate with at most six decimals.
bool is_rate(std::string_view s) {
    // Up to 17 whole digits, then optionally a point with one to six decimals. "34.5" passes;
    // "34.", ".5", "-1" and "34,5" do not, since all_digits admits neither a sign nor a comma.
    const std::size_t point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    if (whole.empty() || whole.size() > 17 || !all_digits(whole)) return false;
    if (point == std::string_view::npos) return true;
    const std::string_view fraction = s.substr(point + 1);
    return !fraction.empty() && fraction.size() <= 6 && all_digits(fraction);
}

// True for exactly `letters` ASCII letters of either case followed by exactly `digit_count`
// digits. With 2 and 7, "AB1234567" passes and "AB123456" fails on its length.
bool letters_then_digits(std::string_view s, std::size_t letters, std::size_t digit_count) {
    if (s.size() != letters + digit_count) return false;
    for (std::size_t i = 0; i < letters; ++i) {
        const char c = s[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return digits(s.substr(letters), digit_count);
}

// Tests the shape alone; the check digits are not calculated. The text must be written without
// spaces, since a grouped IBAN is longer than 26 characters.
bool is_tr_iban_shape(std::string_view s) {  // ^TR\d{7}[A-Z0-9]{17}$
    if (s.size() != 26 || s.substr(0, 2) != "TR" || !digits(s.substr(2, 7), 7)) return false;
    for (char c : s.substr(9))
        if (!upper_or_digit(c)) return false;
    return true;
}

// Numeric, so "0", "0.00" and "-0" all count as zero. A missing or unreadable figure does not:
// callers use this to find a zero that was really written.
bool is_zero_figure(std::string_view s) {
    const auto d = Decimal::parse(s);
    return d && d->is_zero();
}
// The stricter counterpart of is_zero_figure: a missing or unreadable figure counts as not
// positive, so rules that demand an amount above zero also fail when none is given.
bool not_positive(std::string_view s) {
    const auto d = Decimal::parse(s);
    return !d || d->units() <= 0;
}

// Extends the site's readable path, which is the root's name for a document rule and the numbered
// line for a line rule. An empty `rest` gives the site's own path, without a trailing slash.
std::string at_path(const RuleSite& site, std::string_view rest) {
    std::string p = site.path;
    if (!rest.empty()) {
        p += '/';
        p += rest;
    }
    return p;
}

// Lets a rule that was handed one line reach elements at document level, as export_line_delivery
// does for deliveries.
Node root_of(const RuleSite& site) { return site.at.document()->root(); }

// ---- parties -------------------------------------------------------------------------------

void scheme_ids(Node party, const std::string& where, RuleReport& report) {
    // Each identification is judged separately, so a party with two unlisted schemes gets two
    // findings.
    each(party, "cac:PartyIdentification", [&](Node identification) {
        const Node id = child(identification, "cbc:ID");
        // An identification without cbc:ID has no scheme to judge and is passed over here.
        if (!id) return;
        // Kept as an optional so that an absent attribute and an unlisted value can be told apart
        // in the two texts below.
        const auto scheme = attr(id, "schemeID");
        if (!scheme || !contains(codes::party_identification_schemes, *scheme))
            report.fail(where + "/PartyIdentification/ID/@schemeID",
                        "schemeID " + std::string(scheme ? "'" + std::string(*scheme) + "'" : "missing") + " is not in GİB's list",
                        scheme ? "Kimlik numarasının türü (schemeID) GİB listesinde yok: " + std::string(*scheme)
                               : "Kimlik numarasının türü (schemeID) yazılmamış.");
    });
}

// Only the length is compared, and only for these two schemes. An identification without an ID
// reads as an empty scheme and so matches neither test.
void vkn_tckn_lengths(Node party, const std::string& where, RuleReport& report) {
    each(party, "cac:PartyIdentification", [&](Node identification) {
        const Node id = child(identification, "cbc:ID");
        const std::string_view scheme = attr_or_empty(id, "schemeID");
        const std::string_view value = text_or_empty(id);
        if (scheme == "VKN" && value.size() != 10)
            report.fail(where + "/PartyIdentification/ID", "a VKN must have 10 characters",
                        "VKN 10 karakter olmalıdır: " + std::string(value));
        if (scheme == "TCKN" && value.size() != 11)
            report.fail(where + "/PartyIdentification/ID", "a TCKN must have 11 characters",
                        "TCKN 11 karakter olmalıdır: " + std::string(value));
    });
}

// Checks first that the party is identified by one number, then that the name belonging to that
// kind of number is there. Callers pass names_required = false when the number alone matters, as
// response_names does for responses other than KABUL, RED and IADE.
void name_or_person(Node party, const std::string& where, RuleReport& report, bool names_required = true) {
    std::size_t vkn = 0, tckn = 0;
    each(party, "cac:PartyIdentification", [&](Node identification) {
        const std::string_view scheme = attr_or_empty(child(identification, "cbc:ID"), "schemeID");
        vkn += scheme == "VKN" ? 1 : 0;
        tckn += scheme == "TCKN" ? 1 : 0;
    });
    // Both too few and too many fail: no number, two VKNs, or a VKN next to a TCKN.
    // Identifications under other schemes are not counted.
    if (vkn + tckn != 1) {
        report.fail(where + "/PartyIdentification", "exactly one VKN or TCKN is required",
                    "Tarafın tek bir VKN'si ya da TCKN'si olmalıdır.");
        // Without a single number it is undecided whether PartyName or Person is required, so the
        // name tests are left out.
        return;
    }
    // From here exactly one of the two counters is 1, so at most one of the name tests below
    // applies.
    if (!names_required) return;
    if (vkn == 1 && blank(path(party, {"cac:PartyName", "cbc:Name"})))
        report.fail(where + "/PartyName/Name", "a party with a VKN needs PartyName/Name",
                    "VKN'li tarafın unvanı (PartyName/Name) yazılmalıdır.");
    // Both parts of a person's name are needed; one finding covers either or both being blank.
    if (tckn == 1 && (blank(path(party, {"cac:Person", "cbc:FirstName"})) ||
                      blank(path(party, {"cac:Person", "cbc:FamilyName"}))))
        report.fail(where + "/Person", "a party with a TCKN needs Person/FirstName and FamilyName",
                    "TCKN'li tarafın adı ve soyadı (Person) yazılmalıdır.");
}

// Where a party sits below the document root. for_parties walks `wrapper`, then `party`, and
// appends `name` to the path shown to the reader, so `name` has to match the two steps.
struct PartyAt {
    Step wrapper;              // e.g. "cac:AccountingSupplierParty"; empty: the party itself
    Step party;                // "cac:Party" or the party element's step
    std::string_view name;     // readable
};

constexpr PartyAt kInvoiceParties[] = {{"cac:AccountingSupplierParty", "cac:Party", "AccountingSupplierParty/Party"},
                                       {"cac:AccountingCustomerParty", "cac:Party", "AccountingCustomerParty/Party"}};
// Also used for receipt advices, because their rows in the table share the despatch functions.
constexpr PartyAt kDespatchParties[] = {{"cac:DespatchSupplierParty", "cac:Party", "DespatchSupplierParty/Party"},
                                        {"cac:DeliveryCustomerParty", "cac:Party", "DeliveryCustomerParty/Party"}};
// A response holds its parties directly under the root, hence the empty wrapper.
constexpr PartyAt kResponseParties[] = {{"", "cac:SenderParty", "SenderParty"}, {"", "cac:ReceiverParty", "ReceiverParty"}};

// Calls `f` with each listed party that exists and its readable path. A party that is absent is
// skipped without a finding, so the rules built on this say nothing about a missing party.
template <std::size_t N, class F>
void for_parties(const RuleSite& site, const PartyAt (&parties)[N], F&& f) {
    for (const PartyAt& p : parties) {
        // An empty wrapper means the party is a direct child of the site's element; otherwise it
        // is looked for one level deeper. A missing wrapper gives an empty node, which child()
        // passes on.
        const Node holder = p.wrapper.text().empty() ? site.at : child(site.at, p.wrapper);
        const Node party = child(holder, p.party);
        if (party) f(party, site.path + "/" + std::string(p.name));
    }
}

// Looks only for the scheme, not for a value. An empty `party` yields false, so callers may pass
// the result of a path that led nowhere.
bool has_scheme(Node party, std::string_view scheme) {
    bool found = false;
    each(party, "cac:PartyIdentification", [&](Node identification) {
        if (attr_or_empty(child(identification, "cbc:ID"), "schemeID") == scheme) found = true;
    });
    return found;
}

// The text of the ID under the given scheme. If several identifications carry the scheme the last
// one wins; if none does the result is empty, which fails the length and value tests of the
// callers.
std::string_view id_with_scheme(Node party, std::string_view scheme) {
    std::string_view out;
    each(party, "cac:PartyIdentification", [&](Node identification) {
        const Node id = child(identification, "cbc:ID");
        if (attr_or_empty(id, "schemeID") == scheme) out = text_or_empty(id);
    });
    return out;
}

// Tells whether an item carries an identification under `scheme` and, if asked, hands out its
// text. With several matches the last text is kept; with none `*value` stays as the caller set it,
// so callers start from an empty view.
bool item_has_scheme(Node item, std::string_view scheme, std::string_view* value = nullptr) {
    bool found = false;
    each(item, "cac:AdditionalItemIdentification", [&](Node identification) {
        const Node id = child(identification, "cbc:ID");
        if (attr_or_empty(id, "schemeID") == scheme) {
            found = true;
            if (value) *value = text_or_empty(id);
        }
    });
    return found;
}

// ---- signatures ----------------------------------------------------------------------------

Node xml_signature(Node root) {
    // Finds the first ds:Signature that is a direct child of an ExtensionContent, going through
    // the extensions in order. Other extensions may come before it. An empty node means there is
    // none.
    const Node extensions = child(root, "ext:UBLExtensions");
    for (Node ext = child(extensions, "ext:UBLExtension"); ext; ext = next(ext)) {
        const Node content = child(ext, "ext:ExtensionContent");
        if (const Node s = content ? content.first_child_element(xml::ns::ds, "Signature") : Node()) return s;
    }
    return {};
}

// Passes an empty parent on as an empty node, so lookups can be nested, as in ds(ds(sig,
// "KeyInfo"), "X509Data"), without testing each level.
Node ds(Node parent, std::string_view name) { return parent ? parent.first_child_element(xml::ns::ds, name) : Node(); }

// Searches at any depth with a stack of its own instead of recursion, so deep nesting does not use
// up the call stack. `under` itself is not compared, and the order of visits is of no importance
// since only existence is asked.
bool has_descendant(Node under, std::string_view namespace_uri, std::string_view name) {
    std::vector<Node> stack{under};
    while (!stack.empty()) {
        const Node n = stack.back();
        stack.pop_back();
        for (Node c = n.first_child(); c; c = c.next_sibling()) {
            if (!c.is_element()) continue;
            if (c.local_name() == name && c.namespace_uri() == namespace_uri) return true;
            stack.push_back(c);
        }
    }
    return false;
}

// Shared by the invoice and the response rule. `one_empty_uri` adds the demand for exactly one
// Reference with an empty URI, which only the invoice rule makes.
void xades_checks(const RuleSite& site, RuleReport& report, bool one_empty_uri) {
    const Node sig = xml_signature(site.at);
    // A document without a ds:Signature gets no finding from this rule.
    if (!sig) return;
    const std::string where = site.path + "/UBLExtensions/…/Signature";
    const Node signed_info = ds(sig, "SignedInfo");
    bool transforms = false;
    std::size_t empty_uri = 0;
    for (Node r = ds(signed_info, "Reference"); r; r = next(r)) {
        // One Reference with Transforms is enough; it need not be the one with the empty URI.
        transforms = transforms || ds(r, "Transforms");
        // Compares an optional with an empty view: a URI attribute that is present and empty
        // counts, an absent one does not.
        if (attr(r, "URI") == std::string_view()) ++empty_uri;
    }
    const Node object = ds(sig, "Object");
    // `!object` has to be tested before the two searches, which start from that node. Any of the
    // missing parts leads to the same single finding.
    if (!transforms || !ds(ds(sig, "KeyInfo"), "X509Data") || !object ||
        !has_descendant(object, xml::ns::xades, "SigningTime") ||
        !has_descendant(object, xml::ns::xades, "SigningCertificate"))
        report.fail(where, "the XAdES signature lacks Transforms, X509Data, SigningTime or SigningCertificate",
                    "XAdES imzasında Transforms, X509Data, SigningTime ya da SigningCertificate eksik.");
    if (one_empty_uri && empty_uri != 1)
        report.fail(where + "/SignedInfo/Reference", "exactly one Reference with URI=\"\" is required",
                    "İmzada URI=\"\" olan tek bir Reference bulunmalıdır.");
}

// ---- the table -----------------------------------------------------------------------------

using S = const RuleSite&;
using R = RuleReport&;
// Short names that keep the rows of the table below readable.
constexpr auto Doc = RuleScope::Document;
constexpr auto Line = RuleScope::Line;

// Profiles, types and the invoice's own header.
void ubl_version(S s, R r) {
    // value() gives an empty text for an element that is not there, so a missing UBLVersionID
    // fails just like a wrong one. Many of the rules below rely on this.
    if (value(s.at, {"cbc:UBLVersionID"}) != "2.1") r.fail(at_path(s, "UBLVersionID"));
}
void customization(S s, R r) {
    // Compared as written: "TR1.2" and "TR1.2.1" are the two texts that pass, and a missing
    // element fails.
    const auto v = value(s.at, {"cbc:CustomizationID"});
    if (v != "TR1.2" && v != "TR1.2.1") r.fail(at_path(s, "CustomizationID"));
}
bool schema_location_has(Node root, std::string_view xsd) {
    // The attribute is matched by its local name, whatever its prefix, and the first one found
    // decides. The schema's file name only has to occur somewhere in the value, so the folder in
    // front of it does not matter.
    for (const xml::Attribute a : root.attributes())
        if (a.local_name == "schemaLocation") return a.value.find(xsd) != std::string_view::npos;
    // Without the attribute there is nothing that names a wrong schema, so the document passes.
    return true;
}
void invoice_profile(S s, R r) {
    // The two tests are independent, so an unlisted profile and a wrong schema location give two
    // findings.
    if (!contains(codes::profile_ids_goruntuleme, s.facts.profile)) r.fail(at_path(s, "ProfileID"));
    if (!schema_location_has(s.at, "UBL-Invoice-2.1.xsd"))
        r.fail(at_path(s, "@xsi:schemaLocation"), "xsi:schemaLocation must name UBL-Invoice-2.1.xsd",
               "xsi:schemaLocation UBL-Invoice-2.1.xsd dosyasını göstermelidir.");
}
void document_number(S s, R r) {
    if (!is_document_number(value(s.at, {"cbc:ID"}))) r.fail(at_path(s, "ID"));
}
void copy_indicator(S s, R r) {
    // Only the literal "false" passes; a missing element and "0" fail as well.
    if (value(s.at, {"cbc:CopyIndicator"}) != "false") r.fail(at_path(s, "CopyIndicator"));
}
void invoice_type(S s, R r) {
    const Facts& f = s.facts;
    // A fail() call with a path alone takes its texts from the rule's row in the table; the two
    // calls further down bring their own.
    if (!contains(codes::invoice_type_codes, f.type)) {
        r.fail(at_path(s, "InvoiceTypeCode"));
        // The tests below compare known types with the profile, so an unlisted type gets this one
        // finding.
        return;
    }
    // A plain return invoice is tied to these five profiles. Other return types, such as YTBIADE,
    // are not held to this test.
    if (f.type == "IADE" && !(f.profile == "TEMELFATURA" || f.profile == "EARSIVFATURA" || f.profile == "ILAC_TIBBICIHAZ" ||
                              f.profile == "YATIRIMTESVIK" || f.profile == "IDIS"))
        r.fail(at_path(s, "InvoiceTypeCode"), "IADE is not allowed with this profile",
               "IADE tipi bu senaryoda kullanılamaz (yalnız TEMELFATURA, EARSIVFATURA, ILAC_TIBBICIHAZ, YATIRIMTESVIK, IDIS).");
    if (f.type == "TEKNOLOJIDESTEK" && f.profile != "EARSIVFATURA")
        r.fail(at_path(s, "InvoiceTypeCode"), "TEKNOLOJIDESTEK is allowed only with EARSIVFATURA",
               "TEKNOLOJIDESTEK tipi yalnız EARSIVFATURA senaryosunda kullanılabilir.");
}
void currency_codes(S s, R r) {
    // These codes are judged only where the element exists; a missing one is no finding here. The
    // step's local name doubles as the end of the path.
    for (const Step step : std::initializer_list<Step>{"cbc:DocumentCurrencyCode", "cbc:TaxCurrencyCode",
                                                       "cbc:PricingCurrencyCode", "cbc:PaymentCurrencyCode",
                                                       "cbc:PaymentAlternativeCurrencyCode"}) {
        const Node n = child(s.at, step);
        if (n && !contains(codes::currencies, text_or_empty(n)))
            r.fail(at_path(s, step.local_name()), "the currency code is not in GİB's list",
                   "Para birimi kodu GİB listesinde yok: " + std::string(text_or_empty(n)));
    }
    // A foreign-currency document needs a rate. The second condition limits this to documents that
    // write DocumentCurrencyCode themselves instead of falling back on the default.
    if (s.facts.currency != "TRY" && child(s.at, "cbc:DocumentCurrencyCode")) {
        const Node rate = path(s.at, {"cac:PricingExchangeRate", "cbc:CalculationRate"});
        // A missing rate and a badly written one share this finding; "32,5" fails because the
        // decimal mark must be a point.
        if (!rate || !is_rate(text_or_empty(rate)))
            r.fail(at_path(s, "PricingExchangeRate/CalculationRate"),
                   "a document not in TRY needs PricingExchangeRate/CalculationRate (a number, at most 6 decimals)",
                   "Para birimi TRY olmayan belgelerde kur bilgisi zorunludur.");
    }
}
void signature_count(S s, R r) {
    // Sets an upper bound only: a document without cac:Signature passes here. response_signature
    // is the rule that demands one, for certain responses.
    if (count(s.at, "cac:Signature") > 1) r.fail(at_path(s, "Signature"));
}
void withholding_allowed(S s, R r) {
    // Both tests below apply only to documents that count as UBL 2.1.
    if (!s.facts.ubl21) return;
    // The presence of the element is enough to fail with another type; its amounts are not read.
    if (child(s.at, "cac:WithholdingTaxTotal") &&
        !s.facts.type_in({"TEVKIFAT", "YTBTEVKIFAT", "IADE", "YTBIADE", "SGK", "SARJ", "SARJANLIK"}))
        r.fail(at_path(s, "WithholdingTaxTotal"), "a WithholdingTaxTotal is not allowed with this invoice type",
               "Bu fatura tipinde tevkifat (WithholdingTaxTotal) bulunamaz; yalnız TEVKIFAT, YTBTEVKIFAT, IADE, YTBIADE, SGK, "
               "SARJ, SARJANLIK tiplerinde olur.");
    // Collected over all subtotals first, so that several subtotals with this code give one
    // finding.
    bool otv_withholding = false;
    each(s.at, "cac:TaxTotal", [&](Node total) {
        each(total, "cac:TaxSubtotal", [&](Node sub) {
            if (value(sub, {"cac:TaxCategory", "cac:TaxScheme", "cbc:TaxTypeCode"}) == "4171") otv_withholding = true;
        });
    });
    // A separate, shorter list of types than the one above: SARJ, for instance, may carry a
    // WithholdingTaxTotal but not this tax code.
    if (otv_withholding && !s.facts.type_in({"TEVKIFAT", "IADE", "SGK", "YTBIADE"}))
        r.fail(at_path(s, "TaxTotal/TaxSubtotal"), "tax code 4171 is allowed only with TEVKIFAT, IADE, SGK, YTBIADE",
               "4171 vergi kodu yalnız TEVKIFAT, IADE, SGK ve YTBIADE tiplerinde kullanılabilir.");
}
// Checks three kinds of code below each Delivery: delivery terms, packaging and transport mode.
// The holder may be the document or one line, since the table lists the rule for both scopes, and
// `where` makes the path fit.
void delivery_codes(Node holder, const std::string& where, R r) {
    each(holder, "cac:Delivery", [&](Node delivery) {
        each(delivery, "cac:DeliveryTerms", [&](Node terms) {
            const Node id = child(terms, "cbc:ID");
            // Terms under another scheme are not compared with the list; only IDs marked INCOTERMS
            // are.
            if (attr_or_empty(id, "schemeID") == "INCOTERMS" && !contains(codes::delivery_terms, text_or_empty(id)))
                r.fail(where + "/Delivery/DeliveryTerms/ID", "the INCOTERMS code is not in GİB's list",
                       "Teslim şartı (INCOTERMS) GİB listesinde yok: " + std::string(text_or_empty(id)));
        });
        // The shipment may be missing; the two loops below then run over nothing.
        const Node shipment = child(delivery, "cac:Shipment");
        each(shipment, "cac:TransportHandlingUnit", [&](Node unit) {
            each(unit, "cac:ActualPackage", [&](Node package) {
                const Node code = child(package, "cbc:PackagingTypeCode");
                // Packages without a PackagingTypeCode pass; an element that is there but blank is
                // looked up like any other value.
                if (code && !contains(codes::package_types, text_or_empty(code)))
                    r.fail(where + "/Delivery/Shipment/TransportHandlingUnit/ActualPackage/PackagingTypeCode",
                           "the packaging type code is not in GİB's list",
                           "Kap cinsi kodu GİB listesinde yok: " + std::string(text_or_empty(code)));
            });
        });
        each(shipment, "cac:ShipmentStage", [&](Node stage) {
            const Node code = child(stage, "cbc:TransportModeCode");
            if (code && !contains(codes::transport_modes, text_or_empty(code)))
                r.fail(where + "/Delivery/Shipment/ShipmentStage/TransportModeCode", "the transport mode is not 0–9",
                       "Taşıma şekli kodu 0–9 arasında olmalıdır.");
        });
    });
}
void delivery_codes_at(S s, R r) { delivery_codes(s.at, s.path, r); }
void tax_representative(S s, R r) {
    if (s.facts.profile != "YOLCUBERABERFATURA") return;
    // Counted over all representative parties together, so the number and the label may stand in
    // different TaxRepresentativeParty elements, but each must occur exactly once.
    std::size_t vkn = 0, label = 0;
    each(s.at, "cac:TaxRepresentativeParty", [&](Node party) {
        each(party, "cac:PartyIdentification", [&](Node identification) {
            const Node id = child(identification, "cbc:ID");
            const auto scheme = attr_or_empty(id, "schemeID");
            const auto v = text_or_empty(id);
            // An intermediary number of any other length is not counted, so it leads to the same
            // finding as a missing one. The characters themselves are not tested.
            if (scheme == "ARACIKURUMVKN" && (v.size() == 10 || v.size() == 11)) ++vkn;
            if (scheme == "ARACIKURUMETIKET" && !v.empty()) ++label;
        });
    });
    if (vkn != 1 || label != 1) r.fail(at_path(s, "TaxRepresentativeParty"));
}
void hks_kunye(S s, R r) {
    if (s.facts.profile != "HKS") return;
    std::string_view kunye;
    // The order matters: item_has_scheme fills `kunye` before its length is read. A wrong length
    // and a missing KUNYENO give the same finding.
    if (!item_has_scheme(child(s.at, "cac:Item"), "KUNYENO", &kunye) || kunye.size() != 19)
        r.fail(at_path(s, "Item/AdditionalItemIdentification"));
}
void return_references(S s, R r) {
    // Only return types have to point at the invoices being returned; for other types a
    // BillingReference is not looked at here.
    if (!s.facts.type_in({"IADE", "TEVKIFATIADE", "YTBIADE", "YTBTEVKIFATIADE"})) return;
    std::size_t references = 0;
    bool all_ok = true;
    each(s.at, "cac:BillingReference", [&](Node billing) {
        const Node reference = child(billing, "cac:InvoiceDocumentReference");
        // A BillingReference that holds something else, such as the slip reference checked by
        // okc_slip, neither counts nor fails.
        if (!reference) return;
        ++references;
        const auto code = value(reference, {"cbc:DocumentTypeCode"});
        if ((code != "IADE" && code != "İADE") || value(reference, {"cbc:ID"}).size() != 16) all_ok = false;
    });
    // At least one reference is needed; `all_ok` alone would stay true when there is none.
    if (references == 0 || !all_ok) r.fail(at_path(s, "BillingReference/InvoiceDocumentReference"));
}
// Allowed invoice types for three profiles. All three are reported under the one rule name of the
// table row, although that name mentions only the first. Since a document has one profile, at most
// one of the tests can fail.
void profile_types(S s, R r) {
    const Facts& f = s.facts;
    if (f.profile == "ILAC_TIBBICIHAZ" &&
        !f.type_in({"SATIS", "ISTISNA", "TEVKIFAT", "TEVKIFATIADE", "IADE", "IHRACKAYITLI"}))
        r.fail(at_path(s, "InvoiceTypeCode"), "this type is not allowed with ILAC_TIBBICIHAZ",
               "ILAC_TIBBICIHAZ senaryosunda bu fatura tipi kullanılamaz.");
    if (f.profile == "YATIRIMTESVIK" && !f.type_in({"SATIS", "ISTISNA", "IADE", "TEVKIFAT", "TEVKIFATIADE"}))
        r.fail(at_path(s, "InvoiceTypeCode"), "this type is not allowed with YATIRIMTESVIK",
               "YATIRIMTESVIK senaryosunda bu fatura tipi kullanılamaz.");
    if (f.profile == "IDIS" && !f.type_in({"SATIS", "ISTISNA", "IADE", "TEVKIFAT", "TEVKIFATIADE", "IHRACKAYITLI"}))
        r.fail(at_path(s, "InvoiceTypeCode"), "this type is not allowed with IDIS",
               "IDIS senaryosunda bu fatura tipi kullanılamaz.");
}
void ytb_contract(S s, R r) {
    // `ytb` covers the YATIRIMTESVIK profile as well as e-archive invoices with a YTB type.
    if (!s.facts.ytb) return;
    std::size_t ok = 0, total = 0;
    // `total` counts contract references of any scheme and `ok` only those with a six-digit YTBNO.
    // Both must be 1, so a second reference fails even beside a correct one.
    each(s.at, "cac:ContractDocumentReference", [&](Node ref) {
        ++total;
        const Node id = child(ref, "cbc:ID");
        if (attr_or_empty(id, "schemeID") == "YTBNO" && digits(text_or_empty(id), 6)) ++ok;
    });
    if (total != 1 || ok != 1) r.fail(at_path(s, "ContractDocumentReference"));
}
void uuid(S s, R r) {
    // A missing UUID reads as empty and fails on its length.
    if (!is_uuid(value(s.at, {"cbc:UUID"}))) r.fail(at_path(s, "UUID"));
}
// The party checks are written once for a party and a path; these small functions only choose
// which parties of the document they are run on.
void invoice_schemes(S s, R r) { for_parties(s, kInvoiceParties, [&](Node p, const std::string& w) { scheme_ids(p, w, r); }); }
void invoice_lengths(S s, R r) {
    for_parties(s, kInvoiceParties, [&](Node p, const std::string& w) { vkn_tckn_lengths(p, w, r); });
}
void invoice_names(S s, R r) { for_parties(s, kInvoiceParties, [&](Node p, const std::string& w) { name_or_person(p, w, r); }); }
// Only the presence of a TCKN is tested here, its length by invoice_lengths. A missing customer
// party fails too, because has_scheme finds nothing in an empty node.
void teknoloji_destek_customer(S s, R r) {
    if (s.facts.type != "TEKNOLOJIDESTEK") return;
    const Node customer = path(s.at, {"cac:AccountingCustomerParty", "cac:Party"});
    if (!has_scheme(customer, "TCKN")) r.fail(at_path(s, "AccountingCustomerParty/Party/PartyIdentification"));
}
void tax_free_customer(S s, R r) {
    const Node customer = path(s.at, {"cac:AccountingCustomerParty", "cac:Party"});
    bool customs = false;
    // The number is compared whatever scheme it is written under.
    each(customer, "cac:PartyIdentification", [&](Node id) { customs = customs || value(id, {"cbc:ID"}) == "1460415308"; });
    const auto& p = s.facts.profile;
    // Four profiles pass in the code, OZELFATURA and KAMU beside the two that the rule's message
    // names.
    if (customs && p != "YOLCUBERABERFATURA" && p != "IHRACAT" && p != "OZELFATURA" && p != "KAMU")
        r.fail(at_path(s, "AccountingCustomerParty/Party/PartyIdentification"));
}
void export_tax_office(S s, R r) {
    if (s.facts.profile != "IHRACAT") return;
    // Asks for the name of the supplier's tax office; the steps must all exist, and blank() treats
    // a break anywhere in the path like an empty name.
    if (blank(path(s.at, {"cac:AccountingSupplierParty", "cac:Party", "cac:PartyTaxScheme", "cac:TaxScheme", "cbc:Name"})))
        r.fail(at_path(s, "AccountingSupplierParty/Party/PartyTaxScheme/TaxScheme/Name"));
}
void idis_shipment_number(S s, R r) {
    if (s.facts.profile != "IDIS") return;
    // The shipment number is one more identification of the supplier, under its own scheme.
    const std::string_view v = id_with_scheme(path(s.at, {"cac:AccountingSupplierParty", "cac:Party"}), "SEVKIYATNO");
    // "SE-" and seven digits, ten characters in all: SE-0000001 passes. The length is tested
    // first, which makes the two substr calls valid and turns away a missing number.
    if (!(v.size() == 10 && v.substr(0, 3) == "SE-" && digits(v.substr(3), 7)))
        r.fail(at_path(s, "AccountingSupplierParty/Party/PartyIdentification"));
}
Node buyer_party(Node root) { return path(root, {"cac:BuyerCustomerParty", "cac:Party"}); }
// Two profiles each require a fixed PARTYTYPE for the buyer. The comparison is exact, so a missing
// buyer, a missing identification and a different spelling all fail.
void export_buyer(S s, R r) {
    const auto& p = s.facts.profile;
    const Node buyer = buyer_party(s.at);
    const std::string_view party_type = id_with_scheme(buyer, "PARTYTYPE");
    if (p == "YOLCUBERABERFATURA" && party_type != "TAXFREE")
        r.fail(at_path(s, "BuyerCustomerParty/Party/PartyIdentification"),
               "YOLCUBERABERFATURA needs a BuyerCustomerParty ID TAXFREE (schemeID PARTYTYPE)",
               "YOLCUBERABERFATURA senaryosunda alıcının PARTYTYPE kimliği TAXFREE olmalıdır.");
    if (p == "IHRACAT" && party_type != "EXPORT")
        r.fail(at_path(s, "BuyerCustomerParty/Party/PartyIdentification"),
               "IHRACAT needs a BuyerCustomerParty ID EXPORT (schemeID PARTYTYPE)",
               "IHRACAT senaryosunda alıcının PARTYTYPE kimliği EXPORT olmalıdır.");
}
void kamu_iban(S s, R r) {
    if (s.facts.profile != "KAMU") return;
    bool found = false;
    each(s.at, "cac:PaymentMeans", [&](Node means) {
        // One payment means with a well-formed Turkish IBAN is enough; the others may hold foreign
        // or incomplete accounts.
        if (is_tr_iban_shape(value(means, {"cac:PayeeFinancialAccount", "cbc:ID"}))) found = true;
    });
    if (!found) r.fail(at_path(s, "PaymentMeans/PayeeFinancialAccount/ID"));
}
void tax_free_buyer(S s, R r) {
    const Node buyer = buyer_party(s.at);
    // Triggered by the buyer's PARTYTYPE, not by the profile. If the profile requires TAXFREE and
    // it is missing, export_buyer reports that, and no findings about the traveller's papers are
    // added.
    if (id_with_scheme(buyer, "PARTYTYPE") != "TAXFREE") return;
    if (!contains(codes::countries, value(buyer, {"cac:Person", "cbc:NationalityID"})))
        r.fail(at_path(s, "BuyerCustomerParty/Party/Person/NationalityID"), "the buyer's nationality is not in GİB's list",
               "Yolcunun uyruğu (NationalityID) GİB ülke listesinde olmalıdır.");
    // Independent of the nationality, so both findings can appear for the same buyer.
    if (blank(path(buyer, {"cac:Person", "cac:IdentityDocumentReference", "cbc:ID"})))
        r.fail(at_path(s, "BuyerCustomerParty/Party/Person/IdentityDocumentReference/ID"), "the passport number is missing",
               "Yolcunun pasaport numarası yazılmalıdır.");
}
void export_buyer_title(S s, R r) {
    if (s.facts.profile != "IHRACAT") return;
    // The buyer's legal name is read from PartyLegalEntity; a PartyName does not replace it.
    if (blank(path(buyer_party(s.at), {"cac:PartyLegalEntity", "cbc:RegistrationName"})))
        r.fail(at_path(s, "BuyerCustomerParty/Party/PartyLegalEntity/RegistrationName"));
}
void signature_party(S s, R r) {
    // Every cac:Signature is judged, although signature_count allows one at most, so two bad ones
    // give two findings here.
    each(s.at, "cac:Signature", [&](Node sig) {
        const Node id = child(sig, "cbc:ID");
        const auto v = text_or_empty(id);
        // Either length passes under the common scheme VKN_TCKN, because that scheme does not tell
        // which of the two numbers is meant.
        if (attr_or_empty(id, "schemeID") != "VKN_TCKN" || (v.size() != 10 && v.size() != 11)) r.fail(at_path(s, "Signature/ID"));
    });
}
void signatory_party(S s, R r) {
    each(s.at, "cac:Signature", [&](Node sig) {
        const Node party = child(sig, "cac:SignatoryParty");
        // A signature without a SignatoryParty passes; one that is there must name itself by a VKN
        // or a TCKN.
        if (party && !has_scheme(party, "VKN") && !has_scheme(party, "TCKN"))
            r.fail(at_path(s, "Signature/SignatoryParty/PartyIdentification"));
    });
}
// An invoice must also have exactly one Reference with an empty URI; a response is spared that
// part.
void xades_invoice(S s, R r) { xades_checks(s, r, true); }
void xades_response(S s, R r) { xades_checks(s, r, false); }
void signature_method(S s, R r) {
    if (!s.facts.ubl21) return;
    // A missing signature, SignedInfo or method ends in an empty algorithm name, which differs
    // from the one refused below, so such documents pass this rule.
    const Node method = ds(ds(xml_signature(s.at), "SignedInfo"), "SignatureMethod");
    if (attr_or_empty(method, "Algorithm") == "http://www.w3.org/2000/09/xmldsig#rsa-sha1")
        r.fail(at_path(s, "UBLExtensions/…/Signature/SignedInfo/SignatureMethod"));
}
void x509(S s, R r) {
    const Node data = ds(ds(xml_signature(s.at), "KeyInfo"), "X509Data");
    // Missing X509Data is already part of what xades_checks reports, so it gets no second finding
    // here.
    if (!data) return;
    if (!ds(data, "X509Certificate"))
        r.fail(at_path(s, "UBLExtensions/…/Signature/KeyInfo/X509Data"), "X509Data has no X509Certificate",
               "İmzanın X509Data öğesinde sertifika (X509Certificate) yok.");
    const Node subject = ds(data, "X509SubjectName");
    // The subject name is optional, but an element that is there must not be blank.
    if (subject && blank(subject))
        r.fail(at_path(s, "UBLExtensions/…/Signature/KeyInfo/X509Data/X509SubjectName"), "X509SubjectName is empty",
               "İmzanın X509SubjectName öğesi boş.");
}
void transform_count(S s, R r) {
    // Each Reference is counted by itself: two references with one Transform each pass, one
    // reference with two fails.
    for (Node ref = ds(ds(xml_signature(s.at), "SignedInfo"), "Reference"); ref; ref = next(ref)) {
        std::size_t n = 0;
        for (Node t = ds(ds(ref, "Transforms"), "Transform"); t; t = next(t)) ++n;
        if (n > 1) r.fail(at_path(s, "UBLExtensions/…/Signature/SignedInfo/Reference/Transforms"));
    }
}

// Taxes.
std::string_view tax_code(Node subtotal) { return value(subtotal, {"cac:TaxCategory", "cac:TaxScheme", "cbc:TaxTypeCode"}); }

// Serves the document's totals and a line's totals alike; `where` carries the difference. A
// subtotal without a TaxTypeCode passes, since only codes that are written are compared with the
// list.
void tax_types_in(Node holder, const std::string& where, R r) {
    each(holder, "cac:TaxTotal", [&](Node total) {
        each(total, "cac:TaxSubtotal", [&](Node sub) {
            const Node code = path(sub, {"cac:TaxCategory", "cac:TaxScheme", "cbc:TaxTypeCode"});
            if (code && !contains(codes::tax_types, text_or_empty(code)))
                r.fail(where + "/TaxTotal/TaxSubtotal/TaxCategory/TaxScheme/TaxTypeCode", "the tax type code is not in GİB's list",
                       "Vergi kodu GİB listesinde yok: " + std::string(text_or_empty(code)));
        });
    });
}
void tax_types_at(S s, R r) { tax_types_in(s.at, s.path, r); }
void exemption_reason(S s, R r) {
    // For these types a zero VAT amount needs no explanation by this rule.
    if (s.facts.type_in({"IADE", "YTBIADE", "IHRACKAYITLI", "OZELMATRAH", "SGK", "KONAKLAMAVERGISI"})) return;
    each(s.at, "cac:TaxTotal", [&](Node total) {
        each(total, "cac:TaxSubtotal", [&](Node sub) {
            // 0015 is the code this file treats as VAT throughout; zero amounts of other taxes are
            // not asked for a reason.
            if (tax_code(sub) != "0015") return;
            // Only a zero that is written counts; a missing or unreadable amount does not ask for
            // a reason.
            const auto amount = is_zero_figure(value(sub, {"cbc:TaxAmount"}));
            if (amount && blank(path(sub, {"cac:TaxCategory", "cbc:TaxExemptionReason"})))
                r.fail(at_path(s, "TaxTotal/TaxSubtotal/TaxCategory/TaxExemptionReason"));
        });
    });
}
void exemption_codes(S s, R r) {
    const Facts& f = s.facts;
    each(s.at, "cac:TaxTotal", [&](Node total) {
        each(total, "cac:TaxSubtotal", [&](Node sub) {
            const Node category = child(sub, "cac:TaxCategory");
            const Node reason = child(category, "cbc:TaxExemptionReason");
            // Everything below concerns subtotals that state a reason. A subtotal with a code but
            // no reason element is left alone here.
            if (!reason) return;
            const std::string where = at_path(s, "TaxTotal/TaxSubtotal/TaxCategory/TaxExemptionReasonCode");
            const std::string_view code = value(category, {"cbc:TaxExemptionReasonCode"});
            // A blank reason, a missing code and an unlisted code share one finding, whose text
            // names the code when there is one.
            if (blank(reason) || code.empty() || !contains(codes::tax_exemption_reason_codes, code)) {
                r.fail(where, "the exemption needs a reason and a code from GİB's list",
                       "İstisna/muafiyet için açıklama ve GİB listesinden bir kod yazılmalıdır" +
                           std::string(code.empty() ? "." : ": " + std::string(code)));
                // The tests below sort the code by list, which makes sense only for a code that
                // GİB's main list knows.
                return;
            }
            // Code 555 is left out of this test because demirbas has its own conditions on profile
            // and type for it.
            if (code != "555" && contains(codes::istisna_exemption_reason_codes, code) &&
                !f.type_in({"ISTISNA", "IADE", "IHRACKAYITLI", "SGK", "YTBISTISNA", "YTBIADE"}))
                r.fail(where, "this exemption code is allowed only with ISTISNA, IADE, IHRACKAYITLI, SGK, YTBISTISNA, YTBIADE",
                       "İstisna kodu " + std::string(code) + " yalnız ISTISNA, IADE, IHRACKAYITLI, SGK, YTBISTISNA, YTBIADE "
                       "tiplerinde kullanılabilir.");
            // Not an else branch: the three lists are tested one after another, each with its own
            // set of allowed types.
            if (contains(codes::ozel_matrah_exemption_reason_codes, code) && !f.type_in({"OZELMATRAH", "IADE", "SGK"}))
                r.fail(where, "special-base codes are allowed only with OZELMATRAH, IADE, SGK",
                       "Özel matrah kodu " + std::string(code) + " yalnız OZELMATRAH, IADE, SGK tiplerinde kullanılabilir.");
            if (contains(codes::ihrac_exemption_reason_codes, code) && !f.type_in({"IHRACKAYITLI", "IADE", "SGK"}))
                r.fail(where, "export-registered codes are allowed only with IHRACKAYITLI, IADE, SGK",
                       "İhraç kayıtlı kodu " + std::string(code) + " yalnız IHRACKAYITLI, IADE, SGK tiplerinde kullanılabilir.");
        });
    });
}
void ihrac_kayitli_lines(S s, R r) {  // line side of TaxExemptionReasonCodeCheck with 702
    // The type and the exemption code are facts of the document, while the search below is
    // confined to one line. Both must hold before a line is asked for anything.
    if (s.facts.type != "IHRACKAYITLI" || !s.facts.has_exemption("702")) return;
    // The two flags are independent, so the customs number and the buyer's code may come from
    // different deliveries of the same line.
    bool gtip = false, buyer_code = false;
    each(s.at, "cac:Delivery", [&](Node delivery) {
        const Node shipment = child(delivery, "cac:Shipment");
        // Only the length of the customs number is tested; spaces or dots inside it would make it
        // too long.
        each(shipment, "cac:GoodsItem", [&](Node goods) { gtip = gtip || value(goods, {"cbc:RequiredCustomsID"}).size() == 12; });
        each(shipment, "cac:TransportHandlingUnit", [&](Node unit) {
            each(unit, "cac:CustomsDeclaration", [&](Node declaration) {
                const Node party = child(declaration, "cac:IssuerParty");
                if (id_with_scheme(party, "ALICIDIBSATIRKOD").size() == 11) buyer_code = true;
            });
        });
    });
    // These texts replace the ones in the table, whose row for this rule holds no full sentence.
    if (!gtip || !buyer_code)
        r.fail(at_path(s, "Delivery/Shipment"), "IHRACKAYITLI with 702 needs a 12-character GTİP and an 11-character ALICIDIBSATIRKOD on every line",
               "702 kodlu ihraç kayıtlı faturada her satırda 12 haneli GTİP ve 11 haneli ALICIDIBSATIRKOD bulunmalıdır.");
}
void ytb_vat(S s, R r) {
    const Facts& f = s.facts;
    // Return invoices are left out here; ytb_line has its own VAT condition for their lines.
    if (!f.ytb || f.type_in({"IADE", "TEVKIFATIADE", "YTBIADE", "YTBTEVKIFATIADE"})) return;
    std::size_t vat = 0;
    bool all_positive = true;
    each(s.at, "cac:TaxTotal", [&](Node total) {
        each(total, "cac:TaxSubtotal", [&](Node sub) {
            if (tax_code(sub) != "0015") return;
            ++vat;
            // Amount and percent must both be above zero in each VAT subtotal, and a missing
            // figure counts as not positive.
            if (not_positive(value(sub, {"cbc:TaxAmount"})) || not_positive(value(sub, {"cbc:Percent"})))
                all_positive = false;
        });
    });
    // Without this count an invoice that has no VAT subtotal at all would pass, since nothing
    // would have cleared `all_positive`.
    if (vat == 0 || !all_positive) r.fail(at_path(s, "TaxTotal/TaxSubtotal"));
}
// True as soon as one VAT subtotal under `holder` has a written zero as its amount or its percent.
// Missing figures are not zero, and a holder without VAT gives false.
bool vat_zero_somewhere(Node holder) {
    bool zero = false;
    each(holder, "cac:TaxTotal", [&](Node total) {
        each(total, "cac:TaxSubtotal", [&](Node sub) {
            if (tax_code(sub) != "0015") return;
            if (is_zero_figure(value(sub, {"cbc:TaxAmount"})) || is_zero_figure(value(sub, {"cbc:Percent"}))) zero = true;
        });
    });
    return zero;
}
void demirbas(S s, R r) {
    const Facts& f = s.facts;
    // The exemption codes are collected once for the document in Facts, so this and demirbas_line
    // depend on the same answer.
    if (!f.has_exemption("555")) return;
    const bool profile_ok = f.profile == "TEMELFATURA" || f.profile == "TICARIFATURA" || f.profile == "EARSIVFATURA";
    // Three reasons share one finding: a profile other than the three above, one of the two types,
    // or an e-archive invoice with a YTB type.
    if (!profile_ok || f.type_in({"ISTISNA", "IHRACKAYITLI"}) || f.earsiv_ytb)
        r.fail(at_path(s, "TaxTotal/TaxSubtotal/TaxCategory/TaxExemptionReasonCode"), "code 555 cannot be used here",
               "'555' vergi muafiyet kodu bu senaryo ve tipte kullanılamaz.");
    // Separate from the test above, so an invoice can be told both that 555 is out of place and
    // that its VAT is zero.
    if (vat_zero_somewhere(s.at))
        r.fail(at_path(s, "TaxTotal/TaxSubtotal"), "with code 555 no VAT may be 0", "555 kodlu faturada KDV 0 geçilemez.");
}
// Repeats the zero test within one line. The document's code switches it on, since the line itself
// need not carry the code.
void demirbas_line(S s, R r) {
    if (s.facts.has_exemption("555") && vat_zero_somewhere(s.at))
        r.fail(at_path(s, "TaxTotal/TaxSubtotal"), "with code 555 no VAT may be 0", "555 kodlu faturada KDV 0 geçilemez.");
}
// Checks code and percent of each withholding subtotal. The branches form a chain from missing to
// unlisted to mismatched, so a subtotal gets at most one finding.
void withholding_in(Node holder, const std::string& where, R r) {
    each(holder, "cac:WithholdingTaxTotal", [&](Node total) {
        each(total, "cac:TaxSubtotal", [&](Node sub) {
            const std::string_view code = tax_code(sub);
            const std::string_view percent = value(sub, {"cbc:Percent"});
            const std::string p = where + "/WithholdingTaxTotal/TaxSubtotal";
            if (code.empty() || percent.empty()) {
                r.fail(p, "a withholding needs its code and percent", "Tevkifatın kodu ve oranı yazılmalıdır.");
            } else if (!contains(codes::withholding_tax_types, code)) {
                r.fail(p, "the withholding code is not in GİB's list",
                       "Tevkifat kodu GİB listesinde yok: " + std::string(code));
            } else if (!contains(codes::withholding_tax_types_with_percent, std::string(code) + std::string(percent))) {
                // The list is searched for code and percent joined as text, so the spelling of the
                // percent counts: "40" and "40.00" build different keys, although the figures are
                // equal.
                r.fail(p, "the withholding percent is not allowed for its code (GİB compares them as written)",
                       "Tevkifat oranı koduna uymuyor (GİB oranı yazıldığı gibi karşılaştırır): " + std::string(code) + " / %" +
                           std::string(percent));
            }
        });
    });
}
void withholding_at(S s, R r) { withholding_in(s.at, s.path, r); }
void decimals(S s, R r) {
    const Node totals = child(s.at, "cac:LegalMonetaryTotal");
    // Five of the totals are tested as text, so a minus sign, a third decimal or a comma as the
    // decimal mark fails. Totals that are missing pass.
    for (const Step step : std::initializer_list<Step>{"cbc:LineExtensionAmount", "cbc:TaxExclusiveAmount",
                                                       "cbc:TaxInclusiveAmount", "cbc:AllowanceTotalAmount",
                                                       "cbc:PayableAmount"}) {
        const Node n = child(totals, step);
        if (n && !is_two_decimal_amount(text_or_empty(n)))
            r.fail(at_path(s, "LegalMonetaryTotal/" + std::string(step.local_name())));
    }
    // The same format for the tax amount of each TaxTotal; the subtotals below it are not read.
    each(s.at, "cac:TaxTotal", [&](Node total) {
        const Node n = child(total, "cbc:TaxAmount");
        if (n && !is_two_decimal_amount(text_or_empty(n))) r.fail(at_path(s, "TaxTotal/TaxAmount"));
    });
}
void payment_means(S s, R r) {
    // The list of payment means is applied only to documents that count as UBL 2.1.
    if (!s.facts.ubl21) return;
    each(s.at, "cac:PaymentMeans", [&](Node means) {
        const Node code = child(means, "cbc:PaymentMeansCode");
        if (code && !contains(codes::payment_means, text_or_empty(code))) r.fail(at_path(s, "PaymentMeans/PaymentMeansCode"));
    });
}
// A billing reference may point at a cash register slip. It is recognised by its type code and its
// type name together and must then be complete.
void okc_slip(S s, R r) {
    each(s.at, "cac:BillingReference", [&](Node billing) {
        const Node ref = child(billing, "cac:AdditionalDocumentReference");
        if (!ref) return;
        // Exact spellings on both sides; each flag says whether its half of the pair marks a slip.
        const bool code = value(ref, {"cbc:DocumentTypeCode"}) == "OKCBF";
        const bool type = value(ref, {"cbc:DocumentType"}) == "OKCBilgiFisi";
        // One half of the pair without the other is a contradiction and fails at once, without
        // looking at the rest.
        if (code != type) {
            r.fail(at_path(s, "BillingReference/AdditionalDocumentReference"));
            return;
        }
        // Neither half is present, so this is some other document and the slip's fields are not
        // asked for.
        if (!code) return;
        const auto issue = value(ref, {"cbc:IssueDate"});
        // The validity period has to start on the issue date, compared as text. The issue date is
        // tested for being empty first, because two missing dates would otherwise count as equal.
        if (blank(child(ref, "cbc:ID")) || issue.empty() || blank(path(ref, {"cac:Attachment", "cac:ExternalReference", "cbc:URI"})) ||
            value(ref, {"cac:ValidityPeriod", "cbc:StartDate"}) != issue || blank(path(ref, {"cac:IssuerParty", "cbc:EndpointID"})) ||
            !contains(codes::document_descriptions, value(ref, {"cbc:DocumentDescription"})))
            r.fail(at_path(s, "BillingReference/AdditionalDocumentReference"));
    });
}

// An invoice's lines.
void line_unit(S s, R r) {
    // The unit is an attribute of the quantity, so a line without InvoicedQuantity fails as well.
    // Whether the unit is a listed one is tested by GeneralRules::visit.
    const Node q = child(s.at, "cbc:InvoicedQuantity");
    if (!attr(q, "unitCode")) r.fail(at_path(s, "InvoicedQuantity/@unitCode"));
}
void export_line_amounts(S s, R r) {
    if (s.facts.profile != "IHRACAT") return;
    // Price and line amount are both required; the path names the price even when the amount is
    // the one that is missing.
    if (blank(path(s.at, {"cac:Price", "cbc:PriceAmount"})) || blank(child(s.at, "cbc:LineExtensionAmount")))
        r.fail(at_path(s, "Price/PriceAmount"));
}
void export_line_delivery(S s, R r) {
    // Export lines need four things: delivery terms, an address, a transport mode and a customs
    // number. The first three may be given once for the document, the last must stand on the line.
    if (s.facts.profile != "IHRACAT") return;
    const Node root = root_of(s);
    // Runs a test on the deliveries of the line and then on those of the document. Each call
    // searches anew, so the terms may come from the line and the address from the document.
    const auto any_delivery = [&](auto&& pred) {
        bool found = false;
        for (Node holder : {s.at, root}) each(holder, "cac:Delivery", [&](Node d) { found = found || pred(d); });
        return found;
    };
    const bool terms = any_delivery([](Node d) {
        bool f = false;
        // The scheme alone is asked for; whether the code is a listed one is left to
        // delivery_codes.
        each(d, "cac:DeliveryTerms", [&](Node t) { f = f || attr_or_empty(child(t, "cbc:ID"), "schemeID") == "INCOTERMS"; });
        return f;
    });
    const bool address = any_delivery([](Node d) { return static_cast<bool>(child(d, "cac:DeliveryAddress")); });
    const bool mode = any_delivery([](Node d) {
        bool f = false;
        each(child(d, "cac:Shipment"), "cac:ShipmentStage", [&](Node st) { f = f || !blank(child(st, "cbc:TransportModeCode")); });
        return f;
    });
    // Searched only below the line, since the goods differ from line to line.
    bool gtip = false;
    each(s.at, "cac:Delivery", [&](Node d) {
        each(child(d, "cac:Shipment"), "cac:GoodsItem", [&](Node g) { gtip = gtip || !blank(child(g, "cbc:RequiredCustomsID")); });
    });
    if (!terms || !address || !mode || !gtip) r.fail(at_path(s, "Delivery"));
}
void export_line_quantity(S s, R r) {
    // Asks for the figure itself; the unit is line_unit's concern.
    if (s.facts.profile == "IHRACAT" && blank(child(s.at, "cbc:InvoicedQuantity"))) r.fail(at_path(s, "InvoicedQuantity"));
}
void medicine_line(S s, R r) {
    if (s.facts.profile != "ILAC_TIBBICIHAZ") return;
    const Node item = child(s.at, "cac:Item");
    // Any one of the three schemes will do, and the identification's text is not examined.
    if (!item_has_scheme(item, "ILAC") && !item_has_scheme(item, "TIBBICIHAZ") && !item_has_scheme(item, "DIGER"))
        r.fail(at_path(s, "Item/AdditionalItemIdentification"));
}
void technology_line(S s, R r) {
    if (s.facts.type != "TEKNOLOJIDESTEK") return;
    const Node item = child(s.at, "cac:Item");
    // The same pattern with two schemes, switched on by the invoice type and not by the profile.
    if (!item_has_scheme(item, "TELEFON") && !item_has_scheme(item, "TABLET_PC")) r.fail(at_path(s, "Item/AdditionalItemIdentification"));
}
void ihrac_kayitli_schemes(S s, R r) {
    // Same condition as in ihrac_kayitli_lines. That rule asks whether the buyer's code is there,
    // this one whether any other scheme has been used beside it.
    if (s.facts.type != "IHRACKAYITLI" || !s.facts.has_exemption("702")) return;
    each(s.at, "cac:Delivery", [&](Node delivery) {
        each(child(delivery, "cac:Shipment"), "cac:TransportHandlingUnit", [&](Node unit) {
            each(unit, "cac:CustomsDeclaration", [&](Node declaration) {
                each(child(declaration, "cac:IssuerParty"), "cac:PartyIdentification", [&](Node identification) {
                    // Each unlisted scheme gives a finding of its own; a missing schemeID is
                    // looked up as an empty text.
                    if (!contains(codes::ihrac_kayitli_party_schemes, attr_or_empty(child(identification, "cbc:ID"), "schemeID")))
                        r.fail(at_path(s, "Delivery/…/CustomsDeclaration/IssuerParty/PartyIdentification/ID/@schemeID"));
                });
            });
        });
    });
}
// The expense type of an investment-incentive line, which ytb_line expects to be "01" to "04".
// Empty if any step on the way is missing.
std::string_view ytb_code(Node line) {
    return value(line, {"cac:Item", "cac:CommodityClassification", "cbc:ItemClassificationCode"});
}
// True if at least one VAT subtotal of the line satisfies `pred`. Two calls with different tests
// may be satisfied by different subtotals.
bool line_vat(Node line, auto&& pred) {
    bool found = false;
    each(line, "cac:TaxTotal", [&](Node total) {
        each(total, "cac:TaxSubtotal", [&](Node sub) { found = found || (tax_code(sub) == "0015" && pred(sub)); });
    });
    return found;
}
// Checks an investment-incentive line in stages: the expense type, the conditions of exempt
// invoices, the machine's data, and the VAT. The first two findings end the check, the later
// stages can add up.
void ytb_line(S s, R r) {
    const Facts& f = s.facts;
    if (!f.ytb) return;
    const std::string_view code = ytb_code(s.at);
    const std::string where = at_path(s, "Item/CommodityClassification/ItemClassificationCode");
    if (code.empty()) {
        r.fail(where, "an investment-incentive line needs its expense type (ItemClassificationCode)",
               "Yatırım teşvik satırında harcama tipi (ItemClassificationCode) yazılmalıdır.");
        // Everything further down depends on the expense type, so a missing or unknown one stops
        // here.
        return;
    }
    // Compared as text: "1" without the leading zero is refused.
    if (code != "01" && code != "02" && code != "03" && code != "04") {
        r.fail(where, "the expense type must be 01, 02, 03 or 04", "Harcama tipi 01, 02, 03 ya da 04 olmalıdır.");
        return;
    }
    // An exempt invoice is written in two ways: the profile with type ISTISNA, or the single type
    // YTBISTISNA.
    const bool istisna = (f.profile == "YATIRIMTESVIK" && f.type == "ISTISNA") || f.type == "YTBISTISNA";
    if (istisna) {
        if (code != "01" && code != "02")
            r.fail(where, "an exempt investment-incentive invoice allows only expense types 01 and 02",
                   "İstisna yatırım teşvik faturasında yalnız 01 ve 02 harcama tipleri kullanılabilir.");
        // -1 must be written exactly so, because the value is compared as text.
        if (!line_vat(s.at, [](Node sub) { return value(sub, {"cbc:CalculationSequenceNumeric"}) == "-1"; }))
            r.fail(at_path(s, "TaxTotal/TaxSubtotal/CalculationSequenceNumeric"),
                   "an exempt investment-incentive line needs a VAT subtotal with CalculationSequenceNumeric -1",
                   "İstisna yatırım teşvik satırında CalculationSequenceNumeric değeri -1 olan bir KDV alt toplamı bulunmalıdır.");
        // Type 01 goes with code 308 and 02 with 339. For 03 and 04 `wanted` stays empty and the
        // next test is skipped, since the finding above already says that these types are not
        // allowed.
        const std::string_view wanted = code == "01" ? "308" : code == "02" ? "339" : "";
        if (!wanted.empty() && !line_vat(s.at, [&](Node sub) {
                return value(sub, {"cac:TaxCategory", "cbc:TaxExemptionReasonCode"}) == wanted;
            }))
            r.fail(at_path(s, "TaxTotal/TaxSubtotal/TaxCategory/TaxExemptionReasonCode"),
                   "expense type " + std::string(code) + " needs exemption code " + std::string(wanted),
                   std::string(code) + " harcama tipinde KDV istisna kodu " + std::string(wanted) + " olmalıdır.");
    }
    // Applies to machinery lines of every invoice type, exempt and return invoices included.
    if (code == "01") {
        const Node item = child(s.at, "cac:Item");
        // ModelName belongs to the item, while the two numbers are read from its ItemInstance. One
        // finding covers whichever is missing.
        if (blank(child(item, "cbc:ModelName")) || blank(path(item, {"cac:ItemInstance", "cbc:ProductTraceID"})) ||
            blank(path(item, {"cac:ItemInstance", "cbc:SerialID"})))
            r.fail(at_path(s, "Item"), "a machinery line needs ModelName, ProductTraceID and SerialID",
                   "Makine-teçhizat (01) satırında model adı, ürün takip numarası ve seri numarası yazılmalıdır.");
    }
    const bool return_type = f.type_in({"IADE", "TEVKIFATIADE", "YTBIADE", "YTBTEVKIFATIADE"});
    // Amount and percent have to be positive in the same subtotal.
    const auto positive = [](Node sub) {
        return !not_positive(value(sub, {"cbc:TaxAmount"})) && !not_positive(value(sub, {"cbc:Percent"}));
    };
    // Ordinary lines need VAT above zero. Exempt lines were handled above and return lines follow
    // below.
    if (!return_type && !istisna && !line_vat(s.at, positive))
        r.fail(at_path(s, "TaxTotal/TaxSubtotal"), "an investment-incentive line needs VAT above zero",
               "Yatırım teşvik satırında KDV oranı ve tutarı sıfırdan büyük olmalıdır.");
    // On return invoices only types 03 and 04 are held to this, and only the amount counts, not
    // the percent.
    if (return_type && (code == "03" || code == "04") &&
        !line_vat(s.at, [](Node sub) { return !not_positive(value(sub, {"cbc:TaxAmount"})); }))
        r.fail(at_path(s, "TaxTotal/TaxSubtotal"), "a return line of expense type 03/04 needs VAT above zero",
               "03/04 harcama tipli iade satırında KDV tutarı sıfırdan büyük olmalıdır.");
}
void idis_label(S s, R r) {
    // One function for invoices and despatch advices, which use different profile names; each kind
    // has its own row in the table.
    if (s.facts.profile != "IDIS" && s.facts.profile != "IDISIRSALIYE") return;
    std::string_view label;
    const bool found = item_has_scheme(child(s.at, "cac:Item"), "ETIKETNO", &label);
    // "AB1234567" passes: two letters and seven digits. If the item has several ETIKETNO
    // identifications, the last one is tested.
    if (!found || !letters_then_digits(label, 2, 7)) r.fail(at_path(s, "Item/AdditionalItemIdentification"));
}

// Despatch advices.
void despatch_type(S s, R r) {
    // An unlisted type ends the rule, because the demand below belongs to one known type.
    if (!contains(codes::despatch_type_codes, s.facts.type)) {
        r.fail(at_path(s, "DespatchAdviceTypeCode"));
        return;
    }
    if (s.facts.type == "MATBUDAN") {
        bool ok = false;
        each(s.at, "cac:AdditionalDocumentReference", [&](Node ref) {
            // Number and date must come from the same reference; one reference with only a number
            // and another with only a date do not add up.
            ok = ok || (!blank(child(ref, "cbc:ID")) && !blank(child(ref, "cbc:IssueDate")));
        });
        if (!ok)
            r.fail(at_path(s, "AdditionalDocumentReference"), "MATBUDAN needs the paper waybill's number and date",
                   "MATBUDAN irsaliyede matbu irsaliyenin numarası ve tarihi (AdditionalDocumentReference) yazılmalıdır.");
    }
}
void despatch_profile(S s, R r) {
    if (!contains(codes::profile_ids_despatch, s.facts.profile)) r.fail(at_path(s, "ProfileID"));
}
// Gives the element that holds the actual despatch date and time, or an empty node, which the two
// rules below then report as a missing value.
Node despatch_of(Node root) { return path(root, {"cac:Shipment", "cac:Delivery", "cac:Despatch"}); }
void despatch_date(S s, R r) {
    // is_date tests that the day exists and accepts a zone suffix. Whether the day lies in the
    // past or the future is not asked.
    if (!is_date(value(despatch_of(s.at), {"cbc:ActualDespatchDate"})))
        r.fail(at_path(s, "Shipment/Delivery/Despatch/ActualDespatchDate"));
}
void despatch_time(S s, R r) {
    // Only asks for a value; the form of the time is not tested.
    if (blank(child(despatch_of(s.at), "cbc:ActualDespatchTime"))) r.fail(at_path(s, "Shipment/Delivery/Despatch/ActualDespatchTime"));
}
// The first two of the five digits are the province, 01 to 81: 34710 passes, 00100 and 82000 do
// not. The digit test comes first, so the arithmetic sees digits only.
bool postal_zone_ok(std::string_view z) {
    if (!digits(z, 5)) return false;
    const int province = (z[0] - '0') * 10 + (z[1] - '0');
    return province >= 1 && province <= 81;
}
void despatch_address(S s, R r) {
    const Node address = path(s.at, {"cac:Shipment", "cac:Delivery", "cac:DeliveryAddress"});
    // District, city and country are tested before the postal code, and the second test is an else
    // branch, so an incomplete address gets one finding and not two.
    if (!address || blank(child(address, "cbc:CitySubdivisionName")) || blank(child(address, "cbc:CityName")) ||
        blank(path(address, {"cac:Country", "cbc:Name"})))
        r.fail(at_path(s, "Shipment/Delivery/DeliveryAddress"));
    else if (!postal_zone_ok(value(address, {"cbc:PostalZone"})))
        r.fail(at_path(s, "Shipment/Delivery/DeliveryAddress/PostalZone"), "the postal code must be 01000–81999",
               "Hatalı Posta Kodu: teslimat adresinin posta kodu 01000–81999 arasında olmalıdır.");
}
void despatch_carrier(S s, R r) {
    const Node shipment = child(s.at, "cac:Shipment");
    // Either a carrier or a driver is enough; a CarrierParty element counts by its presence,
    // whatever it holds.
    bool any = static_cast<bool>(path(shipment, {"cac:Delivery", "cac:CarrierParty"}));
    bool drivers_ok = true;
    each(shipment, "cac:ShipmentStage", [&](Node stage) {
        each(stage, "cac:DriverPerson", [&](Node driver) {
            // A driver with missing data still counts as a driver; the gaps are reported by the
            // second test alone.
            any = true;
            if (blank(child(driver, "cbc:FirstName")) || blank(child(driver, "cbc:FamilyName")) ||
                blank(child(driver, "cbc:NationalityID")))
                drivers_ok = false;
        });
    });
    if (!any) r.fail(at_path(s, "Shipment"));
    // One finding for all incomplete drivers. With no driver at all the flag is still true, so a
    // document with only a carrier passes.
    if (!drivers_ok)
        r.fail(at_path(s, "Shipment/ShipmentStage/DriverPerson"), "each driver needs FirstName, FamilyName and NationalityID",
               "Her sürücünün adı, soyadı ve TCKN'si (NationalityID) yazılmalıdır.");
}
void despatch_hks(S s, R r) {
    if (s.facts.profile != "HKSIRSALIYE") return;
    std::string_view kunye;
    // The despatch counterpart of hks_kunye, with the same 19 characters, switched on by its own
    // profile.
    if (!item_has_scheme(child(s.at, "cac:Item"), "KUNYENO", &kunye) || kunye.size() != 19) r.fail(at_path(s, "Item/AdditionalItemIdentification"));
}
void delivered_quantity(S s, R r) {
    const Node q = child(s.at, "cbc:DeliveredQuantity");
    // Quantity and unit share a finding. Unlike line_unit this also refuses a quantity that has a
    // unit but no figure.
    if (blank(q) || !attr(q, "unitCode")) r.fail(at_path(s, "DeliveredQuantity"));
}
void item_name(S s, R r) {
    if (blank(path(s.at, {"cac:Item", "cbc:Name"}))) r.fail(at_path(s, "Item/Name"));
}
void line_id(S s, R r) {
    // Refuses an empty or missing number as well as letters, signs and points, since all_digits
    // needs at least one digit and nothing else.
    if (!all_digits(value(s.at, {"cbc:ID"}))) r.fail(at_path(s, "ID"));
}
// The buyer is added for the length check only; the scheme and name rules use the shorter list of
// two parties.
constexpr PartyAt kDespatchAllParties[] = {{"cac:DespatchSupplierParty", "cac:Party", "DespatchSupplierParty/Party"},
                                           {"cac:DeliveryCustomerParty", "cac:Party", "DeliveryCustomerParty/Party"},
                                           {"cac:BuyerCustomerParty", "cac:Party", "BuyerCustomerParty/Party"}};
void despatch_lengths(S s, R r) {
    for_parties(s, kDespatchAllParties, [&](Node p, const std::string& w) { vkn_tckn_lengths(p, w, r); });
    // The table applies this rule to receipt advices too, but the carrier is looked up only for a
    // despatch advice.
    if (s.facts.kind == DocumentType::DespatchAdvice) {
        // The carrier lies three steps deep, which a PartyAt entry cannot express, so it is
        // handled apart from for_parties.
        const Node carrier = path(s.at, {"cac:Shipment", "cac:Delivery", "cac:CarrierParty"});
        if (carrier) vkn_tckn_lengths(carrier, s.path + "/Shipment/Delivery/CarrierParty", r);
    }
}
void despatch_schemes(S s, R r) {
    for_parties(s, kDespatchParties, [&](Node p, const std::string& w) { scheme_ids(p, w, r); });
    // The same extra step as in despatch_lengths: the carrier's identification schemes count only
    // on a despatch advice.
    if (s.facts.kind == DocumentType::DespatchAdvice) {
        const Node carrier = path(s.at, {"cac:Shipment", "cac:Delivery", "cac:CarrierParty"});
        if (carrier) scheme_ids(carrier, s.path + "/Shipment/Delivery/CarrierParty", r);
    }
}
void despatch_names(S s, R r) { for_parties(s, kDespatchParties, [&](Node p, const std::string& w) { name_or_person(p, w, r); }); }
void license_plates(S s, R r) {
    each(child(s.at, "cac:Shipment"), "cac:ShipmentStage", [&](Node stage) {
        const Node plate = path(stage, {"cac:TransportMeans", "cac:RoadTransport", "cbc:LicensePlateID"});
        // A stage without a plate passes. A plate without schemeID is looked up as an empty text.
        if (plate && !contains(codes::license_plate_schemes, attr_or_empty(plate, "schemeID")))
            r.fail(at_path(s, "Shipment/ShipmentStage/TransportMeans/RoadTransport/LicensePlateID/@schemeID"));
    });
}
void despatch_idis(S s, R r) {
    if (s.facts.profile != "IDISIRSALIYE") return;
    const std::string_view v = id_with_scheme(path(s.at, {"cac:DespatchSupplierParty", "cac:Party"}), "SEVKIYATNO");
    // The same form as on IDIS invoices, "SE-" and seven digits, here read from the despatch
    // supplier.
    if (!(v.size() == 10 && v.substr(0, 3) == "SE-" && digits(v.substr(3), 7)))
        r.fail(at_path(s, "DespatchSupplierParty/Party/PartyIdentification"));
}

// Receipt advices.
void receipt_type(S s, R r) {
    if (!contains(codes::receipt_advice_type_codes, s.facts.type)) r.fail(at_path(s, "ReceiptAdviceTypeCode"));
}
void receipt_id(S s, R r) {
    // Only the length is tested, unlike document_number, which also asks for the letters, the year
    // and the counter.
    if (value(s.at, {"cbc:ID"}).size() != 16) r.fail(at_path(s, "ID"));
}

// Application responses.
void response_profile(S s, R r) {
    std::string_view code;
    // Runs at most once, because the step clears `resp`: the code is that of the first Response in
    // the first DocumentResponse.
    for (Node resp = path(s.at, {"cac:DocumentResponse", "cac:Response"}); resp; resp = {}) code = value(resp, {"cbc:ResponseCode"});
    const auto& p = s.facts.profile;
    // The two tests exclude each other, since a response has one code here. A code outside both
    // groups places no demand on the profile.
    if (code == "S_APR" && p != "UBL-TR-PROFILE-1")
        r.fail(at_path(s, "ProfileID"), "a system response (S_APR) needs ProfileID UBL-TR-PROFILE-1",
               "Sistem yanıtının (S_APR) senaryosu UBL-TR-PROFILE-1 olmalıdır.");
    // The comparison is exact, so a profile in lower case fails; the text therefore repeats the
    // profile as it was written.
    if ((code == "KABUL" || code == "RED" || code == "IADE") && p != "TICARIFATURA" && p != "IHRACAT")
        r.fail(at_path(s, "ProfileID"), "an application response's ProfileID must be TICARIFATURA or IHRACAT",
               "Uygulama yanıtının senaryosu TICARIFATURA ya da IHRACAT olmalıdır (büyük harflerle): " + std::string(p));
    if (!schema_location_has(s.at, "UBL-ApplicationResponse-2.1.xsd"))
        r.fail(at_path(s, "@xsi:schemaLocation"), "xsi:schemaLocation must name UBL-ApplicationResponse-2.1.xsd",
               "xsi:schemaLocation UBL-ApplicationResponse-2.1.xsd dosyasını göstermelidir.");
}
void response_id(S s, R r) {
    if (blank(child(s.at, "cbc:ID"))) r.fail(at_path(s, "ID"));
}
// The first response's code, or empty. The rules that ask whether this is a user's answer or a
// system message decide by it.
std::string_view response_code(Node root) { return value(root, {"cac:DocumentResponse", "cac:Response", "cbc:ResponseCode"}); }
void response_signature(S s, R r) {
    const auto code = response_code(s.at);
    // Needs both the cac:Signature element and the extensions, in which xml_signature looks for
    // the signature itself. Responses with the IHRACAT profile and those with other codes are
    // exempt.
    if ((code == "KABUL" || code == "RED" || code == "IADE") && s.facts.profile != "IHRACAT" &&
        (!child(s.at, "cac:Signature") || !child(s.at, "ext:UBLExtensions")))
        r.fail(at_path(s, "Signature"));
}
void response_count(S s, R r) {
    // None and more than one both fail. Other rules still go through all DocumentResponse
    // elements, so they also report on surplus ones.
    if (count(s.at, "cac:DocumentResponse") != 1) r.fail(at_path(s, "DocumentResponse"));
}
void response_schemes(S s, R r) { for_parties(s, kResponseParties, [&](Node p, const std::string& w) { scheme_ids(p, w, r); }); }
void response_lengths(S s, R r) {
    for_parties(s, kResponseParties, [&](Node p, const std::string& w) { vkn_tckn_lengths(p, w, r); });
}
void response_names(S s, R r) {
    const auto code = response_code(s.at);
    // The names are asked for only with these three answers; with any other code the parties just
    // need their one VKN or TCKN.
    const bool names = code == "KABUL" || code == "RED" || code == "IADE";
    for_parties(s, kResponseParties, [&](Node p, const std::string& w) { name_or_person(p, w, r, names); });
}
void response_gtb(S s, R r) {
    // Only the acceptance of an export invoice has to carry the customs registration and the
    // actual export date.
    if (s.facts.profile != "IHRACAT" || response_code(s.at) != "KABUL") return;
    const Node sender = child(s.at, "cac:SenderParty");
    std::size_t registration = 0, dates = 0;
    each(sender, "cac:PartyIdentification", [&](Node identification) {
        const Node id = child(identification, "cbc:ID");
        const auto scheme = attr_or_empty(id, "schemeID");
        if (scheme == "GTB_GCB_TESCILNO") ++registration;
        // is_date would also accept a zone suffix, so the length of ten limits the value to the
        // bare YYYY-MM-DD. A date in another form is not counted and ends in the finding below.
        if (scheme == "GTB_FIILI_IHRACAT_TARIHI" && is_date(text_or_empty(id)) && text_or_empty(id).size() == 10) ++dates;
    });
    // Each must occur exactly once; a duplicate fails like a missing one.
    if (registration != 1 || dates != 1) r.fail(at_path(s, "SenderParty/PartyIdentification"));
}
void response_lines(S s, R r) {
    each(s.at, "cac:DocumentResponse", [&](Node dr) {
        const Node response = child(dr, "cac:Response");
        // Only system responses are held to this shape; line responses under other codes are not
        // counted here.
        if (value(response, {"cbc:ResponseCode"}) == "S_APR") {
            std::size_t lines = count(dr, "cac:LineResponse");
            const Node line = child(dr, "cac:LineResponse");
            // One LineResponse holding one Response with a code. If there is no LineResponse,
            // `line` is empty and the first comparison already fails.
            if (lines != 1 || count(line, "cac:Response") != 1 || blank(path(line, {"cac:Response", "cbc:ResponseCode"})))
                r.fail(at_path(s, "DocumentResponse/LineResponse"));
        }
    });
}
void response_codes(S s, R r) {
    each(s.at, "cac:DocumentResponse", [&](Node dr) {
        // Goes through all responses, not just the first one that response_code reads, so each
        // unknown or missing code is reported.
        each(dr, "cac:Response", [&](Node response) {
            const Node code = child(response, "cbc:ResponseCode");
            if (!code || !contains(codes::response_codes, text_or_empty(code))) r.fail(at_path(s, "DocumentResponse/Response/ResponseCode"));
        });
    });
}
void response_descriptions(S s, R r) {
    each(s.at, "cac:DocumentResponse", [&](Node dr) {
        each(dr, "cac:LineResponse", [&](Node line) {
            each(line, "cac:Response", [&](Node response) {
                // Exactly one Description per response of a line; none and two both fail, and its
                // text is not examined.
                if (count(response, "cbc:Description") != 1) r.fail(at_path(s, "DocumentResponse/LineResponse/Response/Description"));
            });
        });
    });
}
void response_reference(S s, R r) {
    each(s.at, "cac:DocumentResponse", [&](Node dr) {
        const Node ref = child(dr, "cac:DocumentReference");
        // A response that refers to no document passes; a reference that exists must give both the
        // type's code and its name.
        if (ref && (blank(child(ref, "cbc:DocumentTypeCode")) || blank(child(ref, "cbc:DocumentType"))))
            r.fail(at_path(s, "DocumentResponse/DocumentReference"));
    });
}

constexpr unsigned kInvoiceOnly = kInvoice;
// For header rules that hold for invoices and application responses alike.
constexpr unsigned kTradeHeader = kInvoice | kResponse;

// A row gives the name, the kinds as a bit mask, the scope, the condition and the default English
// and Turkish texts. Names are not unique: the same one may stand in a row for the document and
// one for its lines, or in rows for different kinds. check_gib goes through the rows from top to
// bottom, so their order is the order in which findings are made. The default texts appear only
// where a condition passes none of its own.
const std::array kRules{
    // Invoices (e-Fatura and e-Arşiv)
    GibRule{"UBLVersionIDCheck", kTradeHeader, Doc, ubl_version, "UBLVersionID must be 2.1", "UBLVersionID 2.1 olmalıdır."},
    GibRule{"CustomizationIDCheck", kInvoice | kDespatch | kReceipt | kResponse, Doc, customization,
            "CustomizationID must be TR1.2 or TR1.2.1", "CustomizationID TR1.2 ya da TR1.2.1 olmalıdır."},
    GibRule{"ProfileIDCheck", kInvoiceOnly, Doc, invoice_profile, "ProfileID is not in GİB's profile list",
            "Senaryo (ProfileID) GİB'in senaryo listesinde yok."},
    GibRule{"InvoiceIDCheck", kInvoice | kDespatch, Doc, document_number,
            "the document number must be 3 letters or digits, the year (20xx) and a 9-digit counter, e.g. ABC2009123456789",
            "Belge numarası 3 harf/rakam, yıl (20xx) ve 9 haneli sıra numarasından oluşmalıdır (örnek: ABC2009123456789)."},
    GibRule{"CopyIndicatorCheck", kInvoiceOnly, Doc, copy_indicator, "CopyIndicator must be false",
            "CopyIndicator değeri false olmalıdır."},
    GibRule{"InvoiceTypeCodeCheck", kInvoiceOnly, Doc, invoice_type, "InvoiceTypeCode is not in GİB's list",
            "Fatura tipi (InvoiceTypeCode) GİB listesinde yok."},
    GibRule{"CurrencyCodeCheck", kInvoiceOnly, Doc, currency_codes, "invalid currency", "Para birimi geçersiz."},
    GibRule{"SignatureCountCheck", kInvoice | kResponse, Doc, signature_count, "at most one cac:Signature is allowed",
            "Belgede en fazla bir cac:Signature bulunabilir."},
    GibRule{"GeneralWithholdingTaxTotalCheck", kInvoiceOnly, Doc, withholding_allowed, "withholding not allowed with this type",
            "Bu fatura tipinde tevkifat bulunamaz."},
    GibRule{"DeliveryCodeCheck", kInvoiceOnly, Doc, delivery_codes_at, "invalid delivery code", "Teslim kodu geçersiz."},
    GibRule{"TaxRepresentativePartyCheck", kInvoiceOnly, Doc, tax_representative,
            "YOLCUBERABERFATURA needs the tax-free intermediary's VKN (ARACIKURUMVKN) and alias (ARACIKURUMETIKET)",
            "YOLCUBERABERFATURA senaryosunda aracı kurumun VKN'si (ARACIKURUMVKN) ve etiketi (ARACIKURUMETIKET) yazılmalıdır."},
    GibRule{"IADEInvioceCheck", kInvoiceOnly, Doc, return_references,
            "a return invoice must reference the returned invoice(s): DocumentTypeCode IADE and a 16-character number",
            "İade faturasında iade edilen fatura(lar) BillingReference ile gösterilmelidir (DocumentTypeCode IADE, 16 karakterli numara)."},
    GibRule{"IlacTibbiCihazInvoiceTypeCodeCheck", kInvoiceOnly, Doc, profile_types, "type not allowed with this profile",
            "Bu senaryoda bu fatura tipi kullanılamaz."},
    GibRule{"YatirimTesvikContractDocumentReferenceIDCheck", kInvoiceOnly, Doc, ytb_contract,
            "an investment-incentive invoice needs one ContractDocumentReference with a 6-digit YTBNO",
            "Yatırım teşvik faturasında 6 Haneli Yatırım Teşvik Numarası (ContractDocumentReference, YTBNO) olmalıdır."},
    GibRule{"UUIDCheck", kInvoice | kDespatch | kReceipt | kResponse, Doc, uuid, "UUID is not in the 8-4-4-4-12 form",
            "ETTN (UUID) 8-4-4-4-12 biçiminde olmalıdır."},
    GibRule{"PartyIdentificationSchemeIDCheck", kInvoiceOnly, Doc, invoice_schemes, "invalid schemeID", "Kimlik türü geçersiz."},
    GibRule{"PartyIdentificationTCKNVKNCheck", kInvoiceOnly, Doc, invoice_lengths, "VKN 10 / TCKN 11 characters",
            "VKN 10, TCKN 11 karakter olmalıdır."},
    GibRule{"PartyIdentificationTEKNOLOJIDESTEKCheck", kInvoiceOnly, Doc, teknoloji_destek_customer,
            "with TEKNOLOJIDESTEK the customer's number must be a TCKN",
            "TEKNOLOJIDESTEK faturasında alıcı kimlik numarası TCKN olmalıdır."},
    GibRule{"TaxFreeInvoiceCheck", kInvoiceOnly, Doc, tax_free_customer,
            "an invoice to the customs ministry (1460415308) must be YOLCUBERABERFATURA or IHRACAT",
            "Gümrük ve Ticaret Bakanlığına (1460415308) kesilen fatura YOLCUBERABERFATURA ya da IHRACAT senaryosunda olmalıdır."},
    GibRule{"PartyIdentificationPartyNamePersonCheck", kInvoiceOnly, Doc, invoice_names, "party identity and name",
            "Taraf kimliği ve adı eksik."},
    GibRule{"PartyVDCheck", kInvoiceOnly, Doc, export_tax_office, "an export invoice needs the supplier's tax office",
            "İhracat faturasında satıcının vergi dairesi yazılmalıdır."},
    GibRule{"IdisSevkiyatNoCheck", kInvoiceOnly, Doc, idis_shipment_number,
            "IDIS needs the supplier's SEVKIYATNO in the form SE-0000000",
            "IDIS faturasında satıcının SEVKIYATNO kimliği SE-0000000 formatında girilmelidir."},
    GibRule{"IhracatYolcuBeraberCheck", kInvoiceOnly, Doc, export_buyer, "buyer party type", "Alıcı türü eksik."},
    GibRule{"KamuFaturaCheck", kInvoiceOnly, Doc, kamu_iban, "a KAMU invoice needs a valid Turkish IBAN",
            "KAMU faturasında geçerli bir TR IBAN (PaymentMeans/PayeeFinancialAccount/ID) yazılmalıdır."},
    GibRule{"TaxFreeNationalityIDCheck", kInvoiceOnly, Doc, tax_free_buyer, "tax-free buyer", "Yolcu bilgisi eksik."},
    GibRule{"OfficelTitleCheck", kInvoiceOnly, Doc, export_buyer_title,
            "an export invoice needs the buyer's RegistrationName", "İhracat faturasında alıcının resmi unvanı yazılmalıdır."},
    GibRule{"SignatureCheck", kInvoice | kResponse, Doc, signature_party,
            "cac:Signature/ID needs schemeID VKN_TCKN and 10 or 11 characters",
            "cac:Signature/ID schemeID VKN_TCKN ile 10 ya da 11 karakter olmalıdır."},
    GibRule{"SignatoryPartyPartyIdentificationCheck", kInvoiceOnly, Doc, signatory_party,
            "the signatory party needs a VKN or TCKN", "İmzalayan tarafın VKN'si ya da TCKN'si yazılmalıdır."},
    GibRule{"XadesSignatureCheckForInvoice", kInvoiceOnly, Doc, xades_invoice, "XAdES signature", "XAdES imzası eksik."},
    GibRule{"XadesSignatureCheck", kResponse, Doc, xades_response, "XAdES signature", "XAdES imzası eksik."},
    GibRule{"SignatureMethodCheck", kInvoiceOnly, Doc, signature_method, "RSA-SHA1 signatures are not allowed",
            "RSA-SHA1 imza algoritması kullanılamaz."},
    GibRule{"X509DataCheck", kInvoice | kResponse, Doc, x509, "X509Data", "X509Data eksik."},
    GibRule{"TransformCountCheck", kInvoiceOnly, Doc, transform_count, "at most one ds:Transform per reference",
            "İmzadaki her Reference en fazla bir ds:Transform içerebilir."},
    GibRule{"TaxTypeCheck", kInvoiceOnly, Doc, tax_types_at, "invalid tax type code", "Vergi kodu geçersiz."},
    GibRule{"TaxExemptionReasonCheck", kInvoiceOnly, Doc, exemption_reason,
            "a VAT (0015) subtotal with tax amount 0 needs a TaxExemptionReason",
            "Vergi miktarı 0 olan 0015 vergi kodlu KDV için muafiyet sebebi (TaxExemptionReason) bulunmalıdır."},
    GibRule{"TaxExemptionReasonCodeCheck", kInvoiceOnly, Doc, exemption_codes, "exemption code", "İstisna kodu geçersiz."},
    GibRule{"YatirimTesvikKDVCheck", kInvoiceOnly, Doc, ytb_vat, "an investment-incentive invoice needs VAT above zero",
            "Yatırım teşvik faturasında KDV Oranı ve Değeri girilmelidir."},
    GibRule{"DemirbasKDVTaxExemptionCheck", kInvoiceOnly, Doc, demirbas, "code 555", "'555' vergi muafiyet kodu kullanılamaz."},
    GibRule{"WithholdingTaxTotalCheck", kInvoiceOnly, Doc, withholding_at, "withholding", "Tevkifat bilgisi geçersiz."},
    GibRule{"decimalCheck", kInvoiceOnly, Doc, decimals, "totals may have at most 2 decimals, no sign",
            "Toplam tutarlarda noktadan sonra (kuruş) en fazla 2 haneli olmalıdır."},
    GibRule{"PaymentMeansCodeCheck", kInvoiceOnly, Doc, payment_means, "the payment means code is not in GİB's list",
            "Ödeme şekli kodu GİB listesinde yok."},
    GibRule{"BillingReferenceCheck", kInvoiceOnly, Doc, okc_slip,
            "an ÖKC slip reference (OKCBF / OKCBilgiFisi) is incomplete",
            "ÖKC bilgi fişi referansı (OKCBF / OKCBilgiFisi) eksik ya da tutarsız."},
    // An invoice's lines
    GibRule{"InvoicedQuantityCheck", kInvoiceOnly, Line, line_unit, "InvoicedQuantity needs a unitCode",
            "Satır miktarının birimi (unitCode) yazılmalıdır."},
    GibRule{"HKSInvioceCheck", kInvoiceOnly, Line, hks_kunye, "every HKS line needs a 19-character KUNYENO",
            "HKS faturasında her cac:InvoiceLine elemanı 19 karakterli 'KUNYENO' içermelidir."},
    GibRule{"PriceAmountCheck", kInvoiceOnly, Line, export_line_amounts, "an export line needs its price and amount",
            "İhracat faturası satırında birim fiyat ve tutar yazılmalıdır."},
    GibRule{"LineDeliveryCheck", kInvoiceOnly, Line, export_line_delivery,
            "an export line needs INCOTERMS, a delivery address, a transport mode and its GTİP",
            "İhracat faturası satırında teslim şartı, teslim adresi, taşıma şekli ve GTİP bulunmalıdır."},
    GibRule{"PackageCheck", kInvoiceOnly, Line, export_line_quantity, "an export line needs its quantity",
            "İhracat faturası satırında miktar yazılmalıdır."},
    GibRule{"DeliveryCodeCheck", kInvoiceOnly, Line, delivery_codes_at, "invalid delivery code", "Teslim kodu geçersiz."},
    GibRule{"IlacTibbiCihazAdditionalItemIdentificationCheck", kInvoiceOnly, Line, medicine_line,
            "an ILAC_TIBBICIHAZ line needs an ILAC, TIBBICIHAZ or DIGER item identification",
            "İlaç/tıbbi cihaz satırında ILAC, TIBBICIHAZ ya da DIGER türünde ürün kimliği bulunmalıdır."},
    GibRule{"TeknolojiDestekAdditionalItemIdentificationCheck", kInvoiceOnly, Line, technology_line,
            "a TEKNOLOJIDESTEK line needs a TELEFON or TABLET_PC item identification",
            "Teknoloji destek satırında TELEFON ya da TABLET_PC türünde ürün kimliği bulunmalıdır."},
    GibRule{"IhracKayitliPartyIdentificationIDTypeCheck", kInvoiceOnly, Line, ihrac_kayitli_schemes,
            "customs declaration party ids must be SATICIDIBSATIRKOD or ALICIDIBSATIRKOD",
            "Gümrük beyannamesi tarafının kimlik türü SATICIDIBSATIRKOD ya da ALICIDIBSATIRKOD olmalıdır."},
    GibRule{"TaxExemptionReasonCodeCheck", kInvoiceOnly, Line, ihrac_kayitli_lines, "702", "702"},
    GibRule{"YatirimTesvikItemClassificationCodeCheck", kInvoiceOnly, Line, ytb_line, "investment incentive line",
            "Yatırım teşvik satırı eksik."},
    GibRule{"IdisEtiketNoCheck", kInvoiceOnly, Line, idis_label, "an IDIS line needs an ETIKETNO of 2 letters and 7 digits",
            "IDIS satırında 2 harf ve 7 rakamdan oluşan ETIKETNO bulunmalıdır."},
    GibRule{"WithholdingTaxTotalCheck", kInvoiceOnly, Line, withholding_at, "withholding", "Tevkifat bilgisi geçersiz."},
    GibRule{"TaxTypeCheck", kInvoiceOnly, Line, tax_types_at, "invalid tax type code", "Vergi kodu geçersiz."},
    GibRule{"DemirbasKDVTaxExemptionCheck", kInvoiceOnly, Line, demirbas_line, "code 555", "555 kodlu faturada KDV 0 geçilemez."},
    // Despatch advices
    GibRule{"DespatchAdviceTypeCodeCheck", kDespatch, Doc, despatch_type, "DespatchAdviceTypeCode must be SEVK or MATBUDAN",
            "İrsaliye tipi SEVK ya da MATBUDAN olmalıdır."},
    GibRule{"ProfileIDTypeDespatchAdvice", kDespatch, Doc, despatch_profile,
            "ProfileID must be TEMELIRSALIYE, HKSIRSALIYE or IDISIRSALIYE",
            "İrsaliye senaryosu TEMELIRSALIYE, HKSIRSALIYE ya da IDISIRSALIYE olmalıdır."},
    GibRule{"DespatchDateCheck", kDespatch, Doc, despatch_date, "ActualDespatchDate must be a date (YYYY-MM-DD)",
            "Fiili sevk tarihi (ActualDespatchDate) YYYY-AA-GG biçiminde yazılmalıdır."},
    GibRule{"DespatchTimeCheck", kDespatch, Doc, despatch_time, "ActualDespatchTime is required",
            "Fiili sevk saati (ActualDespatchTime) yazılmalıdır."},
    GibRule{"DespatchAddressCheck", kDespatch, Doc, despatch_address,
            "the delivery address needs district, city, country and postal code",
            "Teslimat adresinde ilçe, il, ülke ve posta kodu bulunmalıdır."},
    GibRule{"DespatchCarrierDriverCheck", kDespatch, Doc, despatch_carrier, "a driver or a carrier is required",
            "İrsaliyede sürücü (DriverPerson) ya da taşıyıcı firma (CarrierParty) bulunmalıdır."},
    GibRule{"PartyIdentificationTCKNVKNCheck", kDespatch | kReceipt, Doc, despatch_lengths, "VKN 10 / TCKN 11 characters",
            "VKN 10, TCKN 11 karakter olmalıdır."},
    GibRule{"PartyIdentificationSchemeIDCheck", kDespatch | kReceipt, Doc, despatch_schemes, "invalid schemeID",
            "Kimlik türü geçersiz."},
    GibRule{"PartyIdentificationPartyNamePersonCheck", kDespatch | kReceipt, Doc, despatch_names, "party identity and name",
            "Taraf kimliği ve adı eksik."},
    GibRule{"LicensePlateIDSchemeIDCheck", kDespatch, Doc, license_plates, "a licence plate's schemeID must be PLAKA or DORSE",
            "Plaka numarasının türü (schemeID) PLAKA ya da DORSE olmalıdır."},
    GibRule{"DespatchIdisSevkiyatNoCheck", kDespatch, Doc, despatch_idis,
            "IDISIRSALIYE needs the supplier's SEVKIYATNO in the form SE-0000000",
            "IDIS irsaliyesinde gönderenin SEVKIYATNO kimliği SE-0000000 formatında girilmelidir."},
    GibRule{"DespatchAdviceHKSKunyeCheck", kDespatch, Line, despatch_hks, "every HKSIRSALIYE line needs a 19-character KUNYENO",
            "HKS irsaliyesinde her satır 19 karakterli 'KUNYENO' içermelidir."},
    GibRule{"DeliveredQuantityCheck", kDespatch, Line, delivered_quantity, "DeliveredQuantity with a unitCode is required",
            "Sevk edilen miktar birimiyle (unitCode) yazılmalıdır."},
    GibRule{"ItemNameCheck", kDespatch | kReceipt, Line, item_name, "the item's name is required", "Mal adı yazılmalıdır."},
    GibRule{"DespatchLineIdCheck", kDespatch | kReceipt, Line, line_id, "the line number must be numeric",
            "Satır numarası sayı olmalıdır."},
    GibRule{"DespatchIdisEtiketNoCheck", kDespatch, Line, idis_label,
            "an IDISIRSALIYE line needs an ETIKETNO of 2 letters and 7 digits",
            "IDIS irsaliyesi satırında 2 harf ve 7 rakamdan oluşan ETIKETNO bulunmalıdır."},
    // Receipt advices
    GibRule{"ReceiptAdviceTypeCodeCheck", kReceipt, Doc, receipt_type, "ReceiptAdviceTypeCode must be SEVK",
            "İrsaliye yanıtı tipi SEVK olmalıdır."},
    GibRule{"ReceiptAdviceIDCheck", kReceipt, Doc, receipt_id, "the number must have 16 characters",
            "İrsaliye yanıtı numarası 16 karakter olmalıdır."},
    // Application responses
    GibRule{"ApplicationResponseProfileIDCheck", kResponse, Doc, response_profile, "ProfileID", "Senaryo geçersiz."},
    GibRule{"IDCheck", kResponse, Doc, response_id, "the response needs its number", "Yanıt numarası (ID) yazılmalıdır."},
    GibRule{"ARSignatureCheck", kResponse, Doc, response_signature, "an application response needs cac:Signature",
            "Uygulama yanıtı için cac:Signature elemanı bulunmalıdır."},
    GibRule{"DocumentResponseCountCheck", kResponse, Doc, response_count, "exactly one DocumentResponse is required",
            "Yanıtta tek bir DocumentResponse bulunmalıdır."},
    GibRule{"PartyIdentificationSchemeIDCheck", kResponse, Doc, response_schemes, "invalid schemeID", "Kimlik türü geçersiz."},
    GibRule{"PartyIdentificationTCKNVKNCheck", kResponse, Doc, response_lengths, "VKN 10 / TCKN 11 characters",
            "VKN 10, TCKN 11 karakter olmalıdır."},
    GibRule{"ARPartyIdentificationPartyNamePersonCheck", kResponse, Doc, response_names, "party identity and name",
            "Taraf kimliği ve adı eksik."},
    GibRule{"ARPartyIdentificationGTBCheck", kResponse, Doc, response_gtb,
            "an export acceptance needs GTB_GCB_TESCILNO and GTB_FIILI_IHRACAT_TARIHI (YYYY-MM-DD)",
            "İhracat kabul yanıtında GTB_GCB_TESCILNO ve GTB_FIILI_IHRACAT_TARIHI (YYYY-AA-GG) bulunmalıdır."},
    GibRule{"DocumentResponseCheck", kResponse, Doc, response_lines,
            "a system response needs one LineResponse with one Response and its code",
            "Sistem yanıtında tek bir LineResponse ve onun yanıt kodu bulunmalıdır."},
    GibRule{"ResponseCodeCheck", kResponse, Doc, response_codes, "the response code is not in GİB's list",
            "Yanıt kodu KABUL, RED, IADE, S_APR ya da GUMRUKONAY olmalıdır."},
    GibRule{"DescriptionCountCheck", kResponse, Doc, response_descriptions, "each line response needs exactly one Description",
            "Her satır yanıtında tek bir açıklama (Description) bulunmalıdır."},
    GibRule{"PostBoxDocumentReferenceCheck", kResponse, Doc, response_reference,
            "the referenced document needs DocumentTypeCode and DocumentType",
            "Yanıtlanan belgenin türü (DocumentTypeCode, DocumentType) yazılmalıdır."},
};

}  // namespace

// A view of the table itself, which lives as long as the program, so the caller may keep it.
std::span<const GibRule> gib_rules() { return kRules; }

namespace {

// Connects a condition to the sink: it adds the rule's name and the line, so that conditions only
// say where and, if needed, what. check_gib makes a new one for each rule.
class SiteReport final : public RuleReport {
public:
    SiteReport(const GibRule& rule, std::optional<std::size_t> line, Sink& sink) : rule_(rule), line_(line), sink_(sink) {}
    void fail(std::string path, std::string_view message, std::string_view text) override {
        // An empty message or text is replaced by the one in the table. The two are decided
        // separately, so a condition may override just one of them.
        sink_.gib(rule_.name, std::move(path), line_, message.empty() ? rule_.message : message,
                  text.empty() ? rule_.text : text);
    }

private:
    // References, not copies: the report must not outlive the call in which check_gib made it.
    const GibRule& rule_;
    std::optional<std::size_t> line_;
    Sink& sink_;
};

}  // namespace

// Finds the document's own handles for the element names that visit compares, so that the
// comparison need not go through namespace and name for each element.
void GeneralRules::look_up_names(const xml::Document& d) {
    // Remembers how many names the document had. While it is still being read more may be added,
    // and check() then looks them up again.
    names_seen_ = d.name_count();
    identification_code_ = d.find_element_name(xml::ns::cbc, "IdentificationCode");
    source_currency_ = d.find_element_name(xml::ns::cbc, "SourceCurrencyCode");
    target_currency_ = d.find_element_name(xml::ns::cbc, "TargetCurrencyCode");
    currency_ = d.find_element_name(xml::ns::cbc, "CurrencyCode");
    channel_ = d.find_element_name(xml::ns::cbc, "ChannelCode");
    issue_date_ = d.find_element_name(xml::ns::cbc, "IssueDate");
}

// Builds the readable path of the element being visited. `base` already names the subtree's root,
// and `ancestors_` holds the elements below it down to and including the current one.
std::string GeneralRules::where(const std::string& base) const {
    std::string p = base;
    for (const Node n : ancestors_) {
        p += '/';
        p += n.local_name();
    }
    return p;
}

// Tests one element: its attributes first, then its text if the name is one of those looked up.
// Runs for each element of the document, so the common case has to stay cheap.
void GeneralRules::visit(const Facts& facts, Node n, const std::string& base, std::optional<std::size_t> line, Sink& sink) {
    // The path and texts are put together only when something fails.
    const auto fail = [&](std::string_view rule, std::string_view suffix, std::string message, std::string text) {
        sink.gib(rule, where(base) + std::string(suffix), line, message, text);
    };
    const xml::AttributeRange attributes = n.attributes();
    for (const xml::Attribute a : attributes) {
        // The attributes meant here have no namespace; one of the same name under a prefix is
        // something else.
        if (!a.namespace_uri.empty()) continue;
        if (a.local_name == "currencyID") {
            // Neighbouring amounts tend to share a currency, so the last accepted one is
            // remembered and skips the search. A refused value is not stored, so it is reported
            // each time it occurs.
            if (a.value == last_currency_) continue;
            if (contains(codes::currencies, a.value)) last_currency_.assign(a.value);
            else fail("GeneralCurrencyIDCheck", "/@currencyID", "currencyID is not in GİB's currency list",
                      "Para birimi (currencyID) GİB listesinde yok: " + std::string(a.value));
        } else if (a.local_name == "unitCode") {
            // Units are compared only in UBL 2.1 documents; the last accepted one is remembered
            // like the currency.
            if (!facts.ubl21 || a.value == last_unit_) continue;
            if (contains(codes::units, a.value)) last_unit_.assign(a.value);
            else fail("GeneralUnitCodeCheck", "/@unitCode", "unitCode is not in GİB's unit list",
                      "Birim kodu (unitCode) GİB listesinde yok: " + std::string(a.value));
        } else if (a.local_name == "mimeCode") {
            // No memory here: each mimeCode is searched for in the list.
            if (!contains(codes::mime_types, a.value))
                fail("MimeCodeCheck", "/@mimeCode", "mimeCode is not in GİB's MIME list",
                     "Dosya türü (mimeCode) GİB listesinde yok: " + std::string(a.value));
        }
    }
    // An element has one name, so the branches below exclude each other and stop at the first
    // match.
    const xml::ElementName name = n.element_name();
    if (name.is(issue_date_)) {
        const std::string_view d = text_or_empty(n);
        // The form is tested first, because the comparisons after it work on text. In YYYY-MM-DD
        // the order of the text is the order of the days, so "2024-12-31" sorts before
        // "2025-01-01". The first ten characters are used, which leaves out a zone suffix.
        if (!is_date(d))
            fail("TimeCheck", "", "IssueDate is not a date (YYYY-MM-DD)",
                 "Tarih (IssueDate) YYYY-AA-GG biçiminde olmalıdır: " + std::string(d));
        else if (d.substr(0, 10) > facts.today)
            fail("TimeCheck", "", "IssueDate cannot be in the future",
                 "Düzenleme tarihi (IssueDate) ileri bir tarih olamaz: " + std::string(d.substr(0, 10)));
        else if (d.substr(0, 10) < "2005-01-01")
            fail("TimeCheck", "", "IssueDate cannot be before 2005-01-01",
                 "Düzenleme tarihi (IssueDate) 01.01.2005'ten önce olamaz: " + std::string(d.substr(0, 10)));
    } else if (name.is(identification_code_)) {
        // Applies to an IdentificationCode anywhere in the subtree, not just in addresses.
        if (!contains(codes::countries, text_or_empty(n)))
            fail("CountryCodeCheck", "", "the country code is not in GİB's list",
                 "Ülke kodu GİB listesinde yok: " + std::string(text_or_empty(n)));
    } else if (name.is(source_currency_) || name.is(target_currency_) || name.is(currency_)) {
        // The three elements share one list and one rule name; the path tells which of them is
        // meant.
        if (!contains(codes::currencies, text_or_empty(n)))
            fail("GeneralCurrencyCodeCheck", "", "the currency code is not in GİB's list",
                 "Para birimi kodu GİB listesinde yok: " + std::string(text_or_empty(n)));
    } else if (name.is(channel_)) {
        // Like the units, channels are compared only in UBL 2.1 documents.
        if (facts.ubl21 && !contains(codes::channels, text_or_empty(n)))
            fail("GeneralChannelCodeCheck", "", "the channel code is not in GİB's list",
                 "İletişim kanalı kodu GİB listesinde yok: " + std::string(text_or_empty(n)));
    }
}

// Runs the tests that apply to elements wherever they stand, over one subtree: a line or another
// child of the root. It changes the object's own members on the way, so threads that check lines
// side by side each need their own GeneralRules.
void GeneralRules::check(const Facts& facts, Node subtree, const std::string& base, std::optional<std::size_t> line,
                         Sink& sink) {
    if (!subtree) return;
    const xml::Document& doc = *subtree.document();
    // Only the number of names is compared, not the document, so an object should serve a single
    // document.
    if (doc.name_count() != names_seen_) look_up_names(doc);
    // Clears what the previous subtree left behind; otherwise its elements would show up in this
    // one's paths.
    ancestors_.clear();
    subtree.each_element_in_subtree([&](Node n) {
        // The root of the subtree is visited but not pushed, because `base` already ends with its
        // name.
        if (n == subtree) return visit(facts, n, base, line, sink);
        // Elements come in document order: those that ended before this one began are left.
        const std::uint64_t begin = n.span().begin;
        while (!ancestors_.empty() && begin >= ancestors_.back().span().end) ancestors_.pop_back();
        // Pushed before the visit, so that where() includes the element itself. For a parent with
        // children B and C, B is taken off again once C begins at or after B's end, and the parent
        // stays.
        ancestors_.push_back(n);
        visit(facts, n, base, line, sink);
    });
}

// Runs the table's rows for one scope on one element: the root for document rules, a line for line
// rules. It keeps no state between calls, so two threads may call it on the same tree as long as
// each passes its own sink.
void check_gib(const Facts& facts, RuleScope scope, xml::Node at, const std::string& path,
               std::optional<std::size_t> line, Sink& sink) {
    // Such invoices skip the whole table in both scopes. The element tests in GeneralRules are
    // called separately and still run.
    if (facts.kind == DocumentType::Invoice && facts.outside_invoice_rules) return;
    const unsigned kind = kind_bit(facts.kind);
    // What a condition gets to see: the document's facts, the element it starts from, and the path
    // and line for its findings.
    const RuleSite site{facts, at, path, line};
    for (const GibRule& rule : kRules) {
        // A row applies if its scope is the one asked for and its mask contains this kind of
        // document.
        if (rule.scope != scope || (rule.kinds & kind) == 0) continue;
        SiteReport report(rule, line, sink);
        // A condition returns nothing: no call to fail() means the rule is met, and several calls
        // give several findings under the same name.
        rule.condition(site, report);
    }
}

}  // namespace ebelge::checks
