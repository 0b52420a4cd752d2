// Every document of the project's fixtures, and of the real corpus when there is one, through
// parse_ebelge and validate_xml, checked against what each file holds (for the corpus, as its
// SOURCES.md table says).
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sodium.h>

#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "checks/report_json.hpp"
#include "commands/checks_later.hpp"
#include "commands/commands.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "lib/dispatch/document_replies.hpp"
#include "model/json_writer.hpp"
#include "parser/ebelge_reader.hpp"
#include "support/documents.hpp"

namespace fs = std::filesystem;
using ebelge::testing::corpus_dir;
using ebelge::testing::fixture;

namespace {

struct Row {
    std::string file, root, profile, type, currency, lines, signature, withholding;
};

std::string cell(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Rows of the table: | file | root | profile | type | currency | lines | xslt | signature | withholding | size |
// The cells of each document's row in a corpus folder's SOURCES.md table.
std::vector<std::vector<std::string>> document_table(const fs::path& dir) {
    std::ifstream in(dir / "SOURCES.md");
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream ss(line.substr(1));
        for (std::string c; std::getline(ss, c, '|');) cells.push_back(cell(c));
        if (cells.size() < 10 || cells[0].size() < 4 || cells[0].substr(cells[0].size() - 4) != ".xml") continue;
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::vector<Row> table_rows() {
    std::vector<Row> rows;
    for (const auto& cells : document_table(corpus_dir())) {
        rows.push_back({cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[7], cells[8]});
    }
    return rows;
}

rapidjson::Document parse_reply(const std::string& json) {
    rapidjson::Document d;
    d.Parse(json.c_str());
    EXPECT_FALSE(d.HasParseError()) << json.substr(0, 200);
    return d;
}

const std::regex iso_date(R"(\d{4}-\d{2}-\d{2})");

// A document of one of the kinds beyond invoices and despatch advices: valid as that
// kind, read with its number and date, and with its payable amount when it has one.
rapidjson::Document expect_opens_as(const std::string& path, const std::string& kind) {
    const auto validation = parse_reply(ebelge::dispatch::validate_xml(path).json);
    EXPECT_TRUE(validation["is_valid"].GetBool()) << path;
    if (validation["document_type"].IsString()) {
        EXPECT_EQ(validation["document_type"].GetString(), kind);
    }
    const auto reply = ebelge::dispatch::parse_ebelge(path);
    EXPECT_TRUE(reply.ok) << reply.json;
    auto d = parse_reply(reply.json);
    if (!reply.ok || !d.IsObject()) return d;
    EXPECT_EQ(d["document_type"].GetString(), kind);
    EXPECT_NE(std::string(d["id"].GetString()), "");
    EXPECT_TRUE(std::regex_match(d["issue_date"].GetString(), iso_date)) << d["issue_date"].GetString();
    if (kind == "CreditNote") {
        const std::string payable = d["monetary_total"]["payable_amount"]["value"].GetString();
        EXPECT_NE(payable, "");
        EXPECT_NE(payable, "0");
        EXPECT_FALSE(d["lines"].Empty());
        EXPECT_NE(std::string(d["supplier"]["name"].GetString()), "");
    } else if (kind == "ReceiptAdvice") {
        EXPECT_FALSE(d["despatch_reference"].IsNull());
        EXPECT_FALSE(d["lines"].Empty());
        for (const auto& line : d["lines"].GetArray()) EXPECT_NE(std::string(line["item_name"].GetString()), "");
    } else {
        EXPECT_FALSE(d["document_responses"].Empty());
    }
    return d;
}

// Rows of more-kinds/SOURCES.md: | file | repository | path | commit | license | root | profile | type | currency | lines | …
struct KindRow {
    std::string file, root, profile, type, currency, lines;
};
std::vector<KindRow> more_kinds_rows(const fs::path& dir) {
    std::vector<KindRow> rows;
    for (const auto& cells : document_table(dir)) {
        rows.push_back({cells[0], cells[5], cells[6], cells[7], cells[8], cells[9]});
    }
    return rows;
}

std::string first_word(const std::string& s) {
    const auto b = s.find_first_not_of("` ");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_first_of("` (", b) - b);
}

// What validate_xml and parse_ebelge say of the document agrees with its row.
void check_document(const std::string& path, const Row& row) {
    SCOPED_TRACE(row.file);
    const auto validation = parse_reply(ebelge::dispatch::validate_xml(path).json);
    const auto reply = ebelge::dispatch::parse_ebelge(path);

    if (row.root != "Invoice" && row.root != "DespatchAdvice") {
        // The drafts of the kinds read since (their names still begin with "unsupported-").
        expect_opens_as(path, row.root.substr(0, row.root.find(' ')));
        return;
    }

    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_TRUE(validation["is_valid"].GetBool());
    EXPECT_EQ(validation["document_type"].GetString(), row.root);
    const auto d = parse_reply(reply.json);
    EXPECT_EQ(d["document_type"].GetString(), row.root);
    EXPECT_NE(std::string(d["id"].GetString()), "");
    EXPECT_NE(std::string(d["uuid"].GetString()), "");
    EXPECT_TRUE(std::regex_match(d["issue_date"].GetString(), iso_date)) << d["issue_date"].GetString();
    EXPECT_EQ(d["profile_id"].GetString(), row.profile);
    EXPECT_EQ(d["lines"].Size(), std::stoul(row.lines));
    EXPECT_EQ(!d["signature"].IsNull(), row.signature == "yes");
    if (!d["signature"].IsNull()) {
        EXPECT_TRUE(d["signature"]["signing_time"].IsString());
        EXPECT_TRUE(d["signature"]["algorithm"].IsString());
    }
    for (const auto& line : d["lines"].GetArray()) {
        EXPECT_NE(std::string(line["id"].GetString()), "");
        EXPECT_NE(std::string(line["item_name"].GetString()), "");
    }

    if (row.root == "Invoice") {
        EXPECT_EQ(d["invoice_type_code"].GetString(), row.type);
        EXPECT_EQ(d["document_currency_code"].GetString(), row.currency);
        EXPECT_NE(std::string(d["supplier"]["name"].GetString()), "");
        EXPECT_FALSE(d["supplier"]["identifications"].Empty());
        EXPECT_FALSE(d["customer"]["identifications"].Empty());
        EXPECT_FALSE(d["tax_total"].IsNull());
        const auto& payable = d["monetary_total"]["payable_amount"];
        EXPECT_NE(std::string(payable["value"].GetString()), "0");
        EXPECT_EQ(payable["currency"].GetString(), row.currency);
        EXPECT_EQ(!d["withholding_tax_total"].IsNull(), row.withholding == "document level");
        EXPECT_FALSE(d.HasMember("despatch_supplier"));
    } else {
        EXPECT_EQ(d["type_code"].GetString(), row.type);
        EXPECT_NE(std::string(d["despatch_supplier"]["name"].GetString()), "");
        EXPECT_FALSE(d.HasMember("supplier"));
        EXPECT_FALSE(d.HasMember("tax_total"));
    }
}

}  // namespace

TEST(Corpus, MoreKindsOpenWithTheirNumberAndAmount) {
    EBELGE_NEEDS_CORPUS();
    const fs::path dir = corpus_dir() / "more-kinds";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    const auto rows = more_kinds_rows(dir);
    std::set<std::string> listed, present;
    for (const auto& r : rows) listed.insert(r.file);
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".xml") present.insert(e.path().filename().string());
    EXPECT_EQ(listed, present);
    for (const KindRow& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string kind = first_word(row.root);
        const auto d = expect_opens_as((dir / row.file).string(), kind);
        if (!d.IsObject()) continue;
        EXPECT_EQ(d["profile_id"].GetString(), first_word(row.profile));
        if (kind == "ApplicationResponse") {
            // "ResponseCode RED (…)"
            EXPECT_EQ(std::string(d["document_responses"][0]["response_code"].GetString()),
                      row.type.substr(row.type.find(' ') + 1, row.type.find(" (") - row.type.find(' ') - 1));
        } else {
            EXPECT_EQ(d["lines"].Size(), std::stoul(row.lines)) << row.lines;
            const char* type_key = d.HasMember("credit_note_type_code") ? "credit_note_type_code" : "type_code";
            ASSERT_TRUE(d[type_key].IsString()) << type_key;
            EXPECT_EQ(d[type_key].GetString(), first_word(row.type));
        }
        if (kind == "CreditNote") {
            EXPECT_EQ(d["monetary_total"]["payable_amount"]["currency"].GetString(), row.currency);
        }
    }
}

TEST(Corpus, TableListsEveryFile) {
    EBELGE_NEEDS_CORPUS();
    const auto rows = table_rows();
    ASSERT_FALSE(rows.empty());
    std::set<std::string> listed;
    for (const auto& r : rows) listed.insert(r.file);
    std::set<std::string> present;
    for (const auto& p : ebelge::testing::xml_files(corpus_dir())) present.insert(p.filename().string());
    EXPECT_EQ(listed, present);
}

TEST(Corpus, EveryFileParsesToItsTypeWithSensibleContent) {
    EBELGE_NEEDS_CORPUS();
    for (const Row& row : table_rows()) check_document((corpus_dir() / row.file).string(), row);
}

// The fixtures stand in for the corpus: an invoice with a stylesheet, withholding, a signature,
// a despatch advice.
TEST(Corpus, EveryFixtureParsesToItsTypeWithSensibleContent) {
    //  file | root | profile | type | currency | lines | signature | withholding
    const Row rows[] = {
        {"sample-invoice.xml", "Invoice", "TEMELFATURA", "SATIS", "TRY", "4", "no", "no"},
        {"invoice-stylesheet.xml", "Invoice", "EARSIVFATURA", "SATIS", "TRY", "2", "no", "no"},
        {"invoice-withholding.xml", "Invoice", "TICARIFATURA", "TEVKIFAT", "TRY", "2", "no", "document level"},
        {"invoice-signed.xml", "Invoice", "TEMELFATURA", "SATIS", "EUR", "1", "yes", "no"},
        {"despatch-advice.xml", "DespatchAdvice", "TEMELIRSALIYE", "SEVK", "", "2", "no", "no"},
    };
    for (const Row& row : rows) check_document(fixture(row.file), row);
    EXPECT_EQ(ebelge::testing::xml_files(EBELGE_FIXTURES_DIR).size(), std::size(rows)) << "every fixture is checked";
}

TEST(Corpus, SampleInvoiceParses) {
    const auto reply = ebelge::dispatch::parse_ebelge(fixture("sample-invoice.xml"));
    ASSERT_TRUE(reply.ok) << reply.json;
    const auto d = parse_reply(reply.json);
    EXPECT_STREQ(d["profile_id"].GetString(), "TEMELFATURA");
    EXPECT_STREQ(d["invoice_type_code"].GetString(), "SATIS");
    EXPECT_EQ(d["lines"].Size(), 4u);
    EXPECT_EQ(d["tax_total"]["tax_subtotals"].Size(), 2u);
    EXPECT_TRUE(d["lines"][0]["allowance_charges"][0]["charge_indicator"].IsFalse());
    EXPECT_STREQ(d["customer"]["identifications"][0]["scheme_id"].GetString(), "TCKN");
    EXPECT_STREQ(d["monetary_total"]["payable_amount"]["value"].GetString(), "9040.00");
}

TEST(Corpus, FixturesCarryTheDetailsOfTheirKind) {
    const auto withholding = parse_reply(ebelge::dispatch::parse_ebelge(fixture("invoice-withholding.xml")).json);
    EXPECT_STREQ(withholding["withholding_tax_total"]["tax_amount"]["value"].GetString(), "200.00");
    EXPECT_STREQ(withholding["lines"][0]["withholding_tax_total"]["tax_amount"]["value"].GetString(), "150.00");
    EXPECT_STREQ(withholding["monetary_total"]["payable_amount"]["value"].GetString(), "2200.00");

    const auto signed_invoice = parse_reply(ebelge::dispatch::parse_ebelge(fixture("invoice-signed.xml")).json);
    const auto& signature = signed_invoice["signature"];
    EXPECT_STREQ(signature["signer_name"].GetString(), "CN=Örnek Mali Mühür,O=Örnek Yazılım A.Ş.,C=TR");
    EXPECT_STREQ(signature["certificate_issuer"].GetString(), "CN=Örnek Mali Mühür,O=Örnek Yazılım A.Ş.,C=TR");
    EXPECT_STREQ(signature["serial_number"].GetString(), "439041101");
    EXPECT_STREQ(signature["signer_role"].GetString(), "Satıcı");
    EXPECT_STREQ(signature["signing_time"].GetString(), "2025-04-03T09:30:00+03:00");
    EXPECT_STREQ(signature["algorithm"].GetString(), "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");

    const auto despatch = parse_reply(ebelge::dispatch::parse_ebelge(fixture("despatch-advice.xml")).json);
    EXPECT_STREQ(despatch["lines"][1]["item_name"].GetString(), "Çay — Rize");
    EXPECT_STREQ(despatch["delivery_customer"]["name"].GetString(), "Işıklar Öğrenci Yurdu Ltd. Şti.");
}

// The model JSON of every fixture, byte for byte as recorded in fixtures/golden: speed work on the
// reader and the writer must not change one byte of what the page reads.
TEST(Corpus, FixturesParseToTheRecordedJson) {
    const auto files = ebelge::testing::xml_files(EBELGE_FIXTURES_DIR);
    ASSERT_FALSE(files.empty());
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        const fs::path golden_path = fs::path(EBELGE_FIXTURES_DIR) / "golden" / path.stem().concat(".json");
        std::ifstream golden(golden_path, std::ios::binary);
        ASSERT_TRUE(golden) << "no recorded JSON for " << name << " at " << golden_path;
        const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
        const auto reply = ebelge::dispatch::parse_ebelge(path.string());
        ASSERT_TRUE(reply.ok) << name << ": " << reply.json;
        EXPECT_EQ(reply.json, expected) << name;
    }
}

// parse_ebelge writes an invoice's or credit note's lines as it reads them and puts the rest of the
// reply around them: the bytes are those of the model read whole and written at once, also when
// the part before the lines is long (a 100 KB note) and for a document with no trade lines.
TEST(Corpus, LinesWrittenAsTheyAreReadGiveTheWholeModelsReply) {
    std::ifstream in(fixture("sample-invoice.xml"), std::ios::binary);
    const std::string invoice((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    std::string long_note = replaced(invoice, "<cbc:InvoiceTypeCode>",
                                     "<cbc:Note>" + std::string(100 * 1024, 'n') + "</cbc:Note><cbc:InvoiceTypeCode>");
    std::string credit_note = invoice;
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"xsd:Invoice-2", "xsd:CreditNote-2"}, {"<Invoice ", "<CreditNote "}, {"</Invoice>", "</CreditNote>"},
             {"InvoiceLine>", "CreditNoteLine>"}, {"InvoicedQuantity", "CreditedQuantity"},
             {"InvoiceTypeCode", "CreditNoteTypeCode"}})
        credit_note = replaced(credit_note, from, to);
    std::ifstream despatch_in(fixture("despatch-advice.xml"), std::ios::binary);
    const std::string despatch((std::istreambuf_iterator<char>(despatch_in)), std::istreambuf_iterator<char>());
    const std::string no_lines = replaced(replaced(invoice, "<cac:InvoiceLine>", "<cac:Gone>"), "</cac:InvoiceLine>",
                                          "</cac:Gone>");
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"invoice", invoice}, {"long note", long_note}, {"credit note", credit_note},
             {"despatch advice", despatch}, {"invoice without lines", no_lines}}) {
        const auto whole = ebelge::read_ebelge(text);
        ASSERT_TRUE(whole) << name;
        const auto reply = ebelge::dispatch::parse_ebelge_bytes(text);
        ASSERT_TRUE(reply.ok) << name << ": " << reply.json;
        EXPECT_EQ(reply.json, ebelge::to_json(whole.value())) << name;
    }
    // The cases are what they say: lines were there to write, and the note did outgrow the room.
    EXPECT_NE(ebelge::dispatch::parse_ebelge_bytes(credit_note).json.find("\"document_type\":\"CreditNote\""),
              std::string::npos);
    EXPECT_NE(ebelge::dispatch::parse_ebelge_bytes(long_note).json.find(std::string(100 * 1024, 'n')), std::string::npos);
}

// The same for the real corpus, whose documents stay out of the repository: the SHA-256 of each
// one's model JSON as recorded in fixtures/golden/corpus-model.sha256.
TEST(Corpus, EveryFileParsesToTheRecordedDigest) {
    EBELGE_NEEDS_CORPUS();
    std::ifstream record(fs::path(EBELGE_FIXTURES_DIR) / "golden" / "corpus-model.sha256");
    ASSERT_TRUE(record);
    std::map<std::string, std::string> recorded;  // file name -> digest
    for (std::string line; std::getline(record, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto cut = line.find("  ");
        ASSERT_NE(cut, std::string::npos) << line;
        recorded[line.substr(cut + 2)] = line.substr(0, cut);
    }
    const auto files = ebelge::testing::xml_files(corpus_dir());
    ASSERT_FALSE(files.empty());
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        const auto reply = ebelge::dispatch::parse_ebelge(path.string());
        ASSERT_TRUE(reply.ok) << name << ": " << reply.json;
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(reply.json.data()), reply.json.size());
        char hex[2 * crypto_hash_sha256_BYTES + 1];
        sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
        const auto it = recorded.find(name);
        ASSERT_NE(it, recorded.end()) << "no digest recorded for " << name << " (its model JSON has " << hex << ")";
        EXPECT_EQ(hex, it->second) << name;
    }
}

// read_document gives, in one reply, exactly what validate_xml, parse_ebelge, extract_xslt and check_document give
// one by one: the fixtures, the corpus when there is one, and files each command refuses.
TEST(Corpus, ReadDocumentAnswersAsTheThreeCommands) {
    std::string tmpl = (fs::temp_directory_path() / "ebelge-read-document-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path scratch = tmpl;
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(scratch / name, std::ios::binary) << text;
        return (scratch / name).string();
    };
    std::vector<std::string> paths;
    for (const fs::path& p : ebelge::testing::xml_files(EBELGE_FIXTURES_DIR)) paths.push_back(p.string());
    if (!corpus_dir().empty())
        for (const fs::path& p : ebelge::testing::xml_files(corpus_dir())) paths.push_back(p.string());
    paths.push_back(write("broken.xml", "<Invoice><cbc:ID>1</Invoice"));
    paths.push_back(write("other-root.xml", "<Catalogue xmlns='urn:x'/>"));
    paths.push_back(write("doctype.xml", "<!DOCTYPE Invoice [<!ENTITY e 'x'>]><Invoice>&e;</Invoice>"));
    paths.push_back(write("empty.xml", ""));
    paths.push_back((scratch / "missing.xml").string());

    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto reply = ebelge::dispatch::read_document(path);
        ASSERT_TRUE(reply.ok) << reply.json;
        std::string expected = "{\"validation\":" + ebelge::dispatch::validate_xml(path).json;
        const auto validation = parse_reply(ebelge::dispatch::validate_xml(path).json);
        if (validation["is_valid"].GetBool()) {
            const auto parsed = ebelge::dispatch::parse_ebelge(path);
            const auto xslt = ebelge::dispatch::extract_xslt(path);
            expected += ",\"document\":" + (parsed.ok ? parsed.json : std::string("null"));
            expected += ",\"document_error\":" + (parsed.ok ? std::string("null") : parsed.json);
            const auto checks = ebelge::commands::check_document(path);
            expected += ",\"xslt\":" + (xslt.ok ? xslt.json : std::string("null"));
            expected += ",\"checks\":" + (parsed.ok && checks ? ebelge::checks::to_json(checks.value()) : std::string("null")) + "}";
        } else {
            expected += ",\"document\":null,\"document_error\":null,\"xslt\":null,\"checks\":null}";
        }
        EXPECT_EQ(reply.json, expected);
    }
    fs::remove_all(scratch);
}

// The window's pair: read_document {"checks": "later"} answers as read_document does but with
// "checks": null, and the check_document that follows gives the very checks read_document carries.
TEST(Corpus, WindowReadLeavesItsChecksToCheckDocument) {
    const ebelge::dispatch::Dispatcher host(ebelge::dispatch::document_operations());
    std::vector<std::string> paths;
    for (const fs::path& p : ebelge::testing::xml_files(EBELGE_FIXTURES_DIR)) paths.push_back(p.string());
    if (!corpus_dir().empty())
        for (const fs::path& p : ebelge::testing::xml_files(corpus_dir())) paths.push_back(p.string());
    const std::string tail = ",\"checks\":";
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string args = "{\"filePath\":" + ebelge::json_string(path);
        const std::string whole = ebelge::dispatch::read_document(path).json;
        const std::size_t at = whole.rfind(tail);
        ASSERT_NE(at, std::string::npos);
        const std::string checks = whole.substr(at + tail.size(), whole.size() - at - tail.size() - 1);
        const auto first = host.dispatch("read_document", args + ",\"checks\":\"later\"}");
        ASSERT_TRUE(first.ok) << first.json;
        EXPECT_EQ(first.json, whole.substr(0, at) + tail + "null}");
        if (checks == "null") continue;
        const auto later = host.dispatch("check_document", args + "}");
        ASSERT_TRUE(later.ok) << later.json;
        EXPECT_EQ(later.json, checks);
    }
    const auto refused = host.dispatch("read_document", "{\"filePath\":\"x.xml\",\"checks\":true}");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, "\"invalid args `checks` for command `read_document`: invalid value: boolean `true`, expected \\\"later\\\"\"");
}

// check_document finishes what read_document left, without reading the file again: a file whose
// bytes change while its size and time stay is still answered from the read; one changed in size
// or time is checked afresh; an entry serves once.
TEST(Corpus, ChecksLeftForLaterServeTheFileAsRead) {
    std::string tmpl = (fs::temp_directory_path() / "ebelge-checks-later-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path scratch = tmpl;
    const std::string path = (scratch / "fatura.xml").string();
    std::string good;
    {
        std::ifstream in(fixture("sample-invoice.xml"), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string bad = good;  // the same size, a number that breaks InvoiceIDCheck
    const std::size_t id = bad.find("TLV2025000000042");
    ASSERT_NE(id, std::string::npos);
    bad[id] = '_';
    const auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; };
    const auto rules = [](const ebelge::Result<ebelge::checks::CheckReport>& report) {
        std::set<std::string> names;
        for (const auto& f : report.value().findings) names.insert(f.rule);
        return names;
    };
    const auto keep_time = [&](const struct stat& before) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };

    ebelge::commands::ChecksLater later;
    write(good);
    struct stat read_at {};
    ASSERT_EQ(::stat(path.c_str(), &read_at), 0);
    const std::string reply = ebelge::commands::read_document(path, later);
    EXPECT_NE(reply.find(",\"checks\":null}"), std::string::npos);
    EXPECT_EQ(later.size(), 1u);
    write(bad);
    keep_time(read_at);
    const auto from_read = ebelge::commands::check_document(path, later);
    ASSERT_TRUE(from_read) << from_read.error().text();
    EXPECT_EQ(rules(from_read).count("InvoiceIDCheck"), 0u);  // the text that was read, not the one now there
    EXPECT_EQ(ebelge::checks::to_json(from_read.value()), ebelge::checks::to_json(ebelge::commands::check_document(fixture("sample-invoice.xml")).value()));
    EXPECT_EQ(later.size(), 0u);
    // Taken once: the next call reads the file as it is now.
    EXPECT_EQ(rules(ebelge::commands::check_document(path, later)).count("InvoiceIDCheck"), 1u);

    // Changed since it was read: checked afresh, and the stale entry is let go.
    write(good);
    ebelge::commands::read_document(path, later);
    write(bad + "\n");
    EXPECT_EQ(rules(ebelge::commands::check_document(path, later)).count("InvoiceIDCheck"), 1u);
    EXPECT_EQ(later.size(), 0u);

    // Lines kept in the tree for later are checked before the rest, as lines checked while read
    // are: a header finding (an issue date in the future) and line findings (a unit outside GİB's
    // list) come in the same order either way.
    std::string mixed = good;
    mixed.replace(mixed.find("<cbc:IssueDate>2025-03-14"), 25, "<cbc:IssueDate>2099-03-14");
    for (std::size_t at = mixed.find("unitCode=\"C62\""); at != std::string::npos; at = mixed.find("unitCode=\"C62\"", at))
        mixed.replace(at, 14, "unitCode=\"Q9Z\"");
    write(mixed);
    const std::string whole = ebelge::commands::read_document(path);
    ebelge::commands::read_document(path, later);
    const auto mixed_later = ebelge::commands::check_document(path, later);
    ASSERT_TRUE(mixed_later) << mixed_later.error().text();
    const std::string mixed_json = ebelge::checks::to_json(mixed_later.value());
    EXPECT_NE(mixed_json.find("GeneralUnitCodeCheck"), std::string::npos);
    EXPECT_LT(mixed_json.find("GeneralUnitCodeCheck"), mixed_json.find("TimeCheck"));
    EXPECT_EQ(whole.substr(whole.rfind(",\"checks\":") + 10), mixed_json + "}");

    // A document that could not be read leaves nothing behind.
    write("<Invoice><cbc:ID>1</Invoice");
    ebelge::commands::read_document(path, later);
    EXPECT_EQ(later.size(), 0u);
    fs::remove_all(scratch);
}

// The oldest entries give way when there are too many or their texts are too large; the newest
// always stays.
TEST(Corpus, ChecksLeftForLaterAreFewAndSmall) {
    const auto entry = [](std::size_t bytes) {
        auto u = std::make_unique<ebelge::commands::UnfinishedChecks>();
        u->text.assign(bytes, ' ');
        u->text.replace(0, 6, "<a/>  ");
        EXPECT_TRUE(u->tree.load(u->text));
        return u;
    };
    const ebelge::commands::FileStamp stamp{1, 2};
    ebelge::commands::ChecksLater later(3, 1000);
    for (const char* p : {"a", "b", "c", "d"}) later.put(p, stamp, entry(10));
    EXPECT_EQ(later.size(), 3u);
    EXPECT_EQ(later.take("a", stamp), nullptr);
    EXPECT_NE(later.take("b", stamp), nullptr);
    later.put("big", stamp, entry(990));
    EXPECT_EQ(later.size(), 2u);  // c gave way: c, d and big were over 1000 bytes
    EXPECT_EQ(later.take("c", stamp), nullptr);
    later.put("huge", stamp, entry(5000));
    EXPECT_EQ(later.size(), 1u);
    EXPECT_NE(later.take("huge", stamp), nullptr);
}
