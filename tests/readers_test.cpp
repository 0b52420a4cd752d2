/*
 * Feeds small UBL texts to the reader and compares the resulting document models, and the JSON
 * written from them, with exact expectations. The helpers wrap a fragment in a root element with
 * the needed namespace bindings, parse it, and unpack the variant into the expected document kind,
 * so a test can state just the elements it is about. Checks then go either straight to model
 * fields or through the JSON text, where member order and the difference between null, an empty
 * string and "0" also count. The tests share constant strings but no mutable state, so they can
 * run in any order. The last one reads the same text directly and through a loaded tree and
 * requires equal output.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <tuple>

#include "model/json_writer.hpp"
#include "parser/access.hpp"
#include "parser/ebelge_reader.hpp"
#include "parser/readers.hpp"

using namespace ebelge;
using namespace ebelge::xml;

namespace {

// Declared on the root by the text helpers, so fragments can use these five prefixes without
// binding them. A fragment that needs another prefix has to declare it itself, as the tests with
// x141 and x do. The values come from the ns constants, so the test texts follow the same
// namespaces the reader code is given.
const std::string bindings = "xmlns:cbc='" + std::string(ns::cbc) + "' xmlns:cac='" + std::string(ns::cac) +
                             "' xmlns:ext='" + std::string(ns::ext) + "' xmlns:ds='" + std::string(ns::ds) +
                             "' xmlns:xades='" + std::string(ns::xades) + "'";

// The body is pasted in unescaped and has to be well-formed XML on its own. Unprefixed elements
// inside it fall into the invoice namespace, because the root makes that the default.
std::string invoice_text(const std::string& body) {
    return "<Invoice xmlns='" + std::string(ns::invoice) + "' " + bindings + ">" + body + "</Invoice>";
}
// The name is used for both the start and the end tag, so the text stays well-formed for whatever
// kind is passed. Name and namespace are separate arguments because detection looks at both.
std::string root_text(const char* name, std::string_view ns, const std::string& body) {
    return "<" + std::string(name) + " xmlns='" + std::string(ns) + "' " + bindings + ">" + body + "</" + name + ">";
}
// Same layout as the invoice text, with the despatch advice namespace as default; the cbc and cac
// prefixes keep their meaning, so one party or signature fragment works under either root.
std::string despatch_text(const std::string& body) {
    return "<DespatchAdvice xmlns='" + std::string(ns::despatch_advice) + "' " + bindings + ">" + body +
           "</DespatchAdvice>";
}

// Parses the wrapped body and takes the invoice out of the variant. The check is an EXPECT because
// GoogleTest's ASSERT macros return without a value and so cannot be used in a function that
// returns one. If detection picked another kind, std::get throws std::bad_variant_access, which
// fails the calling test instead of handing back a wrong document.
InvoiceDocument invoice(const std::string& body) {
    auto r = read_ebelge(invoice_text(body));
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
    return std::get<InvoiceDocument>(std::move(r).value());
}
// Works like the invoice helper, but demands the despatch alternative of the variant. Bodies that
// hold invoice elements are still parsed as a despatch advice, since the root settles the kind.
DespatchAdviceDocument despatch(const std::string& body) {
    auto r = read_ebelge(despatch_text(body));
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
    return std::get<DespatchAdviceDocument>(std::move(r).value());
}

// The document type appears in no parameter, so callers have to name it explicitly. Inside the
// template, Document means that type argument and hides the tree class of the same name that the
// last test uses.
template <class Document>
Document read_as(const char* name, std::string_view ns, const std::string& body) {
    // The error text is attached to the failure, so a malformed fragment shows up with the
    // parser's message and position rather than as a puzzling field mismatch later.
    auto r = read_ebelge(root_text(name, ns, body));
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
    // The type argument must match the kind that the name and namespace lead to. A mismatched pair
    // ends in std::bad_variant_access here.
    return std::get<Document>(std::move(r).value());
}
// Ties the model type to the element name and namespace that select it, so the tests cannot
// combine them wrongly.
ReceiptAdviceDocument receipt_advice(const std::string& body) {
    return read_as<ReceiptAdviceDocument>("ReceiptAdvice", ns::receipt_advice, body);
}
ApplicationResponseDocument application_response(const std::string& body) {
    return read_as<ApplicationResponseDocument>("ApplicationResponse", ns::application_response, body);
}

// The identity every kind reads the same way: number, UUID, issue date and time.
using Identity = std::tuple<std::string, std::string, std::string, OptionalText>;
// Takes the common header type, which lets one comparison serve all five kinds. The first three
// parts are plain strings, so a missing one reads as "", while a missing issue time stays
// std::nullopt and is distinguishable from an empty one.
Identity identity(const DocumentHeader& d) { return {d.id, d.uuid, d.issue_date, d.issue_time}; }

// Takes the variant, so a concrete document converts implicitly at the call. Parsing into a
// separate rapidjson document copies the strings, which is why the temporary text from to_json may
// go away right after. The parse check also makes each use a test that the writer's output is
// valid JSON.
rapidjson::Document json_of(const EBelgeDocument& d) {
    rapidjson::Document j;
    j.Parse(to_json(d).c_str());
    EXPECT_FALSE(j.HasParseError());
    return j;
}

// RapidJSON keeps members in the order they were parsed, so comparing this list with an expected
// one pins the order of the writer's output as well as the set of names. The value has to be an
// object; GetObject asserts otherwise. Names are copied out, so the result outlives the parsed
// document.
std::vector<std::string> keys_of(const rapidjson::Value& object) {
    std::vector<std::string> keys;
    for (const auto& m : object.GetObject()) keys.emplace_back(m.name.GetString());
    return keys;
}

// Builds the two-level form in which invoices, credit notes, despatch advices and receipt advices
// carry a party: a role element, then cac:Party. Application responses put the party's fields
// directly in the role element, so their test writes them without this helper.
std::string wrap_party(const std::string& wrapper, const std::string& party) {
    return "<cac:" + wrapper + "><cac:Party>" + party + "</cac:Party></cac:" + wrapper + ">";
}

// Places the signature at the path the reader searches: extensions, extension, content, then
// ds:Signature as a direct child. An empty argument still produces a signature element, which is
// enough for the model to have a signature.
std::string signature_text(const std::string& signature_body) {
    return "<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent><ds:Signature>" + signature_body +
           "</ds:Signature></ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>";
}

}  // namespace

// The rows fix the order of the decision. A known namespace wins over the element name:
// DespatchAdvice in the Invoice-2 namespace is read as an invoice. With no namespace or an unknown
// one, the local name decides, and case matters: Invoice under urn:other is accepted, while
// invoice in lower case is unsupported. The prefix plays no part.
TEST(Detection, RootIdentityDecidesTheReader) {
    // The outcome column holds either a document type name or the complete error text, so accepted
    // and refused inputs can share one table. Positions are part of the errors: "<Invoice>" has
    // nine characters, so the missing end is reported at column 10.
    const struct {
        const char* text;
        const char* outcome;
    } cases[] = {
        {"<p:Invoice xmlns:p='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2'/>", "Invoice"},
        {"<Invoice/>", "Invoice"},
        {"<Invoice xmlns='urn:other'/>", "Invoice"},
        {"<DespatchAdvice/>", "DespatchAdvice"},
        {"<DespatchAdvice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2'/>", "Invoice"},
        {"<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:DespatchAdvice-2'/>", "DespatchAdvice"},
        {"<Other xmlns='urn:oasis:names:specification:ubl:schema:xsd:DespatchAdvice-2'/>", "DespatchAdvice"},
        {"<n:CreditNote xmlns:n='urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2'/>", "CreditNote"},
        {"<ReceiptAdvice xmlns='urn:oasis:names:specification:ubl:schema:xsd:ReceiptAdvice-2'/>", "ReceiptAdvice"},
        {"<ApplicationResponse xmlns='urn:oasis:names:specification:ubl:schema:xsd:ApplicationResponse-2'/>",
         "ApplicationResponse"},
        {"<CreditNote/>", "CreditNote"},
        {"<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:ReceiptAdvice-2'/>", "ReceiptAdvice"},
        {"<ApplicationResponse xmlns='urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2'/>", "CreditNote"},
        {"<Order xmlns='urn:oasis:names:specification:ubl:schema:xsd:Order-2'/>",
         "[UNSUPPORTED] Unsupported document type: namespace='urn:oasis:names:specification:ubl:schema:xsd:Order-2', "
         "element='Order'"},
        {"<Voucher xmlns='http://integrator.example/voucher'/>",
         "[UNSUPPORTED] Unsupported document type: namespace='http://integrator.example/voucher', element='Voucher'"},
        {"<creditnote/>", "[UNSUPPORTED] Unsupported document type: namespace='', element='creditnote'"},
        {"<html/>", "[UNSUPPORTED] Unsupported document type: namespace='', element='html'"},
        {"<invoice/>", "[UNSUPPORTED] Unsupported document type: namespace='', element='invoice'"},
        {"<!DOCTYPE Invoice><Invoice/>",
         "[XML_PARSE_ERROR] document type declaration (DOCTYPE) is not allowed at line 1, column 1"},
        {"<Invoice>", "[XML_PARSE_ERROR] no element found at line 1, column 10"},
    };
    // Uses EXPECT in the loop, so one wrong row does not hide the rows after it; the input text is
    // printed to tell them apart.
    for (const auto& c : cases) {
        const auto r = read_ebelge(c.text);
        // Folds both results into one string: the name of the detected kind, or the error with its
        // bracketed code. A text that was wrongly accepted then fails by showing the kind it was
        // taken for.
        const std::string outcome =
            r.ok() ? std::string(document_type_name(document_type_of(r.value()))) : r.error().text();
        EXPECT_EQ(outcome, c.outcome) << c.text;
    }
}

// Comparing the whole string fixes member order and how absence is written: optional members are
// null, required text is "", lists are empty arrays and the document currency falls back to TRY.
// With no monetary total element, its amounts have an empty value and an empty currency, unlike a
// total that is present but lacks some amounts, where "0" and TRY appear.
TEST(InvoiceReader, EmptyInvoiceHasEveryDefault) {
    const auto j = json_of(invoice(""));
    EXPECT_EQ(to_json(invoice("")),
              R"({"document_type":"Invoice","id":"","uuid":"","issue_date":"","issue_time":null,)"
              R"("invoice_type_code":"","profile_id":"","document_currency_code":"TRY","notes":[],"line_count":null,)"
              R"("copy_indicator":null,"ubl_version_id":null,"customization_id":null,"order_reference":null,)"
              R"("despatch_reference":null,)"
              R"("supplier":{"name":"","identifications":[],"address":null,"tax_office":null,"contact":null,"website":null},)"
              R"("customer":{"name":"","identifications":[],"address":null,"tax_office":null,"contact":null,"website":null},)"
              R"("lines":[],"tax_total":null,"withholding_tax_total":null,)"
              R"("monetary_total":{"line_extension_amount":{"value":"","currency":""},)"
              R"("tax_exclusive_amount":{"value":"","currency":""},"tax_inclusive_amount":{"value":"","currency":""},)"
              R"("allowance_total_amount":null,"payable_amount":{"value":"","currency":""}},"signature":null})");
    // The despatch party names belong to other kinds and must not leak into an invoice. Building j
    // also proves that the compared text parses as JSON.
    EXPECT_FALSE(j.HasMember("despatch_supplier"));
}

// Covers the plain header values together with the choices around them: surrounding blanks are
// trimmed, the first of repeated elements wins, and amounts are read independently of the document
// currency. The body deliberately mixes USD for the document with EUR for one amount, so a reader
// that copied one into the other would fail.
TEST(InvoiceReader, HeaderFields) {
    const auto d = invoice(
        "<cbc:UBLVersionID>2.1</cbc:UBLVersionID><cbc:CustomizationID>TR1.2</cbc:CustomizationID>"
        "<cbc:ProfileID>TEMELFATURA</cbc:ProfileID><cbc:ID> ABC2024000000001 </cbc:ID><cbc:ID>second</cbc:ID>"
        "<cbc:CopyIndicator>false</cbc:CopyIndicator><cbc:UUID>u-1</cbc:UUID><cbc:IssueDate>2024-01-02</cbc:IssueDate>"
        "<cbc:IssueTime>10:11:12</cbc:IssueTime><cbc:InvoiceTypeCode>SATIS</cbc:InvoiceTypeCode>"
        "<cbc:Note>one</cbc:Note><cbc:Note/><cbc:Note>   </cbc:Note><cbc:Note><!--c-->x</cbc:Note><cbc:Note> two </cbc:Note>"
        "<cbc:DocumentCurrencyCode>USD</cbc:DocumentCurrencyCode><cbc:LineCountNumeric>3</cbc:LineCountNumeric>"
        "<cac:OrderReference><cbc:ID>SIP-1</cbc:ID></cac:OrderReference>"
        "<cac:DespatchDocumentReference><cbc:IssueDate>2024-01-01</cbc:IssueDate></cac:DespatchDocumentReference>"
        "<cac:LegalMonetaryTotal><cbc:PayableAmount currencyID='EUR'>10</cbc:PayableAmount></cac:LegalMonetaryTotal>");
    EXPECT_EQ(d.ubl_version_id, "2.1");
    EXPECT_EQ(d.customization_id, "TR1.2");
    EXPECT_EQ(d.profile_id, "TEMELFATURA");
    // The source has " ABC2024000000001 " followed by a second cbc:ID. The expected number shows
    // both rules at once: the blanks are gone and the later element is ignored.
    EXPECT_EQ(identity(d), (Identity{"ABC2024000000001", "u-1", "2024-01-02", "10:11:12"}));
    // Kept as the text "false", not turned into a boolean, so a missing indicator can still be
    // told from a false one.
    EXPECT_EQ(d.copy_indicator, "false");
    EXPECT_EQ(d.invoice_type_code, "SATIS");
    EXPECT_EQ(d.document_currency_code, "USD");
    // Five Note elements give three entries, one of them empty. Filtering on emptiness after
    // trimming would lose that entry, and keeping every element would give five, so changes to how
    // notes are collected show up here.
    EXPECT_EQ(d.notes, (std::vector<std::string>{"one", "", "two"}));
    EXPECT_EQ(d.line_count, "3");
    EXPECT_EQ(d.order_reference, "SIP-1");
    // An invoice keeps just the ID of its despatch reference. The element is present here but
    // holds only a date, so the result is no reference rather than an empty string.
    EXPECT_EQ(d.despatch_reference, std::nullopt);
    const auto& m = d.monetary_total;
    EXPECT_EQ(m.payable_amount.value, "10");
    EXPECT_EQ(m.payable_amount.currency, "EUR");  // amounts keep their own currency
    // The total exists but this amount does not, so the default is "0" with TRY. The document
    // currency is USD in this text, which shows that the fallback currency is fixed and not taken
    // from the document.
    EXPECT_EQ(m.tax_exclusive_amount.value, "0");
    EXPECT_EQ(m.tax_exclusive_amount.currency, "TRY");
    // The allowance total is the optional amount of the five. Missing, it stays unset instead of
    // becoming "0" like its neighbours.
    EXPECT_FALSE(m.allowance_total_amount);
    const auto j = json_of(d);
    // The count was read as text and has to be written as a JSON string; a writer that emitted the
    // number 3 would change the type that readers of the JSON see.
    EXPECT_TRUE(j["line_count"].IsString());
}

// The first total holds four subtotals of decreasing completeness, down to an empty element, and
// is followed by a second total that must be ignored. The scheme's children appear in both orders,
// name first and code first, so lookup has to go by element name and not by position.
TEST(InvoiceReader, TaxTotals) {
    const auto d = invoice(
        "<cac:TaxTotal><cbc:TaxAmount currencyID='TRY'>30</cbc:TaxAmount>"
        "<cac:TaxSubtotal><cbc:TaxableAmount currencyID='TRY'>100</cbc:TaxableAmount>"
        "<cbc:TaxAmount currencyID='TRY'>20</cbc:TaxAmount><cbc:Percent>20</cbc:Percent>"
        "<cac:TaxCategory><cbc:ID>K</cbc:ID><cac:TaxScheme><cbc:Name>KDV</cbc:Name><cbc:TaxTypeCode>0015</cbc:TaxTypeCode>"
        "</cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal>"
        "<cac:TaxSubtotal><cac:TaxCategory><cac:TaxScheme><cbc:TaxTypeCode>0015</cbc:TaxTypeCode><cbc:Name>KDV</cbc:Name>"
        "</cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal>"
        "<cac:TaxSubtotal><cac:TaxCategory><cbc:ID>E</cbc:ID></cac:TaxCategory></cac:TaxSubtotal>"
        "<cac:TaxSubtotal/>"
        "</cac:TaxTotal>"
        "<cac:TaxTotal><cbc:TaxAmount>999</cbc:TaxAmount></cac:TaxTotal>"
        "<cac:WithholdingTaxTotal><cbc:TaxAmount currencyID='TRY'>5</cbc:TaxAmount></cac:WithholdingTaxTotal>");
    ASSERT_TRUE(d.tax_total);
    // Must be the total's own amount. The subtotal inside it says 20 and the second total says
    // 999, so a search that went into descendants or took the last match could return either.
    EXPECT_EQ(d.tax_total->tax_amount.value, "30");
    ASSERT_EQ(d.tax_total->tax_subtotals.size(), 4u);
    const auto& s = d.tax_total->tax_subtotals;
    EXPECT_EQ(s[0].taxable_amount.value, "100");
    EXPECT_EQ(s[0].tax_amount.value, "20");
    EXPECT_EQ(s[0].percent, "20");
    // The code comes from the ID of cac:TaxCategory, while the name comes from the cac:TaxScheme
    // nested in it. The two are independent: later subtotals have one without the other.
    EXPECT_EQ(s[0].tax_code, "K");
    EXPECT_EQ(s[0].tax_name, "KDV");
    EXPECT_EQ(s[1].tax_name, "KDV");  // the tax scheme's type code is not the tax code
    EXPECT_EQ(s[1].tax_code, std::nullopt);
    EXPECT_EQ(s[2].tax_code, "E");
    EXPECT_EQ(s[2].tax_name, std::nullopt);
    // An empty subtotal is still an entry, with "0" TRY as its amount and no percent. Skipping it
    // would shift the positions of the entries and change the count of four asserted above.
    EXPECT_EQ(s[3].tax_amount.value, "0");
    EXPECT_EQ(s[3].tax_amount.currency, "TRY");
    EXPECT_EQ(s[3].percent, std::nullopt);
    ASSERT_TRUE(d.withholding_tax_total);
    EXPECT_EQ(d.withholding_tax_total->tax_amount.value, "5");
    // A withholding total has the same type as a tax total. Without subtotals its list is empty,
    // and the total itself is still present because its element is.
    EXPECT_TRUE(d.withholding_tax_total->tax_subtotals.empty());
}

// Three lines show the range: one filled in, one empty element, and one whose item and price are
// empty. The first also carries five allowance charges that differ in how the indicator is
// spelled, and item identifications in the opposite order to the model's fields, with the buyer's
// first.
TEST(InvoiceReader, Lines) {
    const auto d = invoice(
        "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode='KGM'>2.5</cbc:InvoicedQuantity>"
        "<cbc:LineExtensionAmount currencyID='TRY'>250</cbc:LineExtensionAmount>"
        "<cac:AllowanceCharge><cbc:ChargeIndicator> true </cbc:ChargeIndicator><cbc:AllowanceChargeReason>Nakliye"
        "</cbc:AllowanceChargeReason><cbc:MultiplierFactorNumeric>0.1</cbc:MultiplierFactorNumeric>"
        "<cbc:Amount currencyID='TRY'>25</cbc:Amount><cbc:BaseAmount currencyID='TRY'>250</cbc:BaseAmount></cac:AllowanceCharge>"
        "<cac:AllowanceCharge><cbc:ChargeIndicator>True</cbc:ChargeIndicator><cbc:BaseAmount/></cac:AllowanceCharge>"
        "<cac:AllowanceCharge><cbc:ChargeIndicator>1</cbc:ChargeIndicator></cac:AllowanceCharge>"
        "<cac:AllowanceCharge><cbc:ChargeIndicator>TRUE</cbc:ChargeIndicator></cac:AllowanceCharge>"
        "<cac:AllowanceCharge/>"
        "<cac:TaxTotal><cbc:TaxAmount currencyID='TRY'>50</cbc:TaxAmount></cac:TaxTotal>"
        "<cac:WithholdingTaxTotal><cbc:TaxAmount currencyID='TRY'>45</cbc:TaxAmount></cac:WithholdingTaxTotal>"
        "<cac:Item><cbc:Description> Kuru </cbc:Description><cbc:Name>Kayısı</cbc:Name>"
        "<cac:BuyersItemIdentification><cbc:ID>B-9</cbc:ID></cac:BuyersItemIdentification>"
        "<cac:SellersItemIdentification><cbc:ID>S-7</cbc:ID></cac:SellersItemIdentification></cac:Item>"
        "<cac:Price><cbc:PriceAmount currencyID='TRY'>100</cbc:PriceAmount></cac:Price></cac:InvoiceLine>"
        "<cac:InvoiceLine/>"
        "<cac:InvoiceLine><cbc:InvoicedQuantity>5</cbc:InvoicedQuantity><cac:Item/><cac:Price/></cac:InvoiceLine>");
    ASSERT_EQ(d.lines.size(), 3u);
    const auto& l = d.lines[0];
    EXPECT_EQ(l.id, "1");
    EXPECT_EQ(l.quantity, "2.5");
    EXPECT_EQ(l.unit_code, "KGM");
    EXPECT_EQ(l.line_amount.value, "250");
    EXPECT_EQ(l.item_name, "Kayısı");
    EXPECT_EQ(l.sellers_item_id, "S-7");
    EXPECT_EQ(l.buyers_item_id, "B-9");
    EXPECT_EQ(l.item_description, "Kuru");
    EXPECT_EQ(l.price.value, "100");
    EXPECT_EQ(l.price.currency, "TRY");
    ASSERT_EQ(l.allowance_charges.size(), 5u);
    const auto& a = l.allowance_charges;
    // The indicator text is trimmed and then compared with lower-case "true" exactly. So " true "
    // counts as a charge, while the next entries with True, 1 and TRUE, and the one without an
    // indicator, come out false.
    EXPECT_TRUE(a[0].charge_indicator);
    EXPECT_EQ(a[0].reason, "Nakliye");
    EXPECT_EQ(a[0].multiplier_factor, "0.1");
    EXPECT_EQ(a[0].amount.value, "25");
    ASSERT_TRUE(a[0].base_amount);
    EXPECT_EQ(a[0].base_amount->value, "250");
    EXPECT_FALSE(a[1].charge_indicator);
    ASSERT_TRUE(a[1].base_amount);  // an empty BaseAmount element is present: "0"
    EXPECT_EQ(a[1].base_amount->value, "0");
    EXPECT_FALSE(a[2].charge_indicator);
    EXPECT_FALSE(a[3].charge_indicator);
    EXPECT_FALSE(a[4].charge_indicator);
    // Contrast with the second entry: there an empty BaseAmount element gave "0", here no element
    // gives no amount. The required amount two lines on falls back to "0" TRY in the same empty
    // entry.
    EXPECT_FALSE(a[4].base_amount);
    EXPECT_EQ(a[4].amount.value, "0");
    EXPECT_EQ(a[4].amount.currency, "TRY");
    ASSERT_TRUE(l.tax_total);
    // The line's own totals are separate from the document's. This invoice has no document-level
    // total, so 50 and 45 can come only from inside the line.
    EXPECT_EQ(l.tax_total->tax_amount.value, "50");
    ASSERT_TRUE(l.withholding_tax_total);
    EXPECT_EQ(l.withholding_tax_total->tax_amount.value, "45");

    // An empty line is kept and filled with defaults: quantity "0", unit C62, amount "0" TRY.
    // Names of items are required text and become "", whereas the identifiers and the description
    // are optional and stay unset.
    const auto& empty = d.lines[1];
    EXPECT_EQ(empty.id, "");
    EXPECT_EQ(empty.quantity, "0");
    EXPECT_EQ(empty.unit_code, "C62");
    EXPECT_EQ(empty.line_amount.value, "0");
    EXPECT_EQ(empty.line_amount.currency, "TRY");
    EXPECT_EQ(empty.item_name, "");
    EXPECT_EQ(empty.sellers_item_id, std::nullopt);
    EXPECT_EQ(empty.buyers_item_id, std::nullopt);
    EXPECT_EQ(empty.item_description, std::nullopt);
    EXPECT_EQ(empty.price.value, "");  // no price element
    EXPECT_EQ(empty.price.currency, "");
    EXPECT_FALSE(empty.tax_total);

    // Differs from the empty line in having a quantity without unitCode and an empty price
    // element. The quantity 5 is kept while the unit falls back to C62, so value and unit default
    // separately.
    const auto& third = d.lines[2];
    EXPECT_EQ(third.quantity, "5");
    EXPECT_EQ(third.unit_code, "C62");
    EXPECT_EQ(third.price.value, "0");  // price element without its amount
    EXPECT_EQ(third.price.currency, "TRY");

    // The members of a line are checked through the JSON of the filled-in line. Members are
    // written even when unset, so the names do not depend on which line is picked.
    const auto j = json_of(d);
    const auto& line = j["lines"][0];
    EXPECT_EQ(keys_of(line), (std::vector<std::string>{"id", "quantity", "unit_code", "line_amount", "item_name",
                                                       "sellers_item_id", "buyers_item_id", "item_description", "price",
                                                       "allowance_charges", "tax_total", "withholding_tax_total"}));
    // Here the writer emits a real JSON boolean, in contrast to the header's copy indicator, which
    // stays text.
    EXPECT_TRUE(line["allowance_charges"][0]["charge_indicator"].IsTrue());
    EXPECT_EQ(keys_of(line["allowance_charges"][0]),
              (std::vector<std::string>{"charge_indicator", "reason", "multiplier_factor", "amount", "base_amount"}));
    // An absent base amount has to appear as null under its key, so that the object keeps the same
    // five members for each entry.
    EXPECT_TRUE(line["allowance_charges"][4]["base_amount"].IsNull());
}

// Mixes the ways an amount can be incomplete: missing altogether, present but empty, and present
// without a currency. Defaults for value and currency apply on their own, so "120,00" without
// currencyID keeps its value and gets TRY.
TEST(InvoiceReader, MonetaryTotal) {
    const auto d = invoice(
        "<cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID='TRY'>100</cbc:LineExtensionAmount>"
        "<cbc:TaxInclusiveAmount currencyID='TRY'>120</cbc:TaxInclusiveAmount>"
        "<cbc:AllowanceTotalAmount currencyID='TRY'/>"
        "<cbc:PayableAmount>120,00</cbc:PayableAmount></cac:LegalMonetaryTotal>");
    const auto& m = d.monetary_total;
    EXPECT_EQ(m.line_extension_amount.value, "100");
    EXPECT_EQ(m.tax_exclusive_amount.value, "0");
    EXPECT_EQ(m.tax_exclusive_amount.currency, "TRY");
    EXPECT_EQ(m.tax_inclusive_amount.value, "120");
    // The empty element makes the optional allowance total present with "0". Reading it as missing
    // would turn the value into null in the JSON.
    ASSERT_TRUE(m.allowance_total_amount);
    EXPECT_EQ(m.allowance_total_amount->value, "0");
    // The comma stays. Amounts are carried as text and are not parsed or normalised, so a
    // conversion to a number anywhere on the way would break this.
    EXPECT_EQ(m.payable_amount.value, "120,00");
    EXPECT_EQ(m.payable_amount.currency, "TRY");
}

// Fills nearly every party field and places decoys beside them: a second party name, an
// identification without an ID, a country code next to the country name, and a website inside the
// contact. The supplier's data must also leave the customer untouched.
TEST(PartyReader, FullParty) {
    const auto d = invoice(wrap_party(
        "AccountingSupplierParty",
        "<cbc:WebsiteURI> https://ornek.example </cbc:WebsiteURI>"
        "<cac:PartyIdentification><cbc:ID schemeID=' VKN '> 1234567890 </cbc:ID></cac:PartyIdentification>"
        "<cac:PartyIdentification><cbc:Other>x</cbc:Other></cac:PartyIdentification>"
        "<cac:PartyIdentification><cbc:ID>noscheme</cbc:ID></cac:PartyIdentification>"
        "<cac:PartyIdentification><cbc:ID schemeID='MERSISNO'/></cac:PartyIdentification>"
        "<cac:PartyName><cbc:Name> Örnek Gıda A.Ş. </cbc:Name></cac:PartyName>"
        "<cac:PartyName><cbc:Name>Second</cbc:Name></cac:PartyName>"
        "<cac:PostalAddress><cbc:StreetName>Atatürk Cad.</cbc:StreetName><cbc:BuildingName>Blok A</cbc:BuildingName>"
        "<cbc:BuildingNumber>12</cbc:BuildingNumber><cbc:CitySubdivisionName>Çankaya</cbc:CitySubdivisionName>"
        "<cbc:CityName>Ankara</cbc:CityName><cbc:PostalZone>06100</cbc:PostalZone>"
        "<cac:Country><cbc:IdentificationCode>TR</cbc:IdentificationCode><cbc:Name>Türkiye</cbc:Name></cac:Country>"
        "</cac:PostalAddress>"
        "<cac:PartyTaxScheme><cac:TaxScheme><cbc:Name>Kavaklıdere</cbc:Name></cac:TaxScheme></cac:PartyTaxScheme>"
        "<cac:Contact><cbc:Telephone>0312</cbc:Telephone><cbc:ElectronicMail>a@b.example</cbc:ElectronicMail>"
        "<cbc:WebsiteURI>inside contact</cbc:WebsiteURI></cac:Contact>"));
    const Party& p = d.supplier;
    EXPECT_EQ(p.name, "Örnek Gıda A.Ş.");
    // Four identifications go in and three come out. The one without a cbc:ID is dropped, while
    // the one with an empty cbc:ID is kept with an empty value, because its scheme still says
    // something.
    ASSERT_EQ(p.identifications.size(), 3u);
    // Attribute values keep their blanks while element text is trimmed: " VKN " stays as written,
    // " 1234567890 " becomes "1234567890". Code that compares scheme names has to allow for this.
    EXPECT_EQ(p.identifications[0].scheme_id, " VKN ");
    EXPECT_EQ(p.identifications[0].value, "1234567890");
    EXPECT_EQ(p.identifications[1].scheme_id, "");
    EXPECT_EQ(p.identifications[1].value, "noscheme");
    EXPECT_EQ(p.identifications[2].scheme_id, "MERSISNO");
    EXPECT_EQ(p.identifications[2].value, "");
    ASSERT_TRUE(p.address);
    EXPECT_EQ(p.address->street_name, "Atatürk Cad.");
    EXPECT_EQ(p.address->building_name, "Blok A");
    EXPECT_EQ(p.address->building_number, "12");
    EXPECT_EQ(p.address->city_subdivision, "Çankaya");
    EXPECT_EQ(p.address->city_name, "Ankara");
    EXPECT_EQ(p.address->postal_zone, "06100");
    // The country's name is used, not its code: the source has both TR and Türkiye.
    EXPECT_EQ(p.address->country, "Türkiye");
    EXPECT_EQ(p.tax_office, "Kavaklıdere");
    ASSERT_TRUE(p.contact);
    EXPECT_EQ(p.contact->telephone, "0312");
    EXPECT_EQ(p.contact->telefax, std::nullopt);
    EXPECT_EQ(p.contact->email, "a@b.example");
    // Comes from the party's own child. The WebsiteURI inside cac:Contact shares the name, so a
    // search through descendants instead of direct children could confuse the two.
    EXPECT_EQ(p.website, "https://ornek.example");
    EXPECT_EQ(d.customer.name, "");  // no customer party at all: the empty party
    EXPECT_TRUE(d.customer.identifications.empty());
    EXPECT_FALSE(d.customer.address);
}

// Shows that an empty container element and a missing one differ: an empty PostalAddress or
// Contact gives an object whose members are all null, and a missing one gives null. The third row
// has a country code and a tax type code but no names, so the country and the tax office stay
// null, and cac:Person does not fill the contact.
TEST(PartyReader, PartialParties) {
    const struct {
        const char* party;
        const char* json;
    } cases[] = {
        {"<cac:PartyName/>", R"({"name":"","identifications":[],"address":null,"tax_office":null,"contact":null,"website":null})"},
        {"<cac:PostalAddress/><cac:Contact/>",
         R"({"name":"","identifications":[],"address":{"street_name":null,"building_name":null,"building_number":null,)"
         R"("city_subdivision":null,"city_name":null,"postal_zone":null,"country":null},"tax_office":null,)"
         R"("contact":{"telephone":null,"telefax":null,"email":null},"website":null})"},
        {"<cac:PostalAddress><cac:Country><cbc:IdentificationCode>TR</cbc:IdentificationCode></cac:Country></cac:PostalAddress>"
         "<cac:PartyTaxScheme><cac:TaxScheme><cbc:TaxTypeCode>1</cbc:TaxTypeCode></cac:TaxScheme></cac:PartyTaxScheme>"
         "<cac:Person><cbc:FirstName>Ali</cbc:FirstName></cac:Person>",
         R"({"name":"","identifications":[],"address":{"street_name":null,"building_name":null,"building_number":null,)"
         R"("city_subdivision":null,"city_name":null,"postal_zone":null,"country":null},"tax_office":null,)"
         R"("contact":null,"website":null})"},
    };
    for (const auto& c : cases) {
        auto doc = invoice(wrap_party("AccountingCustomerParty", c.party));
        doc.lines.clear();
        const std::string json = to_json(EBelgeDocument(doc));
        // The party is cut out of the full document's JSON. The searched key with its quotes and
        // colon is 11 characters long, so at + 11 is the opening brace of the party, and the
        // expected text's length sets how much is compared.
        const auto at = json.find("\"customer\":");
        // Has to stop the test here. If the key were missing, npos + 11 would wrap to 10 and the
        // comparison would run on an unrelated part of the text.
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(json.substr(at + 11, std::string(c.json).size()), c.json) << c.party;
    }
    // A wrapper without cac:Party leaves the empty party.
    const auto d = invoice("<cac:AccountingSupplierParty><cac:PartyName><cbc:Name>X</cbc:Name></cac:PartyName>"
                           "</cac:AccountingSupplierParty>");
    // The name is placed one level too high, directly in the role element. The supplier stays
    // empty, so the reader requires cac:Party for this kind and does not fall back to the wrapper.
    EXPECT_EQ(d.supplier.name, "");
}

// The rows mark the limits of the search. Later extensions are examined when the first holds
// something else, but the signature has to be a direct child of an extension's content; one under
// the root or one level deeper does not count.
TEST(SignatureReader, FindsTheSignatureInTheExtensions) {
    const std::string sig = "<ds:SignedInfo><ds:SignatureMethod Algorithm=' http://alg ' /></ds:SignedInfo>";
    const struct {
        std::string body;
        bool found;
    } cases[] = {
        {"", false},
        {signature_text(sig), true},
        {"<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent><x/></ext:ExtensionContent></ext:UBLExtension>"
         "<ext:UBLExtension><ext:ExtensionContent><ds:Signature/></ext:ExtensionContent></ext:UBLExtension>"
         "</ext:UBLExtensions>",
         true},
        {"<ds:Signature/>", false},  // directly under the root
        {"<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent><w><ds:Signature/></w></ext:ExtensionContent>"
         "</ext:UBLExtension></ext:UBLExtensions>",
         false},  // deeper inside the content
        {"<ext:UBLExtensions><ext:UBLExtension/></ext:UBLExtensions>", false},
    };
    // Checks just presence, since several of these signatures are empty and have no field to
    // compare.
    for (const auto& c : cases) EXPECT_EQ(invoice(c.body).signature.has_value(), c.found) << c.body;
    // Reads the algorithm from the attribute of SignatureMethod. Like the party scheme it is an
    // attribute value, so the blanks around it survive, unlike those around element text.
    const auto s = invoice(signature_text(sig)).signature;
    EXPECT_EQ(s->algorithm, " http://alg ");  // as written, never trimmed
}

// An empty ds:Signature still yields a signature object, which tells a signed document with
// unreadable details from one with "signature":null.
TEST(SignatureReader, EmptySignatureHasSixNulls) {
    const auto j = json_of(invoice(signature_text("")));
    EXPECT_EQ(keys_of(j["signature"]), (std::vector<std::string>{"signer_name", "signing_time", "certificate_issuer",
                                                                 "serial_number", "signer_role", "algorithm"}));
    // Looks at the values after the names were fixed above. Null matters here: an empty string
    // would mean that the element was there with no text worth keeping.
    for (const auto& m : j["signature"].GetObject()) EXPECT_TRUE(m.value.IsNull()) << m.name.GetString();
}

// Signature details can come from two places, the ds:KeyInfo and the XAdES signed properties. The
// blocks cover which source is used, what happens when both have the value, and when the XAdES
// part is passed over.
TEST(SignatureReader, KeyInfoAndXadesProperties) {
    // Reused by all four blocks as a complete ds:Object. Its issuer and serial differ from those
    // in the key info used below, so a result shows which source it came from. Two claimed roles
    // are included to check that the first is taken.
    const std::string xades_props =
        "<ds:Object><xades:QualifyingProperties><xades:SignedProperties><xades:SignedSignatureProperties>"
        "<xades:SigningTime> 2024-01-02T10:00:00 </xades:SigningTime>"
        "<xades:SigningCertificate><xades:Cert><xades:IssuerSerial>"
        "<ds:X509IssuerName>XAdES Issuer</ds:X509IssuerName><ds:X509SerialNumber>777</ds:X509SerialNumber>"
        "</xades:IssuerSerial></xades:Cert></xades:SigningCertificate>"
        "<xades:SignerRole><xades:ClaimedRoles><xades:ClaimedRole>Tedarikçi</xades:ClaimedRole>"
        "<xades:ClaimedRole>Other</xades:ClaimedRole></xades:ClaimedRoles></xades:SignerRole>"
        "</xades:SignedSignatureProperties></xades:SignedProperties></xades:QualifyingProperties></ds:Object>";
    {  // issuer and serial only in the XAdES part
        // The key info has a subject but no issuer, so the subject supplies the signer name and
        // the XAdES certificate supplies issuer and serial. The sources are thus combined within
        // one signature.
        const auto s = invoice(signature_text(
                                   "<ds:KeyInfo><ds:X509Data><ds:X509SubjectName>CN=Ali,O=Örnek,C=TR,SERIALNUMBER=1"
                                   "</ds:X509SubjectName></ds:X509Data></ds:KeyInfo>" +
                                   xades_props))
                           .signature;
        ASSERT_TRUE(s);
        // The subject name is passed on whole, with its commas and parts in source order; nothing
        // extracts the CN part at this stage.
        EXPECT_EQ(s->signer_name, "CN=Ali,O=Örnek,C=TR,SERIALNUMBER=1");
        EXPECT_EQ(s->certificate_issuer, "XAdES Issuer");
        EXPECT_EQ(s->serial_number, "777");
        EXPECT_EQ(s->signing_time, "2024-01-02T10:00:00");
        EXPECT_EQ(s->signer_role, "Tedarikçi");
        EXPECT_EQ(s->algorithm, std::nullopt);
    }
    {  // the key info wins, even with a whitespace-only issuer
        // The three blanks trim to "", yet the element counts as present, so "XAdES Issuer" is not
        // used. A fallback that tested for an empty string instead of a missing value would give a
        // different issuer here.
        const auto s = invoice(signature_text("<ds:KeyInfo><ds:X509Data><ds:X509IssuerSerial>"
                                              "<ds:X509IssuerName>   </ds:X509IssuerName>"
                                              "<ds:X509SerialNumber>123</ds:X509SerialNumber>"
                                              "</ds:X509IssuerSerial></ds:X509Data></ds:KeyInfo>" +
                                              xades_props))
                           .signature;
        EXPECT_EQ(s->certificate_issuer, "");
        EXPECT_EQ(s->serial_number, "123");
    }
    {  // another XAdES version: no signed properties are found
        // Renames the prefix in start and end tags alike, which keeps the fragment well-formed.
        // Replacing six characters with "x141:" leaves no new match behind, so searching on from
        // at + 1 moves forward and the loop ends.
        std::string other = xades_props;
        for (auto at = other.find("xades:"); at != std::string::npos; at = other.find("xades:", at + 1))
            other.replace(at, 6, "x141:");
        // Written out instead of using the signature helper, because the new prefix has to be
        // declared on ds:Signature. The element names stay the same and only their namespace
        // differs, which shows that names alone do not match.
        const auto s = invoice("<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent>"
                               "<ds:Signature xmlns:x141='http://uri.etsi.org/01903/v1.4.1#'>" +
                               other + "</ds:Signature></ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>")
                           .signature;
        // The signature itself is still found, since ds:Signature has its usual namespace. Only
        // the details below the renamed elements are lost, including the issuer, whose own ds:
        // element sits inside them.
        ASSERT_TRUE(s);
        EXPECT_EQ(s->signing_time, std::nullopt);
        EXPECT_EQ(s->signer_role, std::nullopt);
        EXPECT_EQ(s->certificate_issuer, std::nullopt);
    }
    {  // only the first ds:Object is examined
        // An empty object is put before the one with the properties. The reader stops at the
        // first, so the signing time stays unset even though the second object has one.
        const auto s = invoice(signature_text("<ds:Object/>" + xades_props)).signature;
        EXPECT_EQ(s->signing_time, std::nullopt);
    }
}

// Puts an invoice line and a tax total into a despatch advice to check that the kind's reader
// picks its own elements. Two despatch lines follow, one filled and one with just an ID, to show
// the defaults for quantity and unit.
TEST(DespatchReader, FieldsAndDefaults) {
    const auto d = despatch(
        "<cbc:ID>IRS-1</cbc:ID><cbc:UUID>u</cbc:UUID><cbc:IssueDate>2024-02-03</cbc:IssueDate>"
        "<cbc:Note>n</cbc:Note>"
        + wrap_party("DespatchSupplierParty", "<cac:PartyName><cbc:Name>Gönderen</cbc:Name></cac:PartyName>") +
        "<cac:InvoiceLine><cbc:ID>9</cbc:ID></cac:InvoiceLine><cac:TaxTotal/>"
        "<cac:DespatchLine><cbc:ID>1</cbc:ID><cbc:DeliveredQuantity unitCode='KGM'>12</cbc:DeliveredQuantity>"
        "<cac:Item><cbc:Name>Un</cbc:Name></cac:Item></cac:DespatchLine>"
        "<cac:DespatchLine><cbc:ID>2</cbc:ID></cac:DespatchLine>");
    // No issue time is given, so the last part is std::nullopt; an empty string there would make
    // the tuples unequal.
    EXPECT_EQ(identity(d), (Identity{"IRS-1", "u", "2024-02-03", std::nullopt}));
    EXPECT_EQ(d.profile_id, std::nullopt);  // optional here, unlike an invoice
    EXPECT_EQ(d.type_code, std::nullopt);
    EXPECT_EQ(d.notes, std::vector<std::string>{"n"});
    EXPECT_EQ(d.despatch_supplier.name, "Gönderen");
    EXPECT_EQ(d.delivery_customer.name, "");
    // The two despatch lines count, the invoice line with ID 9 does not. The size is asserted
    // because the checks below index into the list.
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0].quantity, "12");
    EXPECT_EQ(d.lines[0].unit_code, "KGM");
    EXPECT_EQ(d.lines[0].item_name, "Un");
    // The same defaults as on an invoice line, "0" and C62, here for a missing DeliveredQuantity.
    EXPECT_EQ(d.lines[1].quantity, "0");
    EXPECT_EQ(d.lines[1].unit_code, "C62");
    EXPECT_EQ(d.lines[1].item_name, "");

    const auto j = json_of(d);
    // The names are specific to this kind: type_code rather than invoice_type_code, and despatch
    // and delivery parties rather than supplier and customer. No totals appear, although the
    // source contained a TaxTotal.
    EXPECT_EQ(keys_of(j), (std::vector<std::string>{"document_type", "id", "uuid", "issue_date", "issue_time",
                                                    "type_code", "profile_id", "notes", "despatch_supplier",
                                                    "delivery_customer", "lines", "signature"}));
    EXPECT_STREQ(j["document_type"].GetString(), "DespatchAdvice");
    // A despatch line has four members and no price, tax or item identifiers, so it does not share
    // the shape of an invoice line.
    EXPECT_EQ(keys_of(j["lines"][0]), (std::vector<std::string>{"id", "quantity", "unit_code", "item_name"}));
}

// Complements the test of defaults: both optional fields are filled when their elements exist. The
// type code comes from DespatchAdviceTypeCode, an element name of this kind alone.
TEST(DespatchReader, TypeCodeAndProfile) {
    const auto d = despatch("<cbc:ProfileID>TEMELIRSALIYE</cbc:ProfileID>"
                            "<cbc:DespatchAdviceTypeCode>SEVK</cbc:DespatchAdviceTypeCode>");
    EXPECT_EQ(d.profile_id, "TEMELIRSALIYE");
    EXPECT_EQ(d.type_code, "SEVK");
}

// The document is built by hand because XML 1.0 does not allow the control character U+0001, so no
// parsed text could deliver it to the writer.
TEST(JsonWriter, EscapesAndKeepsTextAsWritten) {
    InvoiceDocument d;
    d.id = "a\"b\\c\n\x01 ü";
    d.line_count = "3";
    const auto json = to_json(EBelgeDocument(d));
    EXPECT_NE(json.find(R"("id":"a\"b\\c\n\u0001 ü")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("line_count":"3")"), std::string::npos);
}

// Both states of the result are checked as complete text: the members stay in place, and whichever
// of type and error is unset is written as null.
TEST(JsonWriter, ValidationResult) {
    EXPECT_EQ(to_json(ValidationResult{true, DocumentType::Invoice, std::nullopt}),
              R"({"is_valid":true,"document_type":"Invoice","error":null})");
    EXPECT_EQ(to_json(ValidationResult{false, std::nullopt, "Invalid XML: x"}),
              R"({"is_valid":false,"document_type":null,"error":"Invalid XML: x"})");
}

// What a party with nothing read looks like in JSON. It appears six times in the table below, so a
// new party member has to be added here once, and also in the invoice tests that spell the object
// out.
const std::string empty_party_json =
    R"({"name":"","identifications":[],"address":null,"tax_office":null,"contact":null,"website":null})";

// Places the kinds side by side to show where their defaults differ. A credit note follows the
// invoice, with "" for the profile and TRY for the currency; receipt advice and application
// response have a null profile and no currency or totals. In all three the roots are empty, so
// each value comes from a default.
TEST(NewKinds, EmptyDocumentsHaveEveryDefault) {
    const struct {
        const char* name;
        std::string_view ns;
        std::string json;
    } cases[] = {
        {"CreditNote", ns::credit_note,
         R"({"document_type":"CreditNote","id":"","uuid":"","issue_date":"","issue_time":null,)"
         R"("credit_note_type_code":"","profile_id":"","document_currency_code":"TRY","notes":[],"line_count":null,)"
         R"("copy_indicator":null,"ubl_version_id":null,"customization_id":null,"order_reference":null,)"
         R"("despatch_reference":null,"supplier":)" + empty_party_json + R"(,"customer":)" + empty_party_json +
             R"(,"lines":[],"tax_total":null,"withholding_tax_total":null,)"
             R"("monetary_total":{"line_extension_amount":{"value":"","currency":""},)"
             R"("tax_exclusive_amount":{"value":"","currency":""},"tax_inclusive_amount":{"value":"","currency":""},)"
             R"("allowance_total_amount":null,"payable_amount":{"value":"","currency":""}},"signature":null})"},
        {"ReceiptAdvice", ns::receipt_advice,
         R"({"document_type":"ReceiptAdvice","id":"","uuid":"","issue_date":"","issue_time":null,"type_code":null,)"
         R"("profile_id":null,"notes":[],"order_reference":null,"despatch_reference":null,"despatch_supplier":)" +
             empty_party_json + R"(,"delivery_customer":)" + empty_party_json + R"(,"lines":[],"signature":null})"},
        {"ApplicationResponse", ns::application_response,
         R"({"document_type":"ApplicationResponse","id":"","uuid":"","issue_date":"","issue_time":null,)"
         R"("profile_id":null,"notes":[],"sender":)" + empty_party_json + R"(,"receiver":)" + empty_party_json +
             R"(,"document_responses":[],"signature":null})"},
    };
    // Calls the reader directly instead of a typed helper, because the three kinds have different
    // types and the writer accepts the variant as it is.
    for (const auto& c : cases) {
        auto r = read_ebelge(root_text(c.name, c.ns, ""));
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(to_json(r.value()), c.json) << c.name;
    }
}

// An e-Müstahsil receipt written as the integrators write it: numbered prefixes,
// stopaj and SGK withholding in the tax totals, lines with credited quantities.
TEST(CreditNoteReader, EveryFieldWithOddPrefixes) {
    // The root is written out because the point is its unusual prefixes: ns2 stands for cbc and
    // ns3 for cac. Decoys from the invoice are mixed in, namely an InvoiceTypeCode, an InvoiceLine
    // and an InvoicedQuantity, along with a second tax total. None of them may reach the model.
    const std::string text =
        "<ns0:CreditNote xmlns:ns0='" + std::string(ns::credit_note) + "' xmlns:ns2='" + std::string(ns::cbc) +
        "' xmlns:ns3='" + std::string(ns::cac) + "'>"
        "<ns2:UBLVersionID>2.1</ns2:UBLVersionID><ns2:CustomizationID>TR1.2</ns2:CustomizationID>"
        "<ns2:ProfileID>EARSIVBELGE</ns2:ProfileID><ns2:ID>MUH2022000000001</ns2:ID>"
        "<ns2:CopyIndicator>false</ns2:CopyIndicator><ns2:UUID>u-mm</ns2:UUID><ns2:IssueDate>2022-04-21</ns2:IssueDate>"
        "<ns2:IssueTime>13:49:56</ns2:IssueTime><ns2:CreditNoteTypeCode> MUSTAHSILMAKBUZ </ns2:CreditNoteTypeCode>"
        "<ns2:InvoiceTypeCode>SATIS</ns2:InvoiceTypeCode>"
        "<ns2:Note>Yaln&#305;z yirmi d&#246;rt TL</ns2:Note><ns2:DocumentCurrencyCode>TRY</ns2:DocumentCurrencyCode>"
        "<ns2:LineCountNumeric>2</ns2:LineCountNumeric>"
        "<ns3:OrderReference><ns2:ID>S-1</ns2:ID></ns3:OrderReference>"
        "<ns3:AccountingSupplierParty><ns3:Party><ns3:PartyIdentification><ns2:ID schemeID='TCKN'>11111111111</ns2:ID>"
        "</ns3:PartyIdentification><ns3:PartyName><ns2:Name>Çiftçi Ali</ns2:Name></ns3:PartyName></ns3:Party>"
        "</ns3:AccountingSupplierParty>"
        "<ns3:AccountingCustomerParty><ns3:Party><ns3:PartyName><ns2:Name>Alıcı AŞ</ns2:Name></ns3:PartyName></ns3:Party>"
        "</ns3:AccountingCustomerParty>"
        "<ns3:TaxTotal><ns2:TaxAmount currencyID='TRY'>1.5</ns2:TaxAmount>"
        "<ns3:TaxSubtotal><ns2:TaxableAmount currencyID='TRY'>75</ns2:TaxableAmount><ns2:TaxAmount currencyID='TRY'>1.5</ns2:TaxAmount>"
        "<ns2:Percent format='%'>2</ns2:Percent><ns3:TaxCategory><ns3:TaxScheme><ns2:Name>GV. STOPAJI</ns2:Name>"
        "<ns2:TaxTypeCode>0003</ns2:TaxTypeCode></ns3:TaxScheme></ns3:TaxCategory></ns3:TaxSubtotal>"
        "<ns3:TaxSubtotal><ns2:TaxableAmount currencyID='TRY'>75</ns2:TaxableAmount><ns2:TaxAmount currencyID='TRY'>0.75</ns2:TaxAmount>"
        "<ns2:Percent>1</ns2:Percent><ns3:TaxCategory><ns3:TaxScheme><ns2:Name>Bağkur(SGK_PRIM)</ns2:Name>"
        "</ns3:TaxScheme></ns3:TaxCategory></ns3:TaxSubtotal></ns3:TaxTotal>"
        "<ns3:TaxTotal><ns2:TaxAmount currencyID='TRY'>99</ns2:TaxAmount></ns3:TaxTotal>"
        "<ns3:WithholdingTaxTotal><ns2:TaxAmount currencyID='TRY'>3</ns2:TaxAmount></ns3:WithholdingTaxTotal>"
        "<ns3:LegalMonetaryTotal><ns2:LineExtensionAmount currencyID='TRY'>75.0</ns2:LineExtensionAmount>"
        "<ns2:TaxExclusiveAmount currencyID='TRY'>75.0</ns2:TaxExclusiveAmount>"
        "<ns2:TaxInclusiveAmount currencyID='TRY'>72.75</ns2:TaxInclusiveAmount>"
        "<ns2:PayableAmount currencyID='TRY'>72.75</ns2:PayableAmount></ns3:LegalMonetaryTotal>"
        "<ns3:InvoiceLine><ns2:ID>not-a-credit-line</ns2:ID></ns3:InvoiceLine>"
        "<ns3:CreditNoteLine><ns2:ID>1</ns2:ID><ns2:CreditedQuantity unitCode='KGM'>5</ns2:CreditedQuantity>"
        "<ns2:InvoicedQuantity unitCode='C62'>9</ns2:InvoicedQuantity>"
        "<ns2:LineExtensionAmount currencyID='TRY'>75</ns2:LineExtensionAmount>"
        "<ns3:Item><ns2:Name>Buğday</ns2:Name><ns3:SellersItemIdentification><ns2:ID>011</ns2:ID>"
        "</ns3:SellersItemIdentification></ns3:Item><ns3:Price><ns2:PriceAmount currencyID='TRY'>15</ns2:PriceAmount>"
        "</ns3:Price></ns3:CreditNoteLine>"
        "<ns3:CreditNoteLine><ns2:ID>2</ns2:ID></ns3:CreditNoteLine>"
        "</ns0:CreditNote>";
    auto r = read_ebelge(text);
    ASSERT_TRUE(r.ok()) << r.error().text();
    const auto& d = std::get<CreditNoteDocument>(r.value());
    EXPECT_EQ(identity(d), (Identity{"MUH2022000000001", "u-mm", "2022-04-21", "13:49:56"}));
    // The trimmed text of CreditNoteTypeCode. The InvoiceTypeCode with SATIS that follows it in
    // the source must not be picked up instead.
    EXPECT_EQ(d.credit_note_type_code, "MUSTAHSILMAKBUZ");
    EXPECT_EQ(d.profile_id, "EARSIVBELGE");
    EXPECT_EQ(d.document_currency_code, "TRY");
    // The source writes two letters as character references, &#305; and &#246;. They have to
    // arrive as ı and ö in UTF-8, not as the raw references.
    EXPECT_EQ(d.notes, std::vector<std::string>{"Yalnız yirmi dört TL"});
    EXPECT_EQ(d.line_count, "2");
    EXPECT_EQ(d.copy_indicator, "false");
    EXPECT_EQ(d.ubl_version_id, "2.1");
    EXPECT_EQ(d.customization_id, "TR1.2");
    EXPECT_EQ(d.order_reference, "S-1");
    EXPECT_EQ(d.despatch_reference, std::nullopt);
    EXPECT_EQ(d.supplier.name, "Çiftçi Ali");
    ASSERT_EQ(d.supplier.identifications.size(), 1u);
    EXPECT_EQ(d.supplier.identifications[0].scheme_id, "TCKN");
    EXPECT_EQ(d.customer.name, "Alıcı AŞ");
    ASSERT_TRUE(d.tax_total);  // the first of two
    EXPECT_EQ(d.tax_total->tax_amount.value, "1.5");
    ASSERT_EQ(d.tax_total->tax_subtotals.size(), 2u);
    EXPECT_EQ(d.tax_total->tax_subtotals[0].tax_name, "GV. STOPAJI");
    // The percent element carries a format attribute here; it has no effect on the text that is
    // read.
    EXPECT_EQ(d.tax_total->tax_subtotals[0].percent, "2");
    EXPECT_EQ(d.tax_total->tax_subtotals[1].tax_name, "Bağkur(SGK_PRIM)");
    // Withholdings such as this one arrive as ordinary subtotals of the tax total, with their own
    // name and amount. They are separate from the withholding total of 3 checked next.
    EXPECT_EQ(d.tax_total->tax_subtotals[1].tax_amount.value, "0.75");
    ASSERT_TRUE(d.withholding_tax_total);
    EXPECT_EQ(d.withholding_tax_total->tax_amount.value, "3");
    EXPECT_EQ(d.monetary_total.line_extension_amount.value, "75.0");
    EXPECT_EQ(d.monetary_total.payable_amount.value, "72.75");
    EXPECT_EQ(d.monetary_total.allowance_total_amount, std::nullopt);
    ASSERT_EQ(d.lines.size(), 2u);  // credit note lines only
    EXPECT_EQ(d.lines[0].id, "1");
    EXPECT_EQ(d.lines[0].quantity, "5");  // CreditedQuantity, never InvoicedQuantity
    EXPECT_EQ(d.lines[0].unit_code, "KGM");
    EXPECT_EQ(d.lines[0].line_amount.value, "75");
    EXPECT_EQ(d.lines[0].item_name, "Buğday");
    EXPECT_EQ(d.lines[0].sellers_item_id, "011");
    EXPECT_EQ(d.lines[0].price.value, "15");
    EXPECT_EQ(d.lines[1].quantity, "0");
    // The second line has just an ID, so it shows that credit note lines take the same defaults as
    // invoice lines: unit C62, and an empty price when there is no price element.
    EXPECT_EQ(d.lines[1].unit_code, "C62");
    EXPECT_EQ(d.lines[1].price.value, "");
    EXPECT_EQ(d.signature, std::nullopt);

    const auto j = json_of(r.value());
    EXPECT_FALSE(j.HasMember("invoice_type_code"));
    // Compares with an invoice's line instead of a written list, which ties the two shapes
    // together: a member added to one kind of line has to appear in the other, in the same place.
    EXPECT_EQ(keys_of(j["lines"][0]), keys_of(json_of(invoice("<cac:InvoiceLine/>"))["lines"][0]));
}

// The parties are given in the reverse order of the model, receiver first, and the signature
// stands between header and parties, so reading must go by name and not by position. Two despatch
// references are present to check that the first is taken.
TEST(ReceiptAdviceReader, HeaderReferencesAndParties) {
    const auto d = receipt_advice(
        "<cbc:ProfileID>TEMELIRSALIYE</cbc:ProfileID><cbc:ID>UG22020000000021</cbc:ID><cbc:UUID>u-ra</cbc:UUID>"
        "<cbc:IssueDate>2020-05-22</cbc:IssueDate><cbc:IssueTime>12:35:29</cbc:IssueTime>"
        "<cbc:ReceiptAdviceTypeCode>SEVK</cbc:ReceiptAdviceTypeCode><cbc:Note>Denemedir</cbc:Note>"
        "<cac:OrderReference><cbc:ID>SIPNO2020</cbc:ID></cac:OrderReference>"
        "<cac:DespatchDocumentReference><cbc:ID> IRS2020000000008 </cbc:ID><cbc:IssueDate>2020-05-21</cbc:IssueDate>"
        "</cac:DespatchDocumentReference>"
        "<cac:DespatchDocumentReference><cbc:ID>second</cbc:ID></cac:DespatchDocumentReference>" +
        signature_text("") + wrap_party("DeliveryCustomerParty", "<cac:PartyName><cbc:Name>Alan</cbc:Name></cac:PartyName>") +
        wrap_party("DespatchSupplierParty", "<cac:PartyName><cbc:Name>Gönderen</cbc:Name></cac:PartyName>"));
    EXPECT_EQ(identity(d), (Identity{"UG22020000000021", "u-ra", "2020-05-22", "12:35:29"}));
    EXPECT_EQ(d.type_code, "SEVK");
    EXPECT_EQ(d.profile_id, "TEMELIRSALIYE");
    EXPECT_EQ(d.notes, std::vector<std::string>{"Denemedir"});
    EXPECT_EQ(d.order_reference, "SIPNO2020");
    // Here the reference is a structure with several fields, unlike on an invoice, where it is
    // just the ID text. Asserted before it is dereferenced below.
    ASSERT_TRUE(d.despatch_reference);
    EXPECT_EQ(d.despatch_reference->id, "IRS2020000000008");
    EXPECT_EQ(d.despatch_reference->issue_date, "2020-05-21");
    // Fields of the reference that are not given stay unset one by one; the number and the date
    // are filled regardless.
    EXPECT_EQ(d.despatch_reference->uuid, std::nullopt);
    EXPECT_EQ(d.despatch_supplier.name, "Gönderen");
    EXPECT_EQ(d.delivery_customer.name, "Alan");
    EXPECT_TRUE(d.signature);

    const auto j = json_of(d);
    // Five members are written although the source gave two of them, so a reader of the JSON can
    // count on the keys being there.
    EXPECT_EQ(keys_of(j["despatch_reference"]),
              (std::vector<std::string>{"id", "uuid", "issue_date", "document_type_code", "document_type"}));
}

// The received quantity is required and gets a default, while short, rejected and oversupplied
// quantities are optional and become null when missing. Quantities carry their own unit: in the
// second row the oversupply has no unitCode and becomes C62, although the other quantities of that
// line are in KGM.
TEST(ReceiptAdviceReader, LinesWithTheirQuantities) {
    const struct {
        const char* line;
        const char* json;
    } cases[] = {
        {"<cbc:ID>1</cbc:ID><cbc:ReceivedQuantity unitCode='C62'>20</cbc:ReceivedQuantity>"
         "<cbc:ShortQuantity unitCode='C62'>2</cbc:ShortQuantity>"
         "<cac:Item><cbc:Name>Efatura Ürünü</cbc:Name><cac:SellersItemIdentification><cbc:ID>EF1</cbc:ID>"
         "</cac:SellersItemIdentification></cac:Item>",
         R"({"id":"1","received_quantity":{"value":"20","unit_code":"C62"},"short_quantity":{"value":"2","unit_code":"C62"},)"
         R"("rejected_quantity":null,"oversupply_quantity":null,"reject_reason":null,"item_name":"Efatura Ürünü",)"
         R"("sellers_item_id":"EF1"})"},
        {"<cbc:ID>2</cbc:ID><cbc:ReceivedQuantity unitCode='KGM'> 7.5 </cbc:ReceivedQuantity>"
         "<cbc:RejectedQuantity unitCode='KGM'>2.5</cbc:RejectedQuantity><cbc:RejectReason>Ambalaj yırtık</cbc:RejectReason>"
         "<cbc:OversupplyQuantity>1</cbc:OversupplyQuantity><cac:Item><cbc:Name>Un</cbc:Name></cac:Item>",
         R"({"id":"2","received_quantity":{"value":"7.5","unit_code":"KGM"},"short_quantity":null,)"
         R"("rejected_quantity":{"value":"2.5","unit_code":"KGM"},"oversupply_quantity":{"value":"1","unit_code":"C62"},)"
         R"("reject_reason":"Ambalaj yırtık","item_name":"Un","sellers_item_id":null})"},
        // nothing but an empty short quantity: received defaults, short present as "0"
        {"<cbc:ShortQuantity/>",
         R"({"id":"","received_quantity":{"value":"0","unit_code":"C62"},"short_quantity":{"value":"0","unit_code":"C62"},)"
         R"("rejected_quantity":null,"oversupply_quantity":null,"reject_reason":null,"item_name":"","sellers_item_id":null})"},
    };
    for (const auto& c : cases) {
        const auto j = to_json(EBelgeDocument(receipt_advice(std::string("<cac:ReceiptLine>") + c.line + "</cac:ReceiptLine>")));
        // The key with its colon and bracket is 9 characters long, so at + 9 is the brace that
        // opens the first line. The assertion below keeps a missing key from turning into a
        // comparison at a wrapped position.
        const auto at = j.find(R"("lines":[)");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(j.substr(at + 9, std::string(c.json).size()), c.json) << c.line;
    }
    // lines in document order; despatch lines are not receipt lines
    const auto d = receipt_advice("<cac:ReceiptLine><cbc:ID>a</cbc:ID></cac:ReceiptLine><cac:DespatchLine><cbc:ID>x</cbc:ID>"
                                  "</cac:DespatchLine><cac:ReceiptLine><cbc:ID>b</cbc:ID></cac:ReceiptLine>");
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0].id, "a");
    EXPECT_EQ(d.lines[1].id, "b");
}

// Three responses go from complete to empty. Decoys test the depth of the lookup: a cac:Party
// nested in the receiver, a second description, and a line response with its own code. That code
// must neither replace the RED of the document response around it nor add an entry.
TEST(ApplicationResponseReader, VerdictsAndWhatTheyAnswer) {
    const auto d = application_response(
        "<cbc:ProfileID>TicariFatura</cbc:ProfileID><cbc:ID>GIB2009000000002</cbc:ID><cbc:UUID>u-ar</cbc:UUID>"
        "<cbc:IssueDate>2009-01-06</cbc:IssueDate><cbc:IssueTime>14:42:00</cbc:IssueTime>"
        "<cbc:Note>Fatura Kabul Edilmiştir.</cbc:Note>"
        "<cac:SenderParty><cac:PartyIdentification><cbc:ID schemeID='VKN'>9205121120</cbc:ID></cac:PartyIdentification>"
        "<cac:PartyName><cbc:Name>BBB AŞ</cbc:Name></cac:PartyName></cac:SenderParty>"
        "<cac:ReceiverParty><cac:Party><cac:PartyName><cbc:Name>wrapped, not read</cbc:Name></cac:PartyName></cac:Party>"
        "<cac:PartyName><cbc:Name>AAA AŞ</cbc:Name></cac:PartyName></cac:ReceiverParty>"
        "<cac:DocumentResponse><cac:Response><cbc:ReferenceID>1</cbc:ReferenceID><cbc:ResponseCode> RED </cbc:ResponseCode>"
        "<cbc:Description>FATURARED</cbc:Description><cbc:Description>second</cbc:Description></cac:Response>"
        "<cac:DocumentReference><cbc:ID>GIB2009000000011</cbc:ID><cbc:UUID>u-inv</cbc:UUID>"
        "<cbc:IssueDate>2009-01-05</cbc:IssueDate><cbc:DocumentTypeCode>FATURA</cbc:DocumentTypeCode>"
        "<cbc:DocumentType>Fatura</cbc:DocumentType></cac:DocumentReference>"
        "<cac:LineResponse><cac:Response><cbc:ResponseCode>KABUL</cbc:ResponseCode></cac:Response></cac:LineResponse>"
        "</cac:DocumentResponse>"
        "<cac:DocumentResponse><cac:Response><cbc:ResponseCode>KABUL</cbc:ResponseCode></cac:Response></cac:DocumentResponse>"
        "<cac:DocumentResponse/>");
    EXPECT_EQ(identity(d), (Identity{"GIB2009000000002", "u-ar", "2009-01-06", "14:42:00"}));
    EXPECT_EQ(d.profile_id, "TicariFatura");
    EXPECT_EQ(d.notes, std::vector<std::string>{"Fatura Kabul Edilmiştir."});
    // Sender and receiver are read from the role element itself. This is the reverse of the
    // invoice's parties, where fields placed there are ignored and cac:Party is required.
    EXPECT_EQ(d.sender.name, "BBB AŞ");
    ASSERT_EQ(d.sender.identifications.size(), 1u);
    EXPECT_EQ(d.sender.identifications[0].value, "9205121120");
    EXPECT_EQ(d.receiver.name, "AAA AŞ");  // the party's fields sit directly in cac:ReceiverParty

    const auto j = json_of(d);
    // Cuts from the key to the end of the text, so the comparison below also covers what follows
    // the list, the null signature and the closing brace. Anything written after the responses
    // would make it fail.
    const auto responses = to_json(EBelgeDocument(d)).substr(to_json(EBelgeDocument(d)).find(R"("document_responses":)"));
    EXPECT_EQ(responses,
              R"("document_responses":[)"
              R"({"response_code":"RED","description":"FATURARED","document_reference":{"id":"GIB2009000000011",)"
              R"("uuid":"u-inv","issue_date":"2009-01-05","document_type_code":"FATURA","document_type":"Fatura"}},)"
              R"({"response_code":"KABUL","description":null,"document_reference":null},)"
              R"({"response_code":"","description":null,"document_reference":null}],"signature":null})");
    // This kind has responses instead of lines, and the key must be absent altogether, not an
    // empty list.
    EXPECT_FALSE(j.HasMember("lines"));
}

// An invoice's lines are read while it loads, each as it ends: the model is the one read from the
// whole tree, also when a name a line is read by first appears in a later line, when other
// elements stand between the lines, and for a credit note.
TEST(InvoiceReader, LinesReadWhileLoadingMatchTheWholeTree) {
    // A line with few element names, used first and last in the invoice text. The richer line
    // between them brings in names such as AllowanceCharge and Price that have not occurred up to
    // that point.
    const std::string plain_line = "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode='KGM'>2</cbc:InvoicedQuantity>"
                                   "<cac:Item><cbc:Name>Elma</cbc:Name></cac:Item></cac:InvoiceLine>";
    // Its values are unlike any default, for example EUR, USD and B-7, so a field that was lost or
    // filled from a fallback while streaming would be visible.
    const std::string rich_line =
        "<cac:InvoiceLine><cbc:ID>2</cbc:ID><cbc:Note>x</cbc:Note>"
        "<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator><cbc:Amount currencyID='EUR'>1.5</cbc:Amount></cac:AllowanceCharge>"
        "<cac:WithholdingTaxTotal><cbc:TaxAmount currencyID='TRY'>3</cbc:TaxAmount><cac:TaxSubtotal><cbc:Percent>50</cbc:Percent>"
        "<cac:TaxCategory><cac:TaxScheme><cbc:Name>KDV TEVKİFAT</cbc:Name></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:WithholdingTaxTotal>"
        "<cac:Item><cbc:Description> d </cbc:Description><cac:BuyersItemIdentification><cbc:ID>B-7</cbc:ID></cac:BuyersItemIdentification></cac:Item>"
        "<cac:Price><cbc:PriceAmount currencyID='USD'>9</cbc:PriceAmount></cac:Price></cac:InvoiceLine>";
    // The invoice text has a tax total between its lines and an InvoiceLine from the namespace
    // urn:other, which must not be taken for a line. The credit note text covers the other line
    // element that is read this way.
    const std::string texts[] = {
        invoice_text("<cbc:ID>F1</cbc:ID>" + plain_line + "<cac:TaxTotal><cbc:TaxAmount>1</cbc:TaxAmount></cac:TaxTotal>" + rich_line +
                     "<x:InvoiceLine xmlns:x='urn:other'><cbc:ID>not a line</cbc:ID></x:InvoiceLine>" + plain_line),
        root_text("CreditNote", ns::credit_note,
                  "<cac:CreditNoteLine><cbc:ID>1</cbc:ID><cbc:CreditedQuantity unitCode='C62'>4</cbc:CreditedQuantity></cac:CreditNoteLine>"
                  "<cac:CreditNoteLine><cbc:ID>2</cbc:ID><cac:Price><cbc:PriceAmount currencyID='TRY'>7</cbc:PriceAmount></cac:Price></cac:CreditNoteLine>"),
    };
    for (const std::string& text : texts) {
        // Same function name, two routes: given text, lines are read during loading; given a
        // loaded tree, as below, they are read from it afterwards. Comparing the JSON covers all
        // the fields that the writer emits without a comparison operator for the models.
        const auto streamed = read_ebelge(text);
        ASSERT_TRUE(streamed.ok());
        Document tree;
        ASSERT_TRUE(tree.load(text));
        const auto whole = read_ebelge(tree);
        ASSERT_TRUE(whole.ok());
        EXPECT_EQ(to_json(streamed.value()), to_json(whole.value()));
    }
    // Equal output could also mean that both routes miss the same thing, so the streamed invoice
    // is checked against known values too.
    const auto doc = std::get<InvoiceDocument>(read_ebelge(texts[0]).value());
    // Plain, rich and plain again make three. The element from urn:other would make it four if the
    // namespace were ignored.
    ASSERT_EQ(doc.lines.size(), 3u);
    ASSERT_TRUE(doc.lines[1].withholding_tax_total);
    // The access through at(0) throws if the list is empty, which fails the test cleanly instead
    // of reading past the end.
    EXPECT_EQ(doc.lines[1].withholding_tax_total->tax_subtotals.at(0).tax_name, "KDV TEVKİFAT");
    EXPECT_EQ(doc.lines[1].allowance_charges.at(0).amount.currency, "EUR");
    EXPECT_EQ(doc.lines[1].buyers_item_id, "B-7");
    // The last line follows one without a quantity, whose unit falls back to C62. Getting KGM
    // shows that its own unit was read and nothing was carried over from the line before.
    EXPECT_EQ(doc.lines[2].unit_code, "KGM");
}
