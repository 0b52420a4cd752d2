// The document checks: GİB's rules, the arithmetic and the identities, each fault in a small
// invoice of its own; GİB's published samples with their known slips; and the real corpus, where
// every error must name a rule the document really breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checks/decimal.hpp"
#include "checks/document_checker.hpp"
#include "checks/identity.hpp"
#include "checks/report_json.hpp"
#include "commands/commands.hpp"
#include "parser/xml_dom.hpp"
#include "support/documents.hpp"

namespace fs = std::filesystem;
using ebelge::checks::CheckReport;
using ebelge::checks::Decimal;
using ebelge::checks::Finding;
using ebelge::checks::Severity;

namespace {

// The day handed to the checker in place of the real one, so the date rule gives the same answers
// whenever the tests run: 2025-03-14 is past, 2027-01-01 lies in the future.
constexpr const char* kToday = "2026-12-17";

// A correct TEMELFATURA: two lines (the second with a discount), 20 % VAT, every total right.
const std::string kInvoice = R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
 xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
 xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
<cbc:UBLVersionID>2.1</cbc:UBLVersionID>
<cbc:CustomizationID>TR1.2</cbc:CustomizationID>
<cbc:ProfileID>TEMELFATURA</cbc:ProfileID>
<cbc:ID>ABC2025000000001</cbc:ID>
<cbc:CopyIndicator>false</cbc:CopyIndicator>
<cbc:UUID>f47ac10b-58cc-4372-a567-0e02b2c3d479</cbc:UUID>
<cbc:IssueDate>2025-03-14</cbc:IssueDate>
<cbc:InvoiceTypeCode>SATIS</cbc:InvoiceTypeCode>
<cbc:DocumentCurrencyCode>TRY</cbc:DocumentCurrencyCode>
<cbc:LineCountNumeric>2</cbc:LineCountNumeric>
<cac:AccountingSupplierParty><cac:Party>
 <cac:PartyIdentification><cbc:ID schemeID="VKN">1234567890</cbc:ID></cac:PartyIdentification>
 <cac:PartyName><cbc:Name>Örnek Ticaret A.Ş.</cbc:Name></cac:PartyName>
 <cac:PostalAddress><cbc:CityName>Ankara</cbc:CityName><cac:Country><cbc:IdentificationCode>TR</cbc:IdentificationCode><cbc:Name>Türkiye</cbc:Name></cac:Country></cac:PostalAddress>
</cac:Party></cac:AccountingSupplierParty>
<cac:AccountingCustomerParty><cac:Party>
 <cac:PartyIdentification><cbc:ID schemeID="TCKN">10000000146</cbc:ID></cac:PartyIdentification>
 <cac:Person><cbc:FirstName>Ayşe</cbc:FirstName><cbc:FamilyName>Yılmaz</cbc:FamilyName></cac:Person>
</cac:Party></cac:AccountingCustomerParty>
<cac:PaymentMeans><cbc:PaymentMeansCode>42</cbc:PaymentMeansCode>
 <cac:PayeeFinancialAccount><cbc:ID>TR330006100519786457841326</cbc:ID></cac:PayeeFinancialAccount></cac:PaymentMeans>
<cac:TaxTotal><cbc:TaxAmount currencyID="TRY">50.00</cbc:TaxAmount>
 <cac:TaxSubtotal><cbc:TaxableAmount currencyID="TRY">250.00</cbc:TaxableAmount><cbc:TaxAmount currencyID="TRY">50.00</cbc:TaxAmount><cbc:Percent>20</cbc:Percent>
  <cac:TaxCategory><cac:TaxScheme><cbc:Name>KDV</cbc:Name><cbc:TaxTypeCode>0015</cbc:TaxTypeCode></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal>
</cac:TaxTotal>
<cac:LegalMonetaryTotal>
 <cbc:LineExtensionAmount currencyID="TRY">250.00</cbc:LineExtensionAmount>
 <cbc:TaxExclusiveAmount currencyID="TRY">250.00</cbc:TaxExclusiveAmount>
 <cbc:TaxInclusiveAmount currencyID="TRY">300.00</cbc:TaxInclusiveAmount>
 <cbc:PayableAmount currencyID="TRY">300.00</cbc:PayableAmount>
</cac:LegalMonetaryTotal>
<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode="C62">2</cbc:InvoicedQuantity>
 <cbc:LineExtensionAmount currencyID="TRY">200.00</cbc:LineExtensionAmount>
 <cac:TaxTotal><cbc:TaxAmount currencyID="TRY">40.00</cbc:TaxAmount>
  <cac:TaxSubtotal><cbc:TaxableAmount currencyID="TRY">200.00</cbc:TaxableAmount><cbc:TaxAmount currencyID="TRY">40.00</cbc:TaxAmount><cbc:Percent>20</cbc:Percent>
   <cac:TaxCategory><cac:TaxScheme><cbc:Name>KDV</cbc:Name><cbc:TaxTypeCode>0015</cbc:TaxTypeCode></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>
 <cac:Item><cbc:Name>Kalem</cbc:Name></cac:Item>
 <cac:Price><cbc:PriceAmount currencyID="TRY">100</cbc:PriceAmount></cac:Price>
</cac:InvoiceLine>
<cac:InvoiceLine><cbc:ID>2</cbc:ID><cbc:InvoicedQuantity unitCode="KGM">1.5</cbc:InvoicedQuantity>
 <cbc:LineExtensionAmount currencyID="TRY">50.00</cbc:LineExtensionAmount>
 <cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator><cbc:Amount currencyID="TRY">10.00</cbc:Amount></cac:AllowanceCharge>
 <cac:TaxTotal><cbc:TaxAmount currencyID="TRY">10.00</cbc:TaxAmount>
  <cac:TaxSubtotal><cbc:TaxableAmount currencyID="TRY">50.00</cbc:TaxableAmount><cbc:TaxAmount currencyID="TRY">10.00</cbc:TaxAmount><cbc:Percent>20</cbc:Percent>
   <cac:TaxCategory><cac:TaxScheme><cbc:Name>KDV</cbc:Name><cbc:TaxTypeCode>0015</cbc:TaxTypeCode></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>
 <cac:Item><cbc:Name>Un</cbc:Name></cac:Item>
 <cac:Price><cbc:PriceAmount currencyID="TRY">40</cbc:PriceAmount></cac:Price>
</cac:InvoiceLine>
</Invoice>
)";

// The same as a TEVKIFAT invoice with 90 % of the VAT withheld (code 606) and, as GİB's own sample
// does, a TaxTotal net of the withholding.
std::string withholding_invoice() {
    // From a VAT of 50.00, 90 % is 45.00 withheld, so the net TaxTotal is 50.00 − 45.00 = 5.00 and
    // the payable amount 300.00 − 45.00 = 255.00. TaxInclusiveAmount stays 300.00, before the
    // withholding.
    std::string s = kInvoice;
    // Replaces the first match. The text must occur: find() would otherwise give npos and
    // replace() would throw out_of_range.
    const auto swap = [&](const std::string& from, const std::string& to) { s.replace(s.find(from), from.size(), to); };
    swap("<cbc:InvoiceTypeCode>SATIS", "<cbc:InvoiceTypeCode>TEVKIFAT");
    // The TaxTotal tag in the pattern ties it to the total; the subtotal under it also holds 50.00
    // and must keep it, being the gross VAT.
    swap("<cac:TaxTotal><cbc:TaxAmount currencyID=\"TRY\">50.00</cbc:TaxAmount>",
         "<cac:TaxTotal><cbc:TaxAmount currencyID=\"TRY\">5.00</cbc:TaxAmount>");
    // The element goes before the monetary totals. Its taxable amount is the VAT of 50.00, not the
    // goods' 250.00, since the percentage is taken of the tax.
    swap("<cac:LegalMonetaryTotal>",
         "<cac:WithholdingTaxTotal><cbc:TaxAmount currencyID=\"TRY\">45.00</cbc:TaxAmount><cac:TaxSubtotal>"
         "<cbc:TaxableAmount currencyID=\"TRY\">50.00</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"TRY\">45.00</cbc:TaxAmount>"
         "<cbc:Percent>90</cbc:Percent><cac:TaxCategory><cac:TaxScheme><cbc:Name>Personel temin</cbc:Name>"
         "<cbc:TaxTypeCode>606</cbc:TaxTypeCode></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:WithholdingTaxTotal>"
         "<cac:LegalMonetaryTotal>");
    swap("<cbc:PayableAmount currencyID=\"TRY\">300.00", "<cbc:PayableAmount currencyID=\"TRY\">255.00");
    return s;
}

// `base` with each `from` (which must occur) replaced, the first time it occurs, by `to`.
std::string with(std::string base, const std::vector<std::pair<std::string, std::string>>& edits) {
    // Edits run in turn, each on the result of the one before. As the first match is taken and the
    // document's totals stand before the lines, a pattern meant for a line must hold something the
    // totals lack.
    for (const auto& [from, to] : edits) {
        const auto at = base.find(from);
        // A pattern that no longer matches is a failure of its own; otherwise the case would check
        // an unchanged invoice and blame the rule.
        if (at == std::string::npos) ADD_FAILURE() << "fixture has no " << from;
        else base.replace(at, from.size(), to);
    }
    return base;
}

// The checker is given to load(), so it sees the lines while they are parsed; finish() then takes
// the same tree and completes the report, so it has to come second. check_tree() is the other
// route, over a tree already held whole, and two tests below compare the two.
CheckReport check_text(const std::string& text) {
    ebelge::xml::Document tree;
    ebelge::checks::DocumentChecker checker({kToday}, true);
    const auto loaded = tree.load(text, &checker);
    // EXPECT, since ASSERT returns without a value and cannot be used in a function that has a
    // result.
    EXPECT_TRUE(loaded.ok()) << loaded.error().message;
    return checker.finish(tree);
}

CheckReport check_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return check_text(text);
}

// The pointers lead into r.findings, in report order, so the report must outlive them. With a
// temporary report the result may be used just within the same expression, as the .empty() calls
// below do.
std::vector<const Finding*> of_rule(const CheckReport& r, const std::string& rule) {
    std::vector<const Finding*> out;
    for (const Finding& f : r.findings)
        if (f.rule == rule) out.push_back(&f);
    return out;
}

// Made for failure messages, but the test of shared lines also searches this text for summary
// sentences and figures, so the message has to stay in it.
std::string listing(const CheckReport& r) {
    std::string out;
    for (const Finding& f : r.findings) {
        out += "  ";
        out += ebelge::checks::severity_name(f.severity);
        out += " " + f.rule + " @ " + f.where.path + ": " + f.message + "\n";
    }
    return out;
}

// Warnings and infos are left out, so a layout named as a convention does not count as a slip. The
// pointers lead into the report here too.
std::vector<const Finding*> errors_of(const CheckReport& r, ebelge::checks::Family family) {
    std::vector<const Finding*> out;
    for (const Finding& f : r.findings)
        if (f.severity == Severity::Error && f.family == family) out.push_back(&f);
    return out;
}

}  // namespace

TEST(Checks, TheCleanInvoiceHasNoFinding) {
    // Worked through: 2 × 100 = 200 and 1.5 × 40 − 10 = 50, together 250; 20 % of it is 50, as are
    // the lines' 40 + 10; 250 + 50 = 300 is payable. Many tests below spoil one of these figures.
    const CheckReport r = check_text(kInvoice);
    EXPECT_TRUE(r.findings.empty()) << listing(r);
    EXPECT_EQ(r.status(), ebelge::checks::Status::Ok);
    EXPECT_EQ(r.rules_release, "20260312");
    const CheckReport w = check_text(withholding_invoice());
    // The net TaxTotal is reported as a convention, so this list is not empty; nothing in it may
    // rank above Info.
    for (const Finding& f : w.findings) EXPECT_EQ(f.severity, Severity::Info) << listing(w);
}

// The edits turn the clean invoice into the faulty one; the rule is the id that must then be
// reported, whatever else the edits upset.
struct Fault {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* rule;
};

// One fault per case; each names the GİB rule it breaks.
TEST(Checks, GibRulesEachCatchTheirFault) {
    // Some edits upset other figures too: zero VAT leaves the TaxTotal at 50.00, for one. So just
    // the named rule is looked for. That case's pattern runs on into the Percent tag because the
    // TaxTotal's own amount, also 50.00, is followed by a line break instead. Three dates cover
    // one rule: after kToday, before 2005, and 29 February in 2025, which is no leap year.
    const std::vector<Fault> faults = {
        {"UBL version", {{"<cbc:UBLVersionID>2.1", "<cbc:UBLVersionID>2.0"}}, "UBLVersionIDCheck"},
        {"customization", {{">TR1.2<", ">TR1.0<"}}, "CustomizationIDCheck"},
        {"profile", {{">TEMELFATURA<", ">EFATURA<"}}, "ProfileIDCheck"},
        {"17-character number", {{">ABC2025000000001<", ">GIB20090000000001<"}}, "InvoiceIDCheck"},
        {"lower-case number", {{">ABC2025000000001<", ">abc2025000000001<"}}, "InvoiceIDCheck"},
        {"copy", {{"<cbc:CopyIndicator>false", "<cbc:CopyIndicator>true"}}, "CopyIndicatorCheck"},
        {"type", {{">SATIS<", ">SATIŞ<"}}, "InvoiceTypeCodeCheck"},
        {"IADE with TICARIFATURA", {{">TEMELFATURA<", ">TICARIFATURA<"}, {">SATIS<", ">IADE<"}}, "InvoiceTypeCodeCheck"},
        {"return without reference", {{">SATIS<", ">IADE<"}}, "IADEInvioceCheck"},
        {"foreign currency without rate", {{"<cbc:DocumentCurrencyCode>TRY", "<cbc:DocumentCurrencyCode>USD"}}, "CurrencyCodeCheck"},
        {"currencyID TRL", {{"currencyID=\"TRY\"", "currencyID=\"TRL\""}}, "GeneralCurrencyIDCheck"},
        {"unit code", {{"unitCode=\"KGM\"", "unitCode=\"KILO\""}}, "GeneralUnitCodeCheck"},
        {"country", {{"<cbc:IdentificationCode>TR", "<cbc:IdentificationCode>TU"}}, "CountryCodeCheck"},
        {"date in the future", {{">2025-03-14<", ">2027-01-01<"}}, "TimeCheck"},
        {"date before 2005", {{">2025-03-14<", ">2004-12-31<"}}, "TimeCheck"},
        {"no such day", {{">2025-03-14<", ">2025-02-29<"}}, "TimeCheck"},
        {"UUID", {{"f47ac10b-58cc-4372-a567-0e02b2c3d479", "f47ac10b58cc4372a5670e02b2c3d479"}}, "UUIDCheck"},
        {"scheme", {{"schemeID=\"VKN\"", "schemeID=\"VERGINO\""}}, "PartyIdentificationSchemeIDCheck"},
        {"VKN length", {{">1234567890<", ">123456789<"}}, "PartyIdentificationTCKNVKNCheck"},
        {"VKN party without name", {{"<cbc:Name>Örnek Ticaret A.Ş.</cbc:Name>", "<cbc:Name> </cbc:Name>"}},
         "PartyIdentificationPartyNamePersonCheck"},
        {"TCKN party without person", {{"<cbc:FamilyName>Yılmaz</cbc:FamilyName>", ""}}, "PartyIdentificationPartyNamePersonCheck"},
        {"tax type", {{"<cbc:TaxTypeCode>0015", "<cbc:TaxTypeCode>0016"}}, "TaxTypeCheck"},
        {"three decimals in a total", {{"<cbc:PayableAmount currencyID=\"TRY\">300.00", "<cbc:PayableAmount currencyID=\"TRY\">300.000"}},
         "decimalCheck"},
        {"payment means", {{"<cbc:PaymentMeansCode>42", "<cbc:PaymentMeansCode>99"}}, "PaymentMeansCodeCheck"},
        {"quantity without unit", {{"<cbc:InvoicedQuantity unitCode=\"C62\">", "<cbc:InvoicedQuantity>"}}, "InvoicedQuantityCheck"},
        {"KAMU without IBAN", {{">TEMELFATURA<", ">KAMU<"}, {">TR330006100519786457841326<", ">0006100519786457841326<"}},
         "KamuFaturaCheck"},
        {"withholding on a sale", {{"<cac:LegalMonetaryTotal>",
                                    "<cac:WithholdingTaxTotal><cbc:TaxAmount currencyID=\"TRY\">0</cbc:TaxAmount></cac:WithholdingTaxTotal>"
                                    "<cac:LegalMonetaryTotal>"}},
         "GeneralWithholdingTaxTotalCheck"},
        {"two signatures",
         {{"<cac:AccountingSupplierParty>",
           "<cac:Signature><cbc:ID schemeID=\"VKN_TCKN\">1234567890</cbc:ID></cac:Signature>"
           "<cac:Signature><cbc:ID schemeID=\"VKN_TCKN\">1234567890</cbc:ID></cac:Signature><cac:AccountingSupplierParty>"}},
         "SignatureCountCheck"},
        {"signature id", {{"<cac:AccountingSupplierParty>",
                           "<cac:Signature><cbc:ID schemeID=\"VKN\">1234567890</cbc:ID></cac:Signature><cac:AccountingSupplierParty>"}},
         "SignatureCheck"},
        {"zero VAT without reason",
         {{"<cbc:TaxAmount currencyID=\"TRY\">50.00</cbc:TaxAmount><cbc:Percent>20",
           "<cbc:TaxAmount currencyID=\"TRY\">0.00</cbc:TaxAmount><cbc:Percent>0"}},
         "TaxExemptionReasonCheck"},
        {"exemption code on a sale",
         {{"<cac:TaxScheme><cbc:Name>KDV</cbc:Name>",
           "<cbc:TaxExemptionReasonCode>301</cbc:TaxExemptionReasonCode><cbc:TaxExemptionReason>Mal ihracatı</cbc:TaxExemptionReason>"
           "<cac:TaxScheme><cbc:Name>KDV</cbc:Name>"}},
         "TaxExemptionReasonCodeCheck"},
    };
    const CheckReport clean = check_text(kInvoice);
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // The rule must be silent on the clean invoice, or the case would pass without its edit
        // doing anything.
        ASSERT_TRUE(of_rule(clean, fault.rule).empty());
        const CheckReport r = check_text(with(kInvoice, fault.edits));
        const auto found = of_rule(r, fault.rule);
        // Fatal, since front() of an empty vector is undefined; the listing shows which rules did
        // report.
        ASSERT_FALSE(found.empty()) << "expected " << fault.rule << ", got:\n" << listing(r);
        EXPECT_EQ(found.front()->severity, Severity::Error);
        EXPECT_EQ(found.front()->family, ebelge::checks::Family::Gib);
        EXPECT_FALSE(found.front()->text.empty());
        EXPECT_EQ(r.status(), ebelge::checks::Status::Errors);
    }
}

TEST(Checks, WithholdingRulesCompareCodeAndPercentAsWritten) {
    const std::string base = withholding_invoice();
    // Code 606 with 90 is an accepted pair, so the changes below fail for the code or the percent
    // and not for the rest of the invoice.
    EXPECT_TRUE(of_rule(check_text(base), "WithholdingTaxTotalCheck").empty());
    // 90.00 equals 90 as a number and must still be refused, because the percent is matched as
    // text and not as an amount.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"<cbc:Percent>90</cbc:Percent><cac:TaxCategory><cac:TaxScheme><cbc:Name>Personel",
              "<cbc:Percent>90.00</cbc:Percent><cac:TaxCategory><cac:TaxScheme><cbc:Name>Personel"},
             {"<cbc:TaxTypeCode>606", "<cbc:TaxTypeCode>650"},
             {"<cbc:Percent>90</cbc:Percent><cac:TaxCategory><cac:TaxScheme><cbc:Name>Personel",
              "<cbc:Percent>50</cbc:Percent><cac:TaxCategory><cac:TaxScheme><cbc:Name>Personel"}}) {
        SCOPED_TRACE(to);
        EXPECT_FALSE(of_rule(check_text(with(base, {{from, to}})), "WithholdingTaxTotalCheck").empty());
    }
}

// Here declared is the figure the document gives and computed the one the checks arrive at, both
// as text, so the number of decimals counts as well.
struct Slip {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* rule;
    const char* declared;
    const char* computed;
};

TEST(Checks, ArithmeticNamesBothFigures) {
    // What follows an amount decides which one is edited: a line break marks a TaxTotal's own
    // TaxAmount, the Percent tag the one in its subtotal. To set the subtotals against the lines,
    // the document first has to agree with itself: 260 × 20 % = 52, TaxTotal 52, and 250 + 52 =
    // 302 in both totals. What is left is 52 against the lines' 40 + 10 = 50. With 100 prepaid,
    // 300 − 100 = 200 is payable.
    const std::vector<Slip> slips = {
        {"line amount", {{">200.00</cbc:LineExtensionAmount>", ">201.00</cbc:LineExtensionAmount>"}}, "arith.line-amount", "201.00", "200.00"},
        {"discounted line", {{">50.00</cbc:LineExtensionAmount>", ">55.00</cbc:LineExtensionAmount>"}}, "arith.line-amount", "55.00", "50.00"},
        {"line subtotal", {{">40.00</cbc:TaxAmount><cbc:Percent>", ">41.00</cbc:TaxAmount><cbc:Percent>"}}, "arith.line-tax-subtotal", "41.00", "40.00"},
        {"line tax total", {{"<cbc:TaxAmount currencyID=\"TRY\">40.00</cbc:TaxAmount>\n", "<cbc:TaxAmount currencyID=\"TRY\">44.00</cbc:TaxAmount>\n"}},
         "arith.line-tax-total", "44.00", "40.00"},
        {"document subtotal", {{">50.00</cbc:TaxAmount><cbc:Percent>", ">55.00</cbc:TaxAmount><cbc:Percent>"}}, "arith.tax-subtotal", "55.00", "50.00"},
        {"tax total", {{"<cbc:TaxAmount currencyID=\"TRY\">50.00</cbc:TaxAmount>\n", "<cbc:TaxAmount currencyID=\"TRY\">52.00</cbc:TaxAmount>\n"}},
         "arith.tax-total", "52.00", "50.00"},
        {"subtotals against the lines",
         {{"<cbc:TaxableAmount currencyID=\"TRY\">250.00</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"TRY\">50.00",
           "<cbc:TaxableAmount currencyID=\"TRY\">260.00</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"TRY\">52.00"},
          {"<cbc:TaxAmount currencyID=\"TRY\">50.00</cbc:TaxAmount>\n", "<cbc:TaxAmount currencyID=\"TRY\">52.00</cbc:TaxAmount>\n"},
          {">300.00</cbc:TaxInclusiveAmount>", ">302.00</cbc:TaxInclusiveAmount>"},
          {">300.00</cbc:PayableAmount>", ">302.00</cbc:PayableAmount>"}},
         "arith.tax-vs-lines", "52.00", "50.00"},
        {"lines against LineExtensionAmount", {{">250.00</cbc:LineExtensionAmount>", ">260.00</cbc:LineExtensionAmount>"}},
         "arith.line-extension-total", "260.00", "250.00"},
        {"TaxExclusiveAmount", {{">250.00</cbc:TaxExclusiveAmount>", ">240.00</cbc:TaxExclusiveAmount>"}}, "arith.tax-exclusive", "240.00", "250.00"},
        {"TaxInclusiveAmount", {{">300.00</cbc:TaxInclusiveAmount>", ">310.00</cbc:TaxInclusiveAmount>"}}, "arith.tax-inclusive", "310.00", "300.00"},
        {"PayableAmount", {{">300.00</cbc:PayableAmount>", ">299.98</cbc:PayableAmount>"}}, "arith.payable", "299.98", "300.00"},
        {"payable with prepaid", {{"<cbc:PayableAmount", "<cbc:PrepaidAmount currencyID=\"TRY\">100</cbc:PrepaidAmount><cbc:PayableAmount"}},
         "arith.payable", "300.00", "200.00"},
    };
    for (const Slip& s : slips) {
        SCOPED_TRACE(s.name);
        const CheckReport r = check_text(with(kInvoice, s.edits));
        // A changed amount can upset the sums built on it as well, such as a line of 201.00 under
        // a total of 250.00, so the report is searched for the named rule alone.
        const auto found = of_rule(r, s.rule);
        ASSERT_FALSE(found.empty()) << "expected " << s.rule << ", got:\n" << listing(r);
        EXPECT_EQ(found.front()->severity, Severity::Error);
        EXPECT_EQ(found.front()->family, ebelge::checks::Family::Arithmetic);
        EXPECT_EQ(found.front()->declared, std::optional<std::string>(s.declared));
        EXPECT_EQ(found.front()->computed, std::optional<std::string>(s.computed));
    }
}

TEST(Checks, ToleranceIsOneCentForOneAmount) {
    // A difference of 0.01 is still accepted and 0.02 is not, so the bound itself belongs to the
    // tolerance.
    EXPECT_TRUE(of_rule(check_text(with(kInvoice, {{">300.00</cbc:PayableAmount>", ">300.01</cbc:PayableAmount>"}})), "arith.payable").empty());
    EXPECT_FALSE(of_rule(check_text(with(kInvoice, {{">300.00</cbc:PayableAmount>", ">300.02</cbc:PayableAmount>"}})), "arith.payable").empty());
    // Two lines: max(0.01, 0.005 × 2) = 0.01 either way.
    EXPECT_TRUE(of_rule(check_text(with(kInvoice, {{">250.00</cbc:LineExtensionAmount>", ">250.01</cbc:LineExtensionAmount>"},
                                                    {">250.00</cbc:TaxExclusiveAmount>", ">250.01</cbc:TaxExclusiveAmount>"}})),
                        "arith.line-extension-total")
                    .empty());
    // The tolerance is 0.005 for each amount summed, but not below 0.01: one amount gives 0.005,
    // raised to 0.010; ten give 0.050. Three decimals are printed so that half cents would show.
    EXPECT_EQ(ebelge::checks::sum_tolerance(1).text(3), "0.010");
    EXPECT_EQ(ebelge::checks::sum_tolerance(10).text(3), "0.050");
}

TEST(Checks, WithholdingConventionsAreNamedNotCalledSlips) {
    const std::string base = withholding_invoice();
    const CheckReport net = check_text(base);
    // TaxTotal says 5.00 over a subtotal of 50.00. Because 50.00 less the 45.00 withheld is
    // exactly 5.00, this is named as a convention and no arithmetic error is raised.
    EXPECT_FALSE(of_rule(net, "convention.tax-total-net-of-withholding").empty()) << listing(net);
    EXPECT_TRUE(errors_of(net, ebelge::checks::Family::Arithmetic).empty()) << listing(net);
    // A gross TaxTotal is right too.
    const CheckReport gross = check_text(with(base, {{"<cac:TaxTotal><cbc:TaxAmount currencyID=\"TRY\">5.00",
                                                      "<cac:TaxTotal><cbc:TaxAmount currencyID=\"TRY\">50.00"}}));
    // With 50.00 the total equals its subtotal, so even the convention's finding goes away.
    EXPECT_TRUE(gross.findings.empty()) << listing(gross);
    // But the payable amount always loses the withheld VAT, and the withholding is its percent of the VAT.
    const CheckReport payable = check_text(with(base, {{">255.00</cbc:PayableAmount>", ">300.00</cbc:PayableAmount>"}}));
    ASSERT_FALSE(of_rule(payable, "arith.payable").empty()) << listing(payable);
    EXPECT_EQ(of_rule(payable, "arith.payable").front()->computed, std::optional<std::string>("255.00"));
    // 90 % of 50.00 is 45.00, so a withheld 40.00 is wrong even though code and percent are an
    // accepted pair.
    const CheckReport rate = check_text(with(base, {{"<cbc:TaxAmount currencyID=\"TRY\">45.00</cbc:TaxAmount><cbc:Percent>",
                                                     "<cbc:TaxAmount currencyID=\"TRY\">40.00</cbc:TaxAmount><cbc:Percent>"}}));
    ASSERT_FALSE(of_rule(rate, "arith.withholding-subtotal").empty()) << listing(rate);
    EXPECT_EQ(of_rule(rate, "arith.withholding-subtotal").front()->computed, std::optional<std::string>("45.00"));
    // The withholding's base is set to the goods' 250.00 here; it has to be the VAT of 50.00 that
    // the withholding is taken from, and a rule of its own says so.
    const CheckReport base_wrong = check_text(with(base, {{"<cbc:TaxableAmount currencyID=\"TRY\">50.00</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"TRY\">45.00",
                                                           "<cbc:TaxableAmount currencyID=\"TRY\">250.00</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"TRY\">45.00"}}));
    EXPECT_FALSE(of_rule(base_wrong, "arith.withholding-base").empty()) << listing(base_wrong);
}

// The totals are moved with the line so that they still add up: 200 + 60 = 260, and 260 + 50 VAT =
// 310. The line's VAT stays at 20 % of the 50 left after the discount.
TEST(Checks, ALineAmountBeforeItsDiscountsIsAConvention) {
    // 1.5 × 40 = 60 before the 10 discount: the layout of real documents, named as a warning.
    const CheckReport r = check_text(with(kInvoice, {{">50.00</cbc:LineExtensionAmount>", ">60.00</cbc:LineExtensionAmount>"},
                                                     {">250.00</cbc:LineExtensionAmount>", ">260.00</cbc:LineExtensionAmount>"},
                                                     {">250.00</cbc:TaxExclusiveAmount>", ">260.00</cbc:TaxExclusiveAmount>"},
                                                     {">300.00</cbc:TaxInclusiveAmount>", ">310.00</cbc:TaxInclusiveAmount>"},
                                                     {">300.00</cbc:PayableAmount>", ">310.00</cbc:PayableAmount>"}}));
    // One finding, because the other line has no discount and its gross and net amounts are the
    // same.
    ASSERT_EQ(of_rule(r, "convention.gross-line-amount").size(), 1u) << listing(r);
    EXPECT_EQ(of_rule(r, "convention.gross-line-amount")[0]->severity, Severity::Warning);
    // The two rules exclude each other: an amount equal to quantity × price without the discount
    // must not also be reported as a wrong line amount.
    EXPECT_TRUE(of_rule(r, "arith.line-amount").empty()) << listing(r);
}

struct Identity {
    const char* name;
    std::pair<std::string, std::string> edit;
    const char* rule;
};

TEST(Checks, IdentitiesAreWarnings) {
    // Three cases change the last digit and keep the length; the fourth drops a digit, leaving 25
    // characters where a TR IBAN has 26.
    const std::vector<Identity> cases = {
        {"VKN check digit", {">1234567890<", ">1234567891<"}, "identity.vkn-check-digit"},
        {"TCKN checksum", {">10000000146<", ">10000000147<"}, "identity.tckn-checksum"},
        {"IBAN mod 97", {">TR330006100519786457841326<", ">TR330006100519786457841327<"}, "identity.iban"},
        {"TR IBAN length", {">TR330006100519786457841326<", ">TR33000610051978645784132<"}, "identity.iban"},
    };
    for (const Identity& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckReport r = check_text(with(kInvoice, {c.edit}));
        const auto found = of_rule(r, c.rule);
        ASSERT_EQ(found.size(), 1u) << listing(r);
        EXPECT_EQ(found.front()->severity, Severity::Warning);
        // This status also shows that no error came with the warning: the altered VKN, for
        // example, still has ten digits, which satisfies GİB's length rule.
        EXPECT_EQ(r.status(), ebelge::checks::Status::Warnings) << listing(r);
    }
    EXPECT_TRUE(ebelge::checks::vkn_check_digit_ok("9876543217"));
    EXPECT_FALSE(ebelge::checks::vkn_check_digit_ok("1111111111"));
    // The digits in odd places add up to 5; times 7, less the 4 of the even places, that gives 31,
    // so the tenth digit is 1. The first ten digits add up to 10, so the last is 0.
    EXPECT_TRUE(ebelge::checks::tckn_checksum_ok("11111111110"));
    EXPECT_FALSE(ebelge::checks::tckn_checksum_ok("01111111110"));
    // A German IBAN has 22 characters, so the length of 26 must not be asked of other countries.
    EXPECT_TRUE(ebelge::checks::iban_ok("DE89370400440532013000"));
}

TEST(Checks, ALineFaultOnEveryLineIsSummedUpAfterTwenty) {
    std::string lines;
    // Cuts the first line out, end tag included: 18 is the length of that tag.
    const std::string line = kInvoice.substr(kInvoice.find("<cac:InvoiceLine>"), kInvoice.find("</cac:InvoiceLine>") + 18 - kInvoice.find("<cac:InvoiceLine>"));
    for (int i = 0; i < 30; ++i) lines += with(line, {{"unitCode=\"C62\"", "unitCode=\"XX\""}});
    // The totals in the head are kept and no longer fit thirty lines. This test does not look at
    // what the arithmetic makes of that.
    const std::string text = kInvoice.substr(0, kInvoice.find("<cac:InvoiceLine>")) + lines + "</Invoice>\n";
    const CheckReport r = check_text(text);
    const auto found = of_rule(r, "GeneralUnitCodeCheck");
    // Thirty lines break the rule: 20 findings are kept and one more sums up the other 30 − 20 =
    // 10. Fatal, as the checks below index up to 20.
    ASSERT_EQ(found.size(), 21u) << listing(r);
    // Line positions count from 0, so the kept findings run from 0 to 19.
    EXPECT_EQ(found[0]->where.line, std::optional<std::size_t>(0));
    EXPECT_EQ(found[19]->where.line, std::optional<std::size_t>(19));
    EXPECT_FALSE(found[20]->where.line.has_value());
    EXPECT_NE(found[20]->message.find("10 more lines"), std::string::npos) << found[20]->message;
}

TEST(Checks, LinesSharedWithASecondThreadGiveTheSameRecordAsInTurn) {
    // 1,200 lines, held in a tree, are checked on two threads in runs of 128, each run into its own
    // sums and findings. A slip on lines 586-615 runs across runs (20 kept, then the summary names
    // line 606), a bad unit code on 25 lines of a later run, and the document's total is set
    // against the sum of every run.
    const std::size_t from = kInvoice.find("<cac:InvoiceLine>");
    const std::string line = kInvoice.substr(from, kInvoice.find("</cac:InvoiceLine>") + 18 - from);
    std::string lines;
    for (int i = 0; i < 1200; ++i) {
        std::string l = line;
        if (i >= 585 && i < 615) l = with(l, {{">200.00</cbc:LineExtensionAmount>", ">201.00</cbc:LineExtensionAmount>"}});
        if (i >= 900 && i < 925) l = with(l, {{"unitCode=\"C62\"", "unitCode=\"XX\""}});
        lines += l;
    }
    const std::string text = kInvoice.substr(0, from) + lines + "</Invoice>\n";
    ebelge::xml::Document whole;
    ASSERT_TRUE(whole.load(text).ok());
    // This tree was loaded without a checker, so its lines are all still there to be shared out;
    // check_text() takes them while parsing.
    const CheckReport held = ebelge::checks::check_tree(whole, {kToday});
    const CheckReport streamed = check_text(text);
    // Comparing the JSON covers the order of the findings as well as their figures; what the two
    // threads find has to be joined in the order of the lines for this to hold.
    EXPECT_EQ(ebelge::checks::to_json(held), ebelge::checks::to_json(streamed));

    const std::string all = listing(held);
    EXPECT_NE(all.find("10 more lines (first: line 606)"), std::string::npos) << all;
    EXPECT_NE(all.find("5 more lines (first: line 921)"), std::string::npos) << all;
    EXPECT_NE(all.find("240030.00"), std::string::npos) << all;  // 1,200 × 200 and 30 × 1 more
}

TEST(Checks, DecimalsAreExact) {
    EXPECT_EQ(Decimal::parse("9716.46")->text(2), "9716.46");
    // Half a cent rounds away from zero, below zero too: −0.005 becomes −0.01, not 0.00.
    EXPECT_EQ(Decimal::parse("-0.005")->text(2), "-0.01");
    EXPECT_EQ(Decimal::parse("0.0000000000")->text(2), "0.00");
    // A comma is no decimal point, and a point alone has no digit; such texts are refused rather
    // than read as zero or cut short.
    EXPECT_FALSE(Decimal::parse("1,5").has_value());
    EXPECT_FALSE(Decimal::parse("").has_value());
    EXPECT_FALSE(Decimal::parse(".").has_value());
    EXPECT_EQ(Decimal::parse("1.9985")->times(*Decimal::parse("922"))->text(2), "1842.62");
    // 10^12 × 10^6 = 10^18. At ten decimals that is 10^28 units, more than 64 bits can hold.
    EXPECT_EQ(Decimal::parse("1000000000000")->times(*Decimal::parse("1000000"))->text(0), "1000000000000000000");
    EXPECT_EQ(Decimal::parse("10")->divided_by(*Decimal::parse("3"))->text(4), "3.3333");
    EXPECT_EQ(Decimal::parse("18.00")->plain(), "18");
    // Beyond 19 whole digits and beyond 10 decimals (rounded at the 11th).
    EXPECT_EQ(Decimal::parse("123456789012345678901234.5")->text(1), "123456789012345678901234.5");
    EXPECT_EQ(Decimal::parse("-9999999999999999999.99")->text(2), "-9999999999999999999.99");
    // One unit is 10^-10. A 5 in the eleventh place rounds up to one unit; 4999 from there on
    // rounds down to none.
    EXPECT_EQ(Decimal::parse("0.00000000005")->units(), 1);
    EXPECT_EQ(Decimal::parse("0.00000000004999")->units(), 0);
    EXPECT_EQ(Decimal::parse("+3.5")->plain(), "3.5");
    // 28 whole digits are refused, where the 24 above are kept exactly: too large a number gives
    // no value rather than a wrong one.
    EXPECT_FALSE(Decimal::parse("1234567890123456789012345678").has_value());  // past what the checks hold
    EXPECT_FALSE(Decimal::parse("1.2.3").has_value());
    EXPECT_FALSE(Decimal::parse("-").has_value());
}

TEST(Checks, JsonRecordCarriesCountsAndFigures) {
    const CheckReport r = check_text(with(kInvoice, {{">300.00</cbc:PayableAmount>", ">299.00</cbc:PayableAmount>"},
                                                     {">1234567890<", ">1234567891<"}}));
    const std::string json = ebelge::checks::to_json(r);
    EXPECT_NE(json.find("\"status\":\"errors\""), std::string::npos) << json;
    // Matched as one piece of text, so the order of the keys and the absence of spaces are part of
    // what is checked.
    EXPECT_NE(json.find("\"counts\":{\"errors\":1,\"warnings\":1,\"infos\":0}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"declared\":\"299.00\",\"computed\":\"300.00\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"release\":\"20260312\""), std::string::npos) << json;
}

// ---- GİB's published samples ----------------------------------------------------------------

TEST(ChecksOnGibSamples, OtvAndIstisnaGiveExactlyTheirSlips) {
    EBELGE_NEEDS_CORPUS();
    const fs::path gib = ebelge::testing::corpus_dir() / "gib" / "invoice";
    const CheckReport otv = check_file((gib / "OTV.xml").string());
    const auto otv_slips = errors_of(otv, ebelge::checks::Family::Arithmetic);
    // Exactly one slip: a second would be a new claim against a published sample. The 9718.48
    // declared and the 9716.46 computed are 2.02 apart, far beyond a cent.
    ASSERT_EQ(otv_slips.size(), 1u) << listing(otv);
    EXPECT_EQ(otv_slips[0]->rule, "arith.tax-inclusive");
    EXPECT_EQ(otv_slips[0]->declared, std::optional<std::string>("9718.48"));
    EXPECT_EQ(otv_slips[0]->computed, std::optional<std::string>("9716.46"));

    const CheckReport istisna = check_file((gib / "ISTISNA-1.xml").string());
    const auto istisna_slips = errors_of(istisna, ebelge::checks::Family::Arithmetic);
    ASSERT_EQ(istisna_slips.size(), 1u) << listing(istisna);
    EXPECT_EQ(istisna_slips[0]->rule, "arith.tax-exclusive");
    // The declared figure is shown as the document writes it, without decimals, while the computed
    // one is given with two.
    EXPECT_EQ(istisna_slips[0]->declared, std::optional<std::string>("26475"));
    EXPECT_EQ(istisna_slips[0]->computed, std::optional<std::string>("22425.00"));
}

TEST(ChecksOnGibSamples, TevkifatNetTaxTotalIsAConventionAndTemelBreaksInvoiceId) {
    EBELGE_NEEDS_CORPUS();
    const fs::path gib = ebelge::testing::corpus_dir() / "gib" / "invoice";
    const CheckReport tevkifat = check_file((gib / "TEVKIFAT.xml").string());
    EXPECT_TRUE(errors_of(tevkifat, ebelge::checks::Family::Arithmetic).empty()) << listing(tevkifat);
    const auto net = of_rule(tevkifat, "convention.tax-total-net-of-withholding");
    ASSERT_EQ(net.size(), 1u) << listing(tevkifat);
    // A total net of withholding ranks as Info, the special base below as a Warning; neither
    // counts as an arithmetic error.
    EXPECT_EQ(net[0]->severity, Severity::Info);

    const CheckReport temel = check_file((gib / "TemelFaturaOrnegi.xml").string());
    const auto id = of_rule(temel, "InvoiceIDCheck");
    ASSERT_EQ(id.size(), 1u) << listing(temel);
    EXPECT_EQ(id[0]->severity, Severity::Error);

    const CheckReport ozel = check_file((gib / "OZELMATRAH.xml").string());
    EXPECT_TRUE(errors_of(ozel, ebelge::checks::Family::Arithmetic).empty()) << listing(ozel);
    ASSERT_EQ(of_rule(ozel, "convention.special-base-vat").size(), 1u) << listing(ozel);
    EXPECT_EQ(of_rule(ozel, "convention.special-base-vat")[0]->severity, Severity::Warning);
}

// ---- the real corpus ------------------------------------------------------------------------

// Every error on the documents that went through GİB, each looked at: the rule it names is
// broken by the document as written.
const std::set<std::pair<std::string, std::string>> kCorpusErrorsLookedAt = {
#include "checks_corpus_verdicts.inc"
};

TEST(ChecksOnCorpus, EveryErrorIsOneLookedAt) {
    EBELGE_NEEDS_CORPUS();
    std::vector<fs::path> files = ebelge::testing::xml_files(ebelge::testing::corpus_dir());
    for (const fs::path& p : ebelge::testing::xml_files(ebelge::testing::corpus_dir() / "more-kinds")) files.push_back(p);
    std::set<std::pair<std::string, std::string>> seen;
    for (const fs::path& p : files) {
        // Goes through the command and not through check_text(), and no day is passed, so kToday
        // has no part in these results.
        const auto report = ebelge::commands::check_document(p.string());
        if (!report) continue;  // not an e-document the viewer reads
        for (const Finding& f : report.value().findings) {
            if (f.severity != Severity::Error) continue;
            // The key is the file name without its folder plus the rule, so files of one name
            // share their entries and repeats of a rule within a file count once.
            const std::pair<std::string, std::string> key{p.filename().string(), f.rule};
            seen.insert(key);
            EXPECT_TRUE(kCorpusErrorsLookedAt.count(key)) << key.first << ": " << f.rule << " @ " << f.where.path << ": " << f.message;
        }
    }
    // The other direction: an entry whose error no longer appears fails too, so the list has to
    // shrink with the checks as well as grow.
    for (const auto& key : kCorpusErrorsLookedAt) EXPECT_TRUE(seen.count(key)) << "no longer found: " << key.first << " " << key.second;
}

// The same record whether the lines are checked as they are parsed (and let go) or from a tree
// held whole.
TEST(ChecksOnCorpus, StreamedLinesGiveTheSameRecordAsAWholeTree) {
    EBELGE_NEEDS_CORPUS();
    std::vector<fs::path> files = ebelge::testing::xml_files(ebelge::testing::corpus_dir());
    for (const fs::path& p : ebelge::testing::xml_files(ebelge::testing::corpus_dir() / "gib" / "invoice")) files.push_back(p);
    for (const fs::path& p : files) {
        SCOPED_TRACE(p.string());
        // The reading done in check_file() is repeated here because the same text is needed for
        // both ways of checking.
        std::ifstream in(p, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        ebelge::xml::Document whole;
        // A text that does not parse has no record to compare and is passed over. No checker is
        // given to load() here, so the tree keeps its lines.
        if (!whole.load(text)) continue;
        const std::string held = ebelge::checks::to_json(ebelge::checks::check_tree(whole, {kToday}));
        EXPECT_EQ(ebelge::checks::to_json(check_text(text)), held);
    }
}
