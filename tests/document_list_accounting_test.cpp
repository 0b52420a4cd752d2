// The accountant's list: direction from our own numbers, VAT by rate, withholding by code, the
// other taxes by code, duplicates in both senses, exact decimal sums, the line sheet, and on the
// corpus every direction and every rate's base and VAT read back from the workbook.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "checks/report_json.hpp"
#include "commands/commands.hpp"
#include "commands/document_list.hpp"
#include "support/documents.hpp"
#include "support/files.hpp"
#include "support/run_process.hpp"

namespace fs = std::filesystem;
namespace doclist = ebelge::doclist;
namespace checks = ebelge::checks;
namespace commands = ebelge::commands;
using ebelge::Result;
using ebelge::testing::ProcessResult;
using ebelge::testing::read_file;
using ebelge::testing::run_process;
using ebelge::testing::write_file;

namespace {

// The program's path has to come first, as in any argument vector. The list is taken by value, so
// inserting the path leaves the caller's own vector as it was.
ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), EBELGE_CLI_PATH);
    return run_process(args);
}

// Expects an array that holds strings only; RapidJSON's GetArray and GetString require the
// matching type and do not convert.
std::vector<std::string> strings_of(const rapidjson::Value& array) {
    std::vector<std::string> out;
    for (const auto& v : array.GetArray()) out.emplace_back(v.GetString());
    return out;
}

// The fragments built by party() and subtotal() use the prefixes cbc and cac without declaring
// them, so this text has to stand in the root tag of each document they go into.
constexpr const char* kNamespaces =
    "xmlns:cbc='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2' "
    "xmlns:cac='urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2'";

// The tax office is made from the name, so "Satan" gives "Satan VD", which the totals test
// expects. Values go in unescaped: a name with & or < would break the XML.
std::string party(const char* wrapper, const std::string& vkn, const std::string& name) {
    return std::string("<cac:") + wrapper + "><cac:Party><cac:PartyIdentification><cbc:ID schemeID='VKN'>" + vkn +
           "</cbc:ID></cac:PartyIdentification><cac:PartyName><cbc:Name>" + name +
           "</cbc:Name></cac:PartyName><cac:PartyTaxScheme><cac:TaxScheme><cbc:Name>" + name +
           " VD</cbc:Name></cac:TaxScheme></cac:PartyTaxScheme></cac:Party></cac:" + wrapper + ">";
}

// A subtotal: base, tax, percent, TaxTypeCode, optionally an exemption reason code.
std::string subtotal(const std::string& base, const std::string& tax, const std::string& percent, const std::string& code,
                     const std::string& exemption = "") {
    // An empty percent or exemption leaves its element out altogether instead of writing an empty
    // one. Amounts stay strings so that "50.10" or "0.005" reaches the file with exactly the
    // digits the test wrote, without passing through a double.
    return "<cac:TaxSubtotal><cbc:TaxableAmount currencyID='TRY'>" + base + "</cbc:TaxableAmount><cbc:TaxAmount currencyID='TRY'>" +
           tax + "</cbc:TaxAmount>" + (percent.empty() ? "" : "<cbc:Percent>" + percent + "</cbc:Percent>") +
           "<cac:TaxCategory>" +
           (exemption.empty() ? "" : "<cbc:TaxExemptionReasonCode>" + exemption + "</cbc:TaxExemptionReasonCode>") +
           "<cac:TaxScheme><cbc:Name>X</cbc:Name><cbc:TaxTypeCode>" + code + "</cbc:TaxTypeCode></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal>";
}

// A sale from 1111111111 to 2222222222 in which a test changes just the fields it is about. Two
// untouched objects give identical text, with the same number and the same UUID; the duplicate
// test builds on that, so changing a default here changes what counts as a look-alike there.
struct InvoiceText {
    std::string number = "TST2025000000001";
    std::string uuid = "5d6e7f80-91a2-4b3c-8d4e-5f607182930a";
    std::string type = "SATIS";
    std::string supplier = "1111111111";
    std::string customer = "2222222222";
    std::string extra_parties;  // BuyerCustomerParty, Delivery…
    std::string taxes;          // subtotals of the TaxTotal
    std::string withholding;    // subtotals of the WithholdingTaxTotal (none when empty)
    std::string head;           // PaymentMeans, BillingReference, exchange rates… (before the parties)
    std::string lines;
    std::string payable = "100.00";

    // Only the payable amount follows a field; the other totals are fixed, and the TaxTotal's own
    // TaxAmount stays 1 whatever its subtotals add up to. A tax column showing 30.02 can therefore
    // only come from adding the subtotals, not from copying that amount.
    std::string text() const {
        return std::string("<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2' ") + kNamespaces +
               "><cbc:ProfileID>TICARIFATURA</cbc:ProfileID><cbc:ID>" + number + "</cbc:ID><cbc:UUID>" + uuid +
               "</cbc:UUID><cbc:IssueDate>2025-05-02</cbc:IssueDate><cbc:InvoiceTypeCode>" + type +
               "</cbc:InvoiceTypeCode><cbc:DocumentCurrencyCode>TRY</cbc:DocumentCurrencyCode>" + head +
               party("AccountingSupplierParty", supplier, "Satan") + party("AccountingCustomerParty", customer, "Alan") +
               extra_parties + "<cac:TaxTotal><cbc:TaxAmount currencyID='TRY'>1</cbc:TaxAmount>" + taxes +
               "</cac:TaxTotal>" +
               (withholding.empty() ? "" : "<cac:WithholdingTaxTotal><cbc:TaxAmount currencyID='TRY'>1</cbc:TaxAmount>" + withholding + "</cac:WithholdingTaxTotal>") +
               "<cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID='TRY'>100.00</cbc:LineExtensionAmount>"
               "<cbc:TaxExclusiveAmount currencyID='TRY'>100.00</cbc:TaxExclusiveAmount>"
               "<cbc:TaxInclusiveAmount currencyID='TRY'>120.00</cbc:TaxInclusiveAmount>"
               "<cbc:AllowanceTotalAmount currencyID='TRY'>5.00</cbc:AllowanceTotalAmount>"
               "<cbc:ChargeTotalAmount currencyID='TRY'>2.50</cbc:ChargeTotalAmount>"
               "<cbc:PayableAmount currencyID='TRY'>" + payable + "</cbc:PayableAmount></cac:LegalMonetaryTotal>" +
               lines + "</Invoice>";
    }
};

// Gives each test an empty directory of its own files and removes it afterwards.
class AccountingList : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's directory.
        // One left behind by an earlier process with the same id is deleted before use.
        dir_ = fs::path(::testing::TempDir()) / ("ebelge-accounting-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Writing the same name again replaces the file, as the tax test does with tax.xml in each
    // round, so rows have to be built before the next put.
    std::string put(const std::string& name, const std::string& text) const {
        write_file(dir_ / name, text);
        return (dir_ / name).string();
    }
    fs::path dir_;
};

}  // namespace

// The same table the window's rule is tested with.
TEST(AccountingDirection, EachPartyArrangement) {
    rapidjson::Document table;
    table.Parse(read_file(fs::path(EBELGE_FIXTURES_DIR) / "document-list" / "directions.json").c_str());
    // ASSERT rather than EXPECT: a missing or broken table would otherwise be indexed below as if
    // it were an object.
    ASSERT_TRUE(table.IsObject());
    // A lower bound keeps a table that lost its cases from passing with a loop that runs zero
    // times.
    ASSERT_GE(table["cases"].Size(), 8u);
    for (const auto& c : table["cases"].GetArray()) {
        SCOPED_TRACE(c["name"].GetString());
        EXPECT_EQ(doclist::direction_of(strings_of(c["own"]), strings_of(c["supplier"]), strings_of(c["customer"])),
                  c["direction"].GetString());
    }
    // Spaces, commas and semicolons all separate, empty pieces vanish and a repeat is dropped:
    // three numbers are written here, the first and third are equal, and two remain in the order
    // they first appeared.
    EXPECT_EQ(doclist::own_numbers(" 1234567890, 10000000146;1234567890 ,,"),
              (std::vector<std::string>{"1234567890", "10000000146"}));
}

// Direction from the documents themselves: the customer, the buyer customer, the delivery party,
// the despatch advice's parties, and a document of strangers.
TEST_F(AccountingList, DirectionOfEachKindFromItsParties) {
    // Left at the defaults, so our number 1111111111 is the supplier and the row must read
    // "Giden".
    InvoiceText sale;
    InvoiceText purchase;
    purchase.supplier = "5555555555";
    purchase.customer = "1111111111";
    // The customer stays 2222222222, so neither main party is ours and only the delivery party can
    // make this row "Gelen".
    InvoiceText delivered;  // sold by a stranger to a stranger, delivered to us
    delivered.supplier = "5555555555";
    delivered.extra_parties =
        "<cac:Delivery><cac:DeliveryParty><cac:PartyIdentification><cbc:ID schemeID='VKN'>1111111111</cbc:ID>"
        "</cac:PartyIdentification></cac:DeliveryParty></cac:Delivery>";
    // Here too both main parties are strangers. The number to be found has the scheme TCKN instead
    // of VKN, so the match must not depend on the scheme being VKN.
    InvoiceText export_buyer;  // the buyer customer beside the customer
    export_buyer.supplier = "5555555555";
    export_buyer.customer = "1460415308";
    export_buyer.extra_parties = "<cac:BuyerCustomerParty><cac:Party><cac:PartyIdentification><cbc:ID schemeID='TCKN'>"
                                 "1111111111</cbc:ID></cac:PartyIdentification></cac:Party></cac:BuyerCustomerParty>";
    InvoiceText strangers;
    strangers.supplier = "5555555555";
    // Despatch advices name their parties with other elements than invoices, so this document is
    // written out by hand instead of through InvoiceText.
    const std::string despatch =
        std::string("<DespatchAdvice xmlns='urn:oasis:names:specification:ubl:schema:xsd:DespatchAdvice-2' ") + kNamespaces +
        "><cbc:ID>IRS1</cbc:ID><cbc:IssueDate>2025-05-02</cbc:IssueDate>" + party("DespatchSupplierParty", "5555555555", "G") +
        party("DeliveryCustomerParty", "1111111111", "A") + "</DespatchAdvice>";
    const std::vector<std::string> paths = {put("sale.xml", sale.text()), put("purchase.xml", purchase.text()),
                                            put("delivered.xml", delivered.text()), put("buyer.xml", export_buyer.text()),
                                            put("strangers.xml", strangers.text()), put("despatch.xml", despatch)};
    doclist::Options options;
    options.own = {"1111111111"};
    const auto rows = doclist::build_rows(paths, 1, {}, options);
    std::vector<std::string> directions;
    for (const auto& row : rows) directions.push_back(row.direction);
    // Rows come back in the order of the paths, which lets the directions be compared as one list.
    // The dash is for a document with own numbers given but none of them among its parties;
    // without own numbers the direction is empty instead, as checked next.
    EXPECT_EQ(directions, (std::vector<std::string>{"Giden", "Gelen", "Gelen", "Gelen", "—", "Gelen"}));
    // Without own numbers no row has a direction, and the column is left out.
    const auto plain = doclist::build_rows(paths, 1);
    EXPECT_TRUE(std::all_of(plain.begin(), plain.end(), [](const auto& r) { return r.direction.empty(); }));
    EXPECT_EQ(doclist::to_csv(plain).find("Yön"), std::string::npos);
    // The commas on both sides make this match a whole header cell, not a part of a longer one.
    EXPECT_NE(doclist::to_csv(rows).find(",Yön,"), std::string::npos);
}

// One case per kind of tax, each in its own column, summed exactly.
TEST_F(AccountingList, EachTaxKindInItsColumns) {
    // A document is made from `taxes` and `withholding`, and each pair in `cells` is looked up by
    // its exact header. A case need not list all the columns its document produces, only those it
    // is about.
    struct Case {
        const char* name;
        std::string taxes;
        std::string withholding;
        std::vector<std::pair<std::string, std::string>> cells;  // header → value
    };
    // The first case shows the grouping: "20" and "20.00" are one rate, so the bases 100.00 +
    // 50.10 give 150.10 and the taxes 20.00 + 10.02 give 30.02, while the 10 % subtotal keeps its
    // own pair of columns. Sums keep the most decimals found among their terms, so 0.005 + 0.01 is
    // 0.015 and 0.00 + 0 is 0.00. Exemption codes are joined in document order.
    const Case cases[] = {
        {"VAT at two rates, one written 20.00",
         subtotal("100.00", "20.00", "20", "0015") + subtotal("50.10", "10.02", "20.00", "0015") +
             subtotal("30.00", "3.00", "10", "0015"),
         "",
         {{"KDV %20 Matrah", "150.10"}, {"KDV %20", "30.02"}, {"KDV %10 Matrah", "30.00"}, {"KDV %10", "3.00"}}},
        {"VAT 0 % with exemption codes", subtotal("500.00", "0.00", "0", "0015", "351") + subtotal("0.10", "0", "0", "0015", "301"),
         "",
         {{"KDV %0 Matrah", "500.10"}, {"KDV %0", "0.00"}, {"İstisna Kodu", "351, 301"}}},
        {"a rate outside the usual ones", subtotal("0.1", "0.005", "5", "0015") + subtotal("0.2", "0.01", "5", "0015"), "",
         {{"KDV %5 Matrah", "0.3"}, {"KDV %5", "0.015"}}},
        {"withholding by code", subtotal("1000.00", "200.00", "20", "0015"),
         subtotal("200.00", "180.00", "90", "602") + subtotal("0", "20.00", "50", "604"),
         {{"Tevkifat 602 Oranı %", "90"}, {"Tevkifat 602 Tutarı", "180.00"}, {"Tevkifat 604 Oranı %", "50"},
          {"Tevkifat 604 Tutarı", "20.00"}}},
        {"ÖTV 1. liste", subtotal("100.00", "25.00", "", "0071"), "", {{"ÖTV 1. Liste (0071)", "25.00"}}},
        {"ÖTV 3A", subtotal("100.00", "25.00", "", "0075"), "", {{"ÖTV 3A (0075)", "25.00"}}},
        {"ÖİV", subtotal("100.00", "7.50", "7.5", "4080"), "", {{"ÖİV (4080)", "7.50"}}},
        {"KKDF", subtotal("100.00", "6.00", "6", "0061"), "", {{"KKDF (0061)", "6.00"}}},
        {"damga vergisi", subtotal("100.00", "0.95", "0.948", "1047"), "", {{"Damga Vergisi (1047)", "0.95"}}},
        {"konaklama vergisi", subtotal("1000.00", "20.00", "2", "0059") + subtotal("500.00", "10.00", "2", "0059"), "",
         {{"Konaklama Vergisi (0059)", "30.00"}}},
        {"an unknown tax code", subtotal("1.00", "0.01", "1", "7777"), "", {{"Vergi (7777)", "0.01"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceText invoice;
        invoice.taxes = c.taxes;
        invoice.withholding = c.withholding;
        const auto rows = doclist::build_rows({put("tax.xml", invoice.text())}, 1);
        ASSERT_TRUE(rows[0].parsed) << rows[0].error;
        // The columns are worked out from the rows themselves, so they have to be asked for again
        // in each case; a list kept from the previous case would hold other taxes.
        const auto columns = doclist::document_columns(rows);
        for (const auto& cell : c.cells) {
            const std::string& header = cell.first;
            const std::string& value = cell.second;
            const auto column = std::find_if(columns.begin(), columns.end(), [&](const auto& col) { return col.header == header; });
            // Stops the test here when the header is missing, because the lines below dereference
            // the iterator.
            ASSERT_NE(column, columns.end()) << header;
            EXPECT_EQ(column->text(rows[0]), value) << header;
            if (header != "İstisna Kodu") {
                // Withholding rates, the headers with "Oranı", are plain numbers and the sums are
                // amounts. The workbook test below sees the effect: a rate may show up to six
                // decimals, an amount shows two. The exemption codes are skipped, being a list of
                // codes and neither of the two.
                EXPECT_EQ(column->kind, header.find("Oranı") != std::string::npos ? doclist::CellKind::Number : doclist::CellKind::Amount) << header;
            }
        }
        // No column for what the document does not have.
        for (const auto& column : columns) EXPECT_FALSE(column.text(rows[0]).empty()) << column.header;
    }
}

TEST(AccountingSums, DecimalSumsAreExact) {
    // The result has as many decimals as the longest term: -12.50 + 2.5 is written "-10.00", not
    // "-10". The sum with 99999999999999999.99 has more digits than a double can hold, so adding
    // in floating point would fail it. Without terms the text is empty rather than "0", which
    // keeps "no such tax" apart from a tax of zero.
    const struct {
        std::vector<const char*> terms;
        const char* sum;
    } cases[] = {
        {{"0.1", "0.2"}, "0.3"},
        {{"100", "0.005"}, "100.005"},
        {{"-12.50", "2.5"}, "-10.00"},
        {{"99999999999999999.99", "0.01"}, "100000000000000000.00"},
        {{"1", "x", "2"}, "3"},  // what is no number is left out
        {{}, ""},
    };
    for (const auto& c : cases) {
        doclist::DecimalSum sum;
        for (const char* t : c.terms) sum.add(t);
        EXPECT_EQ(sum.text(), c.sum);
    }
    // The key decides which subtotals share a column: trailing zeros after the point and leading
    // zeros go, so "20.00" meets "20" and "08" meets "8". A lone "0" survives as a rate of its
    // own, and a missing rate becomes "?".
    EXPECT_EQ(doclist::rate_key("20.00"), "20");
    EXPECT_EQ(doclist::rate_key("08"), "8");
    EXPECT_EQ(doclist::rate_key("0.50"), "0.5");
    EXPECT_EQ(doclist::rate_key("0"), "0");
    EXPECT_EQ(doclist::rate_key(""), "?");
}

// Same ETTN (same text or not), same number from the same supplier under another ETTN, and the
// look-alikes that are no duplicates.
TEST_F(AccountingList, DuplicatesInEachSense) {
    InvoiceText original;
    // The payable amount is not part of what makes a duplicate; it is changed just to give the
    // same ETTN a second content.
    InvoiceText changed = original;  // same ETTN, other bytes
    changed.payable = "101.00";
    InvoiceText renumbered;  // same number and supplier, other ETTN
    renumbered.uuid = "99999999-2222-3333-4444-555555555555";
    // Copied from the renumbered invoice and then given its own ETTN and supplier, so the number
    // is all it shares with the others. That alone must not count.
    InvoiceText other_supplier = renumbered;  // same number, other supplier, other ETTN
    other_supplier.uuid = "88888888-2222-3333-4444-555555555555";
    other_supplier.supplier = "7777777777";
    InvoiceText alone;
    alone.uuid = "77777777-2222-3333-4444-555555555555";
    alone.number = "TST2025000000002";
    const std::vector<std::string> paths = {put("a.xml", original.text()), put("a-copy.xml", original.text()),
                                            put("a-changed.xml", changed.text()), put("b.xml", renumbered.text()),
                                            put("c.xml", other_supplier.text()), put("d.xml", alone.text())};
    const auto rows = doclist::build_rows(paths, 2);
    // One entry per path, in the same order. The first three share an ETTN, and they also share
    // number and supplier with b.xml, which has another ETTN, so both senses apply to them.
    // `bytes_differ` speaks for the whole group: a.xml and a-copy.xml are equal to each other, yet
    // a-changed.xml sets it for all three.
    const struct {
        bool same_ettn, bytes_differ, same_number;
        const char* text;
    } expected[] = {
        {true, true, true, "Mükerrer (aynı ETTN, farklı içerik); Mükerrer (aynı numara, farklı ETTN)"},
        {true, true, true, "Mükerrer (aynı ETTN, farklı içerik); Mükerrer (aynı numara, farklı ETTN)"},
        {true, true, true, "Mükerrer (aynı ETTN, farklı içerik); Mükerrer (aynı numara, farklı ETTN)"},
        {false, false, true, "Mükerrer (aynı numara, farklı ETTN)"},
        {false, false, false, ""},
        {false, false, false, ""},
    };
    // The row count indexes `expected` as well, so a path added above needs its entry there.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].file_name);
        EXPECT_EQ(rows[i].duplicate.same_ettn, expected[i].same_ettn);
        EXPECT_EQ(rows[i].duplicate.bytes_differ, expected[i].bytes_differ);
        EXPECT_EQ(rows[i].duplicate.same_number, expected[i].same_number);
        EXPECT_EQ(doclist::duplicate_text(rows[i].duplicate), expected[i].text);
    }
    // Two copies of the same bytes alone: the same ETTN, the same content.
    const auto copies = doclist::build_rows({paths[0], paths[1]}, 1);
    // With a-changed.xml and b.xml out of the list, the same two files now get the milder text:
    // duplicates are judged within the files given, not per file.
    EXPECT_EQ(doclist::duplicate_text(copies[0].duplicate), "Mükerrer (aynı ETTN, aynı içerik)");
    EXPECT_EQ(doclist::duplicate_text(copies[1].duplicate), "Mükerrer (aynı ETTN, aynı içerik)");
    // An ETTN in another letter case is the same ETTN.
    InvoiceText upper = original;
    // toupper is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char first.
    for (char& ch : upper.uuid) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const auto cased = doclist::build_rows({paths[0], put("upper.xml", upper.text())}, 1);
    EXPECT_TRUE(cased[1].duplicate.same_ettn);
    // Number and supplier agree here too, but that sense asks for a different ETTN, and the two
    // differ only in letter case.
    EXPECT_FALSE(cased[1].duplicate.same_number);
}

// The head's figures: due date, IBAN, exchange rate, the returned invoice, totals and tax offices.
TEST_F(AccountingList, PaymentReferencesAndTotals) {
    InvoiceText ret;
    ret.type = "IADE";
    // `head` is placed before the parties, where the reference to the returned invoice goes; the
    // payment data is added separately below because it goes after them.
    ret.head =
        "<cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>ABC2025000000007</cbc:ID>"
        "</cac:InvoiceDocumentReference></cac:BillingReference>";
    ret.lines = "";
    std::string text = ret.text();
    const std::string tail =
        "<cac:PricingExchangeRate><cbc:SourceCurrencyCode>EUR</cbc:SourceCurrencyCode><cbc:TargetCurrencyCode>TRY"
        "</cbc:TargetCurrencyCode><cbc:CalculationRate>35.1234</cbc:CalculationRate></cac:PricingExchangeRate>"
        "<cac:PaymentMeans><cbc:PaymentMeansCode>42</cbc:PaymentMeansCode><cbc:PaymentDueDate>2025-06-01</cbc:PaymentDueDate>"
        "<cac:PayeeFinancialAccount><cbc:ID>TR330006100519786457841326</cbc:ID></cac:PayeeFinancialAccount></cac:PaymentMeans>";
    // The first TaxTotal comes right after the parties, so the text lands between the two. If
    // text() stopped writing that tag, find would return npos and insert would throw.
    text.insert(text.find("<cac:TaxTotal>"), tail);
    const auto rows = doclist::build_rows({put("iade.xml", text)}, 1);
    ASSERT_TRUE(rows[0].parsed) << rows[0].error;
    const auto& a = rows[0].accounting;
    EXPECT_EQ(a.uuid, "5d6e7f80-91a2-4b3c-8d4e-5f607182930a");
    EXPECT_EQ(a.type_label, "İade");
    EXPECT_EQ(a.profile_label, "Ticari Fatura");
    EXPECT_EQ(a.reference, "ABC2025000000007");
    EXPECT_EQ(a.due_date, "2025-06-01");
    EXPECT_EQ(a.iban, "TR330006100519786457841326");
    EXPECT_EQ(a.exchange_rate, "35.1234");
    // Both offices are the party names with " VD" added by party(), so a mix-up of seller and
    // buyer would show.
    EXPECT_EQ(a.seller_tax_office, "Satan VD");
    EXPECT_EQ(a.buyer_tax_office, "Alan VD");
    EXPECT_EQ(a.line_total, "100.00");
    EXPECT_EQ(a.allowance_total, "5.00");
    EXPECT_EQ(a.charge_total, "2.50");
    EXPECT_EQ(a.tax_inclusive, "120.00");
    EXPECT_EQ(a.digest.size(), 64u);
    rapidjson::Document json;
    json.Parse(doclist::to_json(rows[0]).c_str());
    ASSERT_TRUE(json.IsObject());
    EXPECT_STREQ(json["reference"].GetString(), "ABC2025000000007");
    // No own numbers were passed, and the JSON then says null rather than an empty string or the
    // dash.
    EXPECT_TRUE(json["direction"].IsNull());
    // The "Denetim" counts are those of check_document on the same file (this bare invoice lacks
    // much that GİB asks for).
    const Result<checks::CheckReport> report = commands::check_document(rows[0].file_path);
    ASSERT_TRUE(report);
    const checks::Counts counts = checks::count_findings(report.value());
    ASSERT_TRUE(json["checks"].IsObject());
    // Makes the comparisons that follow meaningful: had the bare invoice no errors at all, 0 == 0
    // would pass even if the checks had never run.
    EXPECT_GT(counts.errors, 0u);
    EXPECT_EQ(json["checks"]["errors"].GetUint(), counts.errors);
    EXPECT_EQ(json["checks"]["warnings"].GetUint(), counts.warnings);
    // The JSON calls "notes" what the counts call `infos`.
    EXPECT_EQ(json["checks"]["notes"].GetUint(), counts.infos);
    EXPECT_FALSE(json["duplicate"]["same_ettn"].GetBool());
    const std::string csv = doclist::to_csv(rows);
    EXPECT_EQ(csv.find("Mükerrer"), std::string::npos) << "a column empty for every row is left out";
    EXPECT_EQ(csv.find("Hata"), std::string::npos);
    // The neighbouring header pins the order as well: the IBAN column follows the related invoice
    // directly when the columns between them have nothing to show.
    EXPECT_NE(csv.find(",İlgili Fatura,IBAN,"), std::string::npos) << csv;
}

// The workbook: both sheets, numbers with two decimals, dates, a frozen header, a filter, widths;
// the line sheet of the CLI's --lines; the window's export with `own` equal to the CLI's --own.
TEST_F(AccountingList, WorkbookSheetsAndTheLineSheet) {
    // The figures fit together: 2.5 kg at 40 is 100, less the allowance of 5.00 leaves 95.00; 20 %
    // VAT on that is 19.00, and half of the VAT, 9.50, is withheld.
    const std::string line =
        "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode='KGM'>2.5</cbc:InvoicedQuantity>"
        "<cbc:LineExtensionAmount currencyID='TRY'>95.00</cbc:LineExtensionAmount>"
        "<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator><cbc:Amount currencyID='TRY'>5.00</cbc:Amount>"
        "</cac:AllowanceCharge><cac:TaxTotal><cbc:TaxAmount currencyID='TRY'>19.00</cbc:TaxAmount>" +
        subtotal("95.00", "19.00", "20", "0015") + "</cac:TaxTotal><cac:WithholdingTaxTotal><cbc:TaxAmount currencyID='TRY'>"
        "9.50</cbc:TaxAmount>" + subtotal("19.00", "9.50", "50", "604") + "</cac:WithholdingTaxTotal>"
        "<cac:Item><cbc:Name>Domates</cbc:Name><cac:SellersItemIdentification><cbc:ID>DMT-1</cbc:ID>"
        "</cac:SellersItemIdentification></cac:Item><cac:Price><cbc:PriceAmount currencyID='TRY'>40.0000</cbc:PriceAmount>"
        "</cac:Price></cac:InvoiceLine>";
    InvoiceText invoice;
    invoice.taxes = subtotal("95.00", "19.00", "20", "0015");
    invoice.withholding = subtotal("19.00", "9.50", "50", "604");
    // The same line twice gives two rows that both carry line number 1, so rows must not be merged
    // by number. The document's own taxes are set apart from the lines, so the first sheet still
    // shows a base of 95 and not 190.
    invoice.lines = line + line;
    const std::string file = put("lines.xml", invoice.text());

    const ProcessResult listed = cli({"list", "--lines", "--own", "2222222222", file});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    // The whole output is compared, from the UTF-8 byte order mark to the last CRLF. Document
    // fields are repeated on each line row, the direction is "Gelen" because the own number is the
    // customer, and figures keep their written decimals, as in 40.0000.
    EXPECT_EQ(listed.out,
              "\xEF\xBB\xBF"
              "Belge No,Tarih,Yön,Satıcı,Satıcı VKN/TCKN,Alıcı,Alıcı VKN/TCKN,Sıra No,Mal/Hizmet Kodu,Mal/Hizmet,Miktar,"
              "Birim,Birim Fiyat,İskonto,Tutar,KDV Oranı %,KDV,Tevkifat Kodu,Tevkifat Oranı %,Tevkifat Tutarı,Para Birimi,Dosya\r\n"
              "TST2025000000001,2025-05-02,Gelen,Satan,1111111111,Alan,2222222222,1,DMT-1,Domates,2.5,KGM,40.0000,5.00,95.00,"
              "20,19.00,604,50,9.50,TRY,lines.xml\r\n"
              "TST2025000000001,2025-05-02,Gelen,Satan,1111111111,Alan,2222222222,1,DMT-1,Domates,2.5,KGM,40.0000,5.00,95.00,"
              "20,19.00,604,50,9.50,TRY,lines.xml\r\n");
    const ProcessResult json = cli({"list", "--lines", "--json", file});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    rapidjson::Document first;
    // The output has one JSON object per line, so the text is cut at the first newline before
    // parsing; RapidJSON would report anything after the first object as an error. The keys are
    // the column headers.
    first.Parse(json.out.substr(0, json.out.find('\n')).c_str());
    ASSERT_TRUE(first.IsObject()) << json.out;
    EXPECT_STREQ(first["Mal/Hizmet"].GetString(), "Domates");

    // The window's export with its own numbers writes the bytes the CLI writes.
    const std::string out = (dir_ / "out.xlsx").string();
    // The paths are pasted into the JSON unescaped, which works as long as the temporary directory
    // has no quote or backslash in its name.
    const ProcessResult exported = cli({"invoke", "export_document_list",
                                        "{\"filePaths\":[\"" + file + "\"],\"format\":\"xlsx\",\"outputPath\":\"" + out +
                                            "\",\"own\":[\"2222222222\"]}"});
    ASSERT_EQ(exported.exit_code, 0) << exported.out;
    const std::string cli_out = (dir_ / "cli.xlsx").string();
    ASSERT_EQ(cli({"list", "--own", "2222222222", "--xlsx", cli_out, file}).exit_code, 0);
    // Reads both workbooks with Python's zipfile and regular expressions, so the writer is not
    // checked by its own code. SAME compares the XML of the two sheets. Each cell of row 2 is
    // printed with the header from row 1 and its number format, found by way of the style index: s
    // points into cellXfs, whose numFmtId leads to the format code. The raw string needs the PY
    // delimiter because the patterns contain a parenthesis followed by a quote.
    const char* script = R"PY(
import sys, zipfile, re
def sheet(path, n):
    z = zipfile.ZipFile(path)
    return z.read('xl/worksheets/sheet%d.xml' % n).decode(), z.read('xl/workbook.xml').decode(), z
a, wb, z = sheet(sys.argv[1], 1)
b = sheet(sys.argv[2], 1)[0]
print('SAME' if a == b and sheet(sys.argv[1], 2)[0] == sheet(sys.argv[2], 2)[0] else 'DIFFERENT')
print(' '.join(re.findall(r'<sheet name="([^"]+)"', wb)))
print('FROZEN' if 'state="frozen"' in a and 'ySplit="1"' in a else 'NOT FROZEN')
print('FILTER' if '<autoFilter ref="A1:' in a else 'NO FILTER')
print('WIDTHS', len(re.findall(r'<col ', a)))
styles = z.read('xl/styles.xml').decode()
fmts = dict(re.findall(r'<numFmt numFmtId="(\d+)" formatCode="([^"]*)"', styles))
xfs = re.search(r'<cellXfs[^>]*>(.*?)</cellXfs>', styles, re.S).group(1)
xf_fmt = [fmts.get(m, m) for m in re.findall(r'<xf numFmtId="(\d+)"', xfs)]
heads = {}
for ref, attrs, body in re.findall(r'<c r="([A-Z]+)1"([^>]*)>(.*?)</c>', a):
    heads[ref] = re.search(r'<t[^>]*>(.*?)</t>', body).group(1)
for ref, attrs, body in re.findall(r'<c r="([A-Z]+)2"([^>]*)>(.*?)</c>', a):
    s = re.search(r's="(\d+)"', attrs)
    v = re.search(r'<v>(.*?)</v>|<t[^>]*>(.*?)</t>', body)
    print('CELL', heads[ref], '=', v.group(1) or v.group(2), xf_fmt[int(s.group(1))] if s else '-')
lines = sheet(sys.argv[1], 2)[0]
print('LINE ROWS', len(re.findall(r'<row r="', lines)) - 1)
)PY";
    const ProcessResult cells = run_process({"/usr/bin/python3", "-c", script, out, cli_out});
    ASSERT_EQ(cells.exit_code, 0) << cells.err;
    // Dates are stored as day numbers: 45779 is 2025-05-02, shown through the format dd.mm.yyyy.
    // Amounts are numbers as well, so 95.00 is stored as 95 and the two decimals come from the
    // format. A cell without a style prints "-", as the direction does.
    for (const char* expected : {"SAME\n", "Belgeler Kalemler\n", "FROZEN\n", "FILTER\n", "CELL Yön = Gelen -\n",
                                 "CELL Tarih = 45779 dd.mm.yyyy\n", "CELL KDV %20 Matrah = 95 #,##0.00\n",
                                 "CELL KDV %20 = 19 #,##0.00\n", "CELL Tevkifat 604 Oranı % = 50 #,##0.00####\n",
                                 "CELL Tevkifat 604 Tutarı = 9.5 #,##0.00\n", "CELL Ödenecek Tutar = 100 #,##0.00\n",
                                 "LINE ROWS 2\n"}) {
        EXPECT_NE(cells.out.find(expected), std::string::npos) << expected << cells.out;
    }
    // "WIDTHS 0" would mean that no column has a width set; the actual number is left open, as it
    // changes with the columns present.
    EXPECT_EQ(cells.out.find("WIDTHS 0"), std::string::npos) << cells.out;

    // Bad arguments are named.
    const ProcessResult bad = cli({"list", "--own", "abc", file});
    // Text that is no tax number ends with exit code 2, and the message on stderr names the option
    // at fault.
    EXPECT_EQ(bad.exit_code, 2) << bad.err;
    EXPECT_NE(bad.err.find("--own"), std::string::npos) << bad.err;
    const ProcessResult bad_sheet = cli({"invoke", "export_document_list",
                                         "{\"filePaths\":[],\"format\":\"csv\",\"outputPath\":\"/tmp/x.csv\",\"sheet\":\"x\"}"});
    // Through `invoke` the failure arrives on stdout instead, as the command's JSON string reply
    // followed by a newline.
    EXPECT_EQ(bad_sheet.out,
              "\"invalid args `sheet` for command `export_document_list`: unknown sheet `x`, expected documents or lines\"\n");
}

// On the corpus with one real party as ours: each document's direction as its own parties give it,
// and each rate's base and VAT in the workbook as the document's own subtotals add them up.
TEST(AccountingCorpus, DirectionsAndRatesAgainstTheDocuments) {
    EBELGE_NEEDS_CORPUS();
    const fs::path corpus = ebelge::testing::corpus_dir();
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(corpus))
        if (entry.path().extension() == ".xml") files.push_back(entry.path().string());
    // Directory order is unspecified. The sorted list goes to both CLI runs and to the script,
    // which match documents, JSON rows and sheet rows by position alone.
    std::sort(files.begin(), files.end());
    // Keeps a nearly empty corpus directory from passing unnoticed.
    ASSERT_GT(files.size(), 20u);
    const std::string own = "1288331521";
    const fs::path out = fs::path(::testing::TempDir()) / ("ebelge-corpus-accounting-" + std::to_string(::getpid()) + ".xlsx");
    std::vector<std::string> args = {"list", "--own", own, "--xlsx", out.string()};
    args.insert(args.end(), files.begin(), files.end());
    const ProcessResult listed = cli(args);
    ASSERT_TRUE(fs::exists(out)) << listed.err;
    // A second run over the same files gives the rows as JSON. The script needs them for the
    // status, which tells it which documents were parsed, and compares their direction with the
    // one it derives itself.
    std::vector<std::string> json_args = {"list", "--own", own, "--json"};
    json_args.insert(json_args.end(), files.begin(), files.end());
    const ProcessResult json = cli(json_args);

    // The documents read on their own (ElementTree, Decimal), beside the list's answers.
    const char* script = R"PY(
import sys, json, re, zipfile
import xml.etree.ElementTree as ET
from decimal import Decimal
own, xlsx, rows_path, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
CAC = '{urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2}'
CBC = '{urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2}'
def ids(party):
    out = []
    if party is None: return out
    for pid in party.findall(CAC + 'PartyIdentification'):
        i = pid.find(CBC + 'ID')
        if i is not None and (i.get('schemeID') or '').upper() in ('VKN', 'TCKN') and (i.text or '').strip():
            out.append(i.text.strip())
    return out
def rate(p):
    p = (p or '').strip()
    if not p: return '?'
    d = Decimal(p).normalize()
    return format(d, 'f')
rows = [json.loads(l) for l in open(rows_path, encoding='utf-8') if l.strip()]
assert len(rows) == len(files), (len(rows), len(files))
z = zipfile.ZipFile(xlsx)
sheet = z.read('xl/worksheets/sheet1.xml').decode()
cells = {}
for ref, body in re.findall(r'<c r="([A-Z]+[0-9]+)"[^>]*>(.*?)</c>', sheet):
    v = re.search(r'<v>(.*?)</v>|<t[^>]*>(.*?)</t>', body)
    cells[ref] = v.group(1) if v.group(1) is not None else v.group(2)
col = lambda ref: re.match(r'[A-Z]+', ref).group(0)
heads = {cells[r]: col(r) for r in cells if re.fullmatch(r'[A-Z]+1', r)}
checked_dirs = checked_rates = 0
for n, (path, row) in enumerate(zip(files, rows)):
    line = n + 2
    try:
        root = ET.parse(path).getroot()
    except Exception:
        continue
    kind = root.tag.split('}')[-1]
    sup, cus = [], []
    if kind in ('Invoice', 'CreditNote'):
        sup = ids(root.find(CAC + 'AccountingSupplierParty/' + CAC + 'Party'))
        cus = ids(root.find(CAC + 'AccountingCustomerParty/' + CAC + 'Party')) + ids(root.find(CAC + 'BuyerCustomerParty/' + CAC + 'Party'))
        for d in root.findall(CAC + 'Delivery'): cus += ids(d.find(CAC + 'DeliveryParty'))
    elif kind in ('DespatchAdvice', 'ReceiptAdvice'):
        sup = ids(root.find(CAC + 'DespatchSupplierParty/' + CAC + 'Party'))
        cus = ids(root.find(CAC + 'DeliveryCustomerParty/' + CAC + 'Party'))
    elif kind == 'ApplicationResponse':
        sup = ids(root.find(CAC + 'SenderParty')); cus = ids(root.find(CAC + 'ReceiverParty'))
    if row['status'] == 'parsed':
        want = 'Giden' if own in sup else 'Gelen' if own in cus else '—'
        if row['direction'] != want: print('DIRECTION', path, row['direction'], want)
        if heads.get('Yön') and cells.get(heads['Yön'] + str(line)) != want: print('DIRECTION CELL', path)
        checked_dirs += 1
    if kind not in ('Invoice', 'CreditNote') or row['status'] != 'parsed': continue
    want = {}
    total = root.find(CAC + 'TaxTotal')
    for sub in (total.findall(CAC + 'TaxSubtotal') if total is not None else []):
        code = sub.findtext(CAC + 'TaxCategory/' + CAC + 'TaxScheme/' + CBC + 'TaxTypeCode')
        if (code or '').strip() != '0015': continue
        r = rate(sub.findtext(CBC + 'Percent'))
        b, t = want.get(r, (Decimal(0), Decimal(0)))
        want[r] = (b + Decimal(sub.findtext(CBC + 'TaxableAmount').strip()), t + Decimal(sub.findtext(CBC + 'TaxAmount').strip()))
    for head, c in heads.items():
        m = re.fullmatch(r'KDV %(.+?)( Matrah)?', head)
        if not m: continue
        got = cells.get(c + str(line))
        r = m.group(1)
        if r not in want:
            if got is not None: print('EXTRA', path, head, got)
            continue
        expected = want[r][0 if m.group(2) else 1]
        # A number cell holds a double: the very double a spreadsheet makes of the exact sum's
        # text (the XML may spell it with 16 digits, e.g. 8234.290000000001 for 8234.29).
        if got is None or float(got) != float(str(expected)) or round(Decimal(got), 2) != round(expected, 2):
            print('RATE', path, head, got, expected)
        checked_rates += 1
print('CHECKED', checked_dirs, checked_rates)
)PY";
    // The script takes the rows as a file, one JSON object per line, because its arguments are
    // already taken up by the corpus paths.
    const fs::path rows_file = fs::path(::testing::TempDir()) / ("ebelge-corpus-rows-" + std::to_string(::getpid()) + ".jsonl");
    write_file(rows_file, json.out);
    // The order matters: the script unpacks the own number, the workbook and the rows file by
    // position and takes everything after them as documents.
    std::vector<std::string> py = {"/usr/bin/python3", "-c", script, own, out.string(), rows_file.string()};
    py.insert(py.end(), files.begin(), files.end());
    // For document n, counted from 0, the script looks at sheet row n + 2, since rows count from 1
    // and the first is the header. It derives the direction from the party numbers, supplier
    // before customer, and adds up the first TaxTotal's 0015 subtotals by rate with Decimal. Files
    // that ElementTree cannot read are passed over. It prints a line for each disagreement and a
    // closing line with the number of checks made.
    const ProcessResult checked = run_process(py);
    // Also covers the script's own assertion that there are as many rows as files; without it the
    // pairing by position would mean nothing.
    ASSERT_EQ(checked.exit_code, 0) << checked.err;
    // The word also begins "DIRECTION CELL", so this one search covers both the JSON value and the
    // workbook cell.
    EXPECT_EQ(checked.out.find("DIRECTION"), std::string::npos) << checked.out;
    EXPECT_EQ(checked.out.find("RATE"), std::string::npos) << checked.out;
    // EXTRA marks a filled rate cell for a document that has no subtotal at that rate.
    EXPECT_EQ(checked.out.find("EXTRA"), std::string::npos) << checked.out;
    // The closing line is printed whenever the script runs to its end, and exit code 0 was
    // asserted above, so the search finds it.
    std::istringstream counts(checked.out.substr(checked.out.find("CHECKED")));
    std::string word;
    std::size_t directions = 0, rates = 0;
    // The first word is the label CHECKED and is read just to get past it to the two counts.
    counts >> word >> directions >> rates;
    // Skipped documents and absent columns print nothing, so silence alone proves little; at least
    // 31 checks of each kind must really have taken place.
    EXPECT_GT(directions, 30u) << checked.out;
    EXPECT_GT(rates, 30u) << checked.out;
    // The party chosen is ours on both sides somewhere in the corpus.
    EXPECT_NE(json.out.find("\"direction\":\"Gelen\""), std::string::npos);
    // Seeing both directions shows that the rule was tried on each side, and not merely that one
    // constant answer happened to fit.
    EXPECT_NE(json.out.find("\"direction\":\"Giden\""), std::string::npos);
    fs::remove(out);
    fs::remove(rows_file);
}
