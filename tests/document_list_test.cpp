// The document list: rows from documents and broken files, the CSV byte for byte, the XLSX read
// back, the window's export and the CLI's list agreeing, and writes that fail leaving no file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "commands/document_list.hpp"
#include "support/files.hpp"
#include "support/documents.hpp"
#include "support/run_process.hpp"

namespace fs = std::filesystem;
using ebelge::testing::ProcessResult;
using ebelge::testing::run_process;
namespace doclist = ebelge::doclist;

namespace {

using ebelge::testing::read_file;
using ebelge::testing::write_file;

// Edits the text in place and resumes after the inserted text, so a replacement that contains its
// own pattern ends: turning "9040.00</cbc:PayableAmount>" into "-9040.00</cbc:PayableAmount>"
// would otherwise match again forever. The pattern must not be empty, since an empty one matches
// at every position. A pattern that is not found changes nothing and reports nothing.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

// Runs the real executable with its path put in front as argv[0], so callers pass only the
// subcommand and its arguments and can check exit code, stdout and stderr separately.
ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), EBELGE_CLI_PATH);
    return run_process(args);
}

// Escapes only the double quote and the backslash, which is enough for file paths; UTF-8 bytes
// pass through unchanged. The text must hold no control characters, because JSON does not allow
// them raw inside a string.
std::string json_quote(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// The project's sample invoice (TRY), a EUR copy whose seller name looks like a formula and
// whose payable amount is negative, and a file that is not well-formed.
class DocumentList : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = fs::path(::testing::TempDir()) / ("ebelge-list-" + std::to_string(::getpid()));
        // Process ids are reused, so a folder left by an aborted run could hold stale files that
        // would upset the listings.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string sample = read_file(fs::path(EBELGE_FIXTURES_DIR) / "sample-invoice.xml");
        write_file(dir_ / "try.xml", sample);
        std::string eur = sample;
        // Only the values below are edited. The ETTN stays as in the sample, which is what makes
        // the two invoices duplicates with different content.
        replace_all(eur, "currencyID=\"TRY\"", "currencyID=\"EUR\"");
        replace_all(eur, "<cbc:DocumentCurrencyCode>TRY", "<cbc:DocumentCurrencyCode>EUR");
        replace_all(eur, "<cbc:ID>TLV2025000000042", "<cbc:ID>TLV2025000000043");
        replace_all(eur, "<cbc:IssueDate>2025-03-14", "<cbc:IssueDate>2025-02-28");
        // One name covers three CSV rules at once: it starts with an equals sign, contains double
        // quotes and contains a comma. Double quotes are legal in XML element text, so the file
        // stays well-formed.
        replace_all(eur, "Anadolu Kırtasiye ve Ofis Malzemeleri Ticaret A.Ş.", "=HYPERLINK(\"x\"), Ltd");
        // Only the payable amount turns negative; the total including tax stays 9040.00, so the
        // two columns can be told apart in the EUR row.
        replace_all(eur, "9040.00</cbc:PayableAmount>", "-9040.00</cbc:PayableAmount>");
        write_file(dir_ / "eur.xml", eur);
        write_file(dir_ / "broken.xml", "<Invoice>\n<a>");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }
    // The order matters: tests read row 0 as the TRY invoice, row 1 as the EUR copy and row 2 as
    // the broken file.
    std::vector<std::string> files() const { return {path("try.xml"), path("eur.xml"), path("broken.xml")}; }
    // Builds the JSON argument of the invoke commands, for example
    // {"filePaths":["a","b"],"format":"csv","outputPath":"o"}. Paths are escaped, but the format
    // is inserted as it is, so it must be a plain word.
    std::string export_args(const std::vector<std::string>& paths, const char* format, const std::string& out) const {
        std::string args = "{\"filePaths\":[";
        for (std::size_t i = 0; i < paths.size(); ++i) args += (i ? "," : "") + json_quote(paths[i]);
        return args + "],\"format\":\"" + format + "\",\"outputPath\":" + json_quote(out) + "}";
    }
    // Everything in the scratch folder, to see that nothing partial or temporary is left.
    std::vector<std::string> listing(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// The position belongs to the content of broken.xml: its second line is the three characters <a>,
// so the input ends at column 4, counted from 1. Changing that content in SetUp changes this text.
constexpr const char* kBrokenError = "[XML_PARSE_ERROR] no element found at line 2, column 4";

}  // namespace

// Checks the rows as build_rows returns them, before any output format is applied. Rows are
// addressed by index, so they must keep the order of the input paths, and a file that cannot be
// parsed must still take its place in the list.
TEST_F(DocumentList, RowsOfInvoicesInTwoCurrenciesAndABrokenFile) {
    const std::vector<doclist::Row> rows = doclist::build_rows(files(), 2);
    // An assertion that stops the test, since the code below indexes rows 0 to 2.
    ASSERT_EQ(rows.size(), 3u);

    const doclist::Row& tl = rows[0];
    EXPECT_TRUE(tl.parsed);
    EXPECT_EQ(tl.number, "TLV2025000000042");
    EXPECT_EQ(tl.document_type, ebelge::DocumentType::Invoice);
    EXPECT_EQ(tl.type_code, "SATIS");
    EXPECT_EQ(tl.profile_id, "TEMELFATURA");
    EXPECT_EQ(tl.issue_date, "2025-03-14");
    EXPECT_EQ(tl.seller_name, "Anadolu Kırtasiye ve Ofis Malzemeleri Ticaret A.Ş.");
    EXPECT_EQ(tl.seller_id, "1234567890");      // VKN
    EXPECT_EQ(tl.buyer_name, "Deniz Yılmaz Mimarlık Bürosu");
    EXPECT_EQ(tl.buyer_id, "10000000146");      // TCKN
    // Amounts are compared as text, so the two decimals must survive. The figures agree with the
    // CSV test: 65.00 + 1387.50 = 1452.50 tax, and 7587.50 + 1452.50 = 9040.00 payable.
    EXPECT_EQ(tl.tax_total, "1452.50");
    EXPECT_EQ(tl.payable_amount, "9040.00");
    EXPECT_EQ(tl.currency, "TRY");
    EXPECT_EQ(tl.file_name, "try.xml");
    EXPECT_EQ(tl.signature, "unsigned");  // verify_signature's verdict

    EXPECT_EQ(rows[1].currency, "EUR");
    EXPECT_EQ(rows[1].payable_amount, "-9040.00");

    const doclist::Row& broken = rows[2];
    EXPECT_FALSE(broken.parsed);
    EXPECT_EQ(broken.error, kBrokenError);
    EXPECT_EQ(broken.file_name, "broken.xml");
    // A broken file leaves these fields empty instead of giving them a default, so it can't pass
    // for an invoice or for an amount of zero.
    EXPECT_FALSE(broken.document_type);
    EXPECT_FALSE(broken.payable_amount);

    // The JSON row: every key present, nulls for what a broken file lacks.
    rapidjson::Document json;
    json.Parse(doclist::to_json(broken).c_str());
    ASSERT_TRUE(json.IsObject());
    EXPECT_STREQ(json["status"].GetString(), "error");
    EXPECT_STREQ(json["error"].GetString(), kBrokenError);
    // By default RapidJSON asserts when a key is absent, so this lookup needs the key to be there
    // and its value to be null.
    EXPECT_TRUE(json["payable_amount"].IsNull());
    EXPECT_TRUE(json["signature"].IsNull());
    json.Parse(doclist::to_json(tl).c_str());
    EXPECT_STREQ(json["status"].GetString(), "parsed");
    EXPECT_TRUE(json["error"].IsNull());
    EXPECT_STREQ(json["document_type"].GetString(), "Invoice");
}

// One expected text is held against three routes: to_csv, the exported file and the CLI's stdout.
// It fixes a UTF-8 byte order mark at the start, CRLF line ends, quotes only around fields with a
// comma or a quote, and doubled inner quotes. A leading equals sign gets an apostrophe in front,
// while -9040.00 stays a bare number. The broken file's row has 27 empty fields before its name in
// column 28.
TEST_F(DocumentList, CsvBytesAndTheWindowExportMatchTheCli) {
    // The two invoices share their ETTN (one is an edited copy of the other): both are marked.
    const std::string expected =
        "\xEF\xBB\xBF"
        "Belge No,ETTN,Belge Türü,Tip,Tip Adı,Senaryo,Senaryo Adı,Tarih,Satıcı,Satıcı VKN/TCKN,Satıcı Vergi Dairesi,"
        "Alıcı,Alıcı VKN/TCKN,Alıcı Vergi Dairesi,Para Birimi,Mal/Hizmet Toplamı,İskonto,KDV %10 Matrah,KDV %10,"
        "KDV %20 Matrah,KDV %20,Vergi Toplamı,Vergiler Dahil Tutar,Ödenecek Tutar,İmza,Denetim,Mükerrer,Dosya,Durum,Hata\r\n"
        "TLV2025000000042,3f2c8a5e-7d41-4b9a-9c1e-2a6d0b8e4f17,Fatura,SATIS,Satış,TEMELFATURA,Temel Fatura,2025-03-14,"
        "Anadolu Kırtasiye ve Ofis Malzemeleri Ticaret A.Ş.,1234567890,Kızılbey,Deniz Yılmaz Mimarlık Bürosu,10000000146,"
        "Konak,TRY,7587.50,312.50,650.00,65.00,6937.50,1387.50,1452.50,9040.00,9040.00,İmzasız,\"0 hata, 1 uyarı\","
        "\"Mükerrer (aynı ETTN, farklı içerik)\",try.xml,Okundu,\r\n"
        "TLV2025000000043,3f2c8a5e-7d41-4b9a-9c1e-2a6d0b8e4f17,Fatura,SATIS,Satış,TEMELFATURA,Temel Fatura,2025-02-28,"
        "\"'=HYPERLINK(\"\"x\"\"), Ltd\",1234567890,Kızılbey,Deniz Yılmaz Mimarlık Bürosu,10000000146,"
        "Konak,EUR,7587.50,312.50,650.00,65.00,6937.50,1387.50,1452.50,9040.00,-9040.00,İmzasız,\"3 hata, 1 uyarı\","
        "\"Mükerrer (aynı ETTN, farklı içerik)\",eur.xml,Okundu,\r\n"
        ",,,,,,,,,,,,,,,,,,,,,,,,,,,broken.xml,Hata,\"[XML_PARSE_ERROR] no element found at line 2, column 4\"\r\n";
    // The duplicate mark depends on the other rows: either invoice carries it only because both
    // are in the same list.
    EXPECT_EQ(doclist::to_csv(doclist::build_rows(files(), 1)), expected);

    // The window's command writes the file; the CLI writes the same bytes to stdout.
    const ProcessResult exported = cli({"invoke", "export_document_list", export_args(files(), "csv", path("out.csv"))});
    // The export succeeds even though one file could not be read; that file is only counted in
    // "failed". The list command below returns 1 for the same three files.
    EXPECT_EQ(exported.exit_code, 0) << exported.out;
    // "rows" counts the broken file too, so 3 rows with 1 failed means two readable documents.
    EXPECT_EQ(exported.out, "{\"path\":" + json_quote(path("out.csv")) + ",\"rows\":3,\"failed\":1}\n");
    EXPECT_EQ(read_file(dir_ / "out.csv"), expected);

    std::vector<std::string> args = {"list", "--csv"};
    for (const auto& f : files()) args.push_back(f);
    const ProcessResult listed = cli(args);
    EXPECT_EQ(listed.exit_code, 1);  // a document failed
    EXPECT_EQ(listed.out, expected);
    // The failure is also reported on stderr, so stdout stays exactly the CSV.
    EXPECT_NE(listed.err.find("broken.xml: [XML_PARSE_ERROR]"), std::string::npos) << listed.err;

    // --json: one object per line, in order.
    args[1] = "--json";
    const ProcessResult lines = cli(args);
    EXPECT_EQ(lines.exit_code, 1);
    std::istringstream in(lines.out);
    std::vector<std::string> numbers;
    // Each line is parsed on its own, so a line break inside an object would fail the check below.
    for (std::string line; std::getline(in, line);) {
        rapidjson::Document row;
        row.Parse(line.c_str());
        ASSERT_TRUE(row.IsObject()) << line;
        numbers.push_back(row["number"].GetString());
    }
    // The broken file's number is an empty string, not null as its payable amount is; GetString
    // above relies on that.
    EXPECT_EQ(numbers, (std::vector<std::string>{"TLV2025000000042", "TLV2025000000043", ""}));
}

// The workbook is opened with Python's zipfile and regular expressions, so the check rests on what
// the sheet's XML really contains. The script follows a cell's style index into cellXfs and from
// there to the number format's code, and prints "-" for a cell without a style and "n" for one
// without a type.
TEST_F(DocumentList, XlsxHasNumberAndDateCells) {
    const ProcessResult exported = cli({"invoke", "export_document_list", export_args(files(), "xlsx", path("out.xlsx"))});
    ASSERT_EQ(exported.exit_code, 0) << exported.out;
    // Read the sheet back: each cell of rows 2-4 as ref=type:value:format.
    const char* script = R"PY(
import sys, zipfile, re
z = zipfile.ZipFile(sys.argv[1])
styles = z.read('xl/styles.xml').decode()
fmts = dict(re.findall(r'<numFmt numFmtId="(\d+)" formatCode="([^"]*)"', styles))
xfs = re.search(r'<cellXfs[^>]*>(.*?)</cellXfs>', styles, re.S).group(1)
xf_fmt = [fmts.get(m, m) for m in re.findall(r'<xf numFmtId="(\d+)"', xfs)]
sheet = z.read('xl/worksheets/sheet1.xml').decode()
if '<f>' in sheet: print('FORMULA')
for ref, attrs, body in re.findall(r'<c r="([A-Z]+[0-9]+)"([^>]*)>(.*?)</c>', sheet):
    t = re.search(r't="(\w+)"', attrs)
    s = re.search(r's="(\d+)"', attrs)
    v = re.search(r'<v>(.*?)</v>|<t[^>]*>(.*?)</t>', body)
    print(ref, t.group(1) if t else 'n', v.group(1) or v.group(2), xf_fmt[int(s.group(1))] if s else '-')
)PY";
    // The script prints cell text as it stands in the XML, without decoding entities, so the
    // expected strings below must match the escaped form.
    const ProcessResult cells = run_process({"/usr/bin/python3", "-c", script, path("out.xlsx")});
    ASSERT_EQ(cells.exit_code, 0) << cells.err;
    // Each entry is searched as a substring of the script's output. Row 1 is the header, so the
    // three files are rows 2 to 4. Dates are day serials: 45658 is 2025-01-01, and 72 days later,
    // 45730, is 2025-03-14. Numbers drop trailing zeros, 1452.50 becoming 1452.5, and the cell
    // format brings back two decimals. The name in I3 has no apostrophe, unlike in the CSV,
    // because the cell type already makes it text.
    for (const char* expected : {
             "A1 inlineStr Belge No",
             "A2 inlineStr TLV2025000000042 -",
             "H2 n 45730 dd.mm.yyyy",          // 2025-03-14 as a date
             "V2 n 1452.5 #,##0.00",           // tax total as a number
             "X2 n 9040 #,##0.00",
             "T2 n 6937.5 #,##0.00",           // the base at 20 %
             "O2 inlineStr TRY -",
             "Y2 inlineStr İmzasız -",
             "H3 n 45716 dd.mm.yyyy",          // 2025-02-28
             "I3 inlineStr =HYPERLINK(\"x\"), Ltd -",  // text, never a formula
             "X3 n -9040 #,##0.00",
             "Z2 inlineStr 0 hata, 1 uyarı -",  // the check counts
             "Z3 inlineStr 3 hata, 1 uyarı -",
             "AB4 inlineStr broken.xml -",
             "AC4 inlineStr Hata -",
         }) {
        EXPECT_NE(cells.out.find(std::string(expected)), std::string::npos) << expected << "\n" << cells.out;
    }
    // The script prints this word when the sheet has any formula element.
    EXPECT_EQ(cells.out.find("FORMULA"), std::string::npos);
    EXPECT_EQ(cells.out.find("V4 "), std::string::npos) << "a broken file has no amount cells";
}

// Covers targets that can't be written at all, writes that stop part way and a folder without
// write permission. After the first two groups the folder's exact content is compared, so a
// leftover temporary file would show up as an extra name.
TEST_F(DocumentList, FailedWritesLeaveNoFile) {
    fs::create_directories(dir_ / "out");
    write_file(dir_ / "out" / "kept.csv", "earlier export\n");
    // A folder whose name looks like an export file, used as a target below.
    fs::create_directories(dir_ / "out" / "folder.csv");
    const std::string missing_folder = path("no-such-folder/out.csv");
    struct Case {
        std::string target;
        const char* format;
        std::string reason;
    };
    // The reasons differ by target: a parent folder that does not exist, a target that is a
    // folder, a device, and a path that runs through a regular file. Writes to /dev/full fail for
    // lack of space on Linux, yet the expected reason is the kind of file.
    const Case cases[] = {
        {missing_folder, "csv", "No such file or directory"},
        {path("out/folder.csv"), "xlsx", "it is a folder"},
        {"/dev/full", "csv", "not a regular file"},
        {path("try.xml/out.xlsx"), "xlsx", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const ProcessResult result = cli({"invoke", "export_document_list", export_args(files(), c.format, c.target)});
        EXPECT_EQ(result.exit_code, 1);
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test. The opening quote is there because the error is printed as a JSON string.
        EXPECT_EQ(result.out.rfind("\"[IO_ERROR] Cannot write " + c.target + ": ", 0), 0u) << result.out;
        EXPECT_NE(result.out.find(c.reason), std::string::npos) << result.out;
    }
    EXPECT_FALSE(fs::exists(missing_folder));

    // Running out of room half-way (a file size limit): the error is clear, the earlier file at
    // the target is untouched, and no temporary file is left.
    for (const char* option : {"--xlsx", "--csv"}) {
        SCOPED_TRACE(option);
        // POSIX sh counts this limit in 512-byte blocks, so a file may grow to 1024 bytes. The
        // first argument after the command text becomes $0, here the CLI, then $1 is the output
        // and $2 the invoice. With exec the CLI replaces the shell, so its exit code is the one
        // returned.
        std::string command = "ulimit -f 2; exec \"$0\" list";
        // --xlsx takes the target as its argument and the CLI opens it; for --csv the shell opens
        // the file and the CLI sees only its stdout.
        command += std::string(" ") + option + (std::string(option) == "--xlsx" ? " \"$1\"" : " > \"$1\"");
        command += " \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\"";
        const std::string target = path("out/kept.csv");
        // Stdout redirected by the shell cannot be atomic; only the XLSX target must stay intact.
        const std::string out = std::string(option) == "--xlsx" ? target : path("out/stdout.csv");
        // Many rows so the output is larger than the limit.
        std::vector<std::string> argv = {"/bin/sh", "-c", command, EBELGE_CLI_PATH, out, path("try.xml")};
        const ProcessResult result = run_process(argv);
        // Passing the size limit raises SIGXFSZ, which ends a process by default. An exit code of
        // 1 with a message means the CLI has to outlive that signal and see the failed write.
        EXPECT_EQ(result.exit_code, 1) << result.err;
        if (std::string(option) == "--xlsx") {
            EXPECT_NE(result.err.find("Cannot write " + target + ": "), std::string::npos) << result.err;
            EXPECT_EQ(read_file(target), "earlier export\n");
        } else {
            // The CLI doesn't know where the shell sent its output, so this message names no path.
            EXPECT_NE(result.err.find("cannot write to standard output"), std::string::npos) << result.err;
        }
    }
    // The shell creates this file before the CLI starts, so it is removed before the listing is
    // compared.
    fs::remove(dir_ / "out" / "stdout.csv");
    EXPECT_EQ(listing(dir_ / "out"), (std::vector<std::string>{"folder.csv", "kept.csv"}));

    // A folder this user cannot write to (root writes anywhere, so only checked for others).
    if (::geteuid() == 0) {
        std::printf("[ SKIPPED ] read-only folder case: running as root\n");
    } else {
        fs::create_directories(dir_ / "locked");
        // The folder can still be entered and read, but no file can be created in it.
        fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        const ProcessResult result =
            cli({"invoke", "export_document_list", export_args(files(), "csv", path("locked/out.csv"))});
        // Write permission is given back before the checks, so TearDown could also delete a file
        // left inside.
        fs::permissions(dir_ / "locked", fs::perms::owner_all);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.out.find("Permission denied"), std::string::npos) << result.out;
        EXPECT_TRUE(fs::is_empty(dir_ / "locked"));
    }
}

TEST_F(DocumentList, ArgumentsAreCheckedAndRowsComeAsJson) {
    // Outputs are compared whole, with the JSON quotes and the final newline. The index in a
    // message counts from 0, so the 5 in second place is at index 1. In the third case the file
    // list is empty and the complaint is about the format alone.
    const struct { std::string command, args, out; } cases[] = {
        {"export_document_list", R"({"filePaths":"a.xml","format":"csv","outputPath":"/tmp/x.csv"})",
         "\"invalid args `filePaths` for command `export_document_list`: invalid type: string, expected a sequence\"\n"},
        {"export_document_list", R"({"filePaths":["a.xml",5],"format":"csv","outputPath":"/tmp/x.csv"})",
         "\"invalid args `filePaths` for command `export_document_list`: invalid type: integer `5` at index 1, "
         "expected a string\"\n"},
        {"export_document_list", R"({"filePaths":[],"format":"pdf","outputPath":"/tmp/x.csv"})",
         "\"invalid args `format` for command `export_document_list`: unknown format `pdf`, expected csv or xlsx\"\n"},
        {"document_list_rows", R"({})",
         "\"invalid args `filePaths` for command `document_list_rows`: command document_list_rows missing required key "
         "filePaths\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ProcessResult result = cli({"invoke", c.command, c.args});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, c.out);
    }

    // The helper also sends a format and an empty outputPath; this command must succeed with those
    // extra keys present. As with the export, a broken file among the inputs does not make it
    // fail.
    const ProcessResult rows = cli({"invoke", "document_list_rows", export_args(files(), "csv", "")});
    ASSERT_EQ(rows.exit_code, 0) << rows.out;
    rapidjson::Document json;
    json.Parse(rows.out.c_str());
    // IsArray comes first because Size may only be called on an array.
    ASSERT_TRUE(json.IsArray() && json.Size() == 3) << rows.out;
    EXPECT_STREQ(json[0]["payable_amount"].GetString(), "9040.00");
    EXPECT_STREQ(json[1]["currency"].GetString(), "EUR");
    EXPECT_STREQ(json[2]["status"].GetString(), "error");
    EXPECT_STREQ(json[2]["file_path"].GetString(), path("broken.xml").c_str());
}

TEST(DocumentListCorpus, CliListMatchesTheWindowExport) {
    EBELGE_NEEDS_CORPUS();
    const fs::path corpus = ebelge::testing::corpus_dir();
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(corpus))
        if (entry.path().extension() == ".xml") files.push_back(entry.path().string());
    // Both commands get the same sorted paths, since rows follow input order and the outputs are
    // compared byte for byte.
    std::sort(files.begin(), files.end());
    std::string args = "{\"filePaths\":[";
    for (std::size_t i = 0; i < files.size(); ++i) args += (i ? "," : "") + json_quote(files[i]);
    const fs::path out = fs::path(::testing::TempDir()) / ("ebelge-corpus-list-" + std::to_string(::getpid()) + ".csv");
    args += "],\"format\":\"csv\",\"outputPath\":" + json_quote(out.string()) + "}";
    const ProcessResult exported = cli({"invoke", "export_document_list", args});
    ASSERT_EQ(exported.exit_code, 0) << exported.out;
    // No format option is given, so this also shows that list writes CSV by default.
    std::vector<std::string> list_args = {"list"};
    list_args.insert(list_args.end(), files.begin(), files.end());
    // The exit code is not checked here, because list returns 1 as soon as one document fails,
    // while the export returns 0.
    const ProcessResult listed = cli(list_args);
    EXPECT_EQ(listed.out, read_file(out));
    // Known corpus values: the EUR invoice's row, with its due date, rate, tax offices and totals.
    EXPECT_NE(listed.out.find("CNK2025000000055,111dd001-b326-4314-8764-85c141a047c0,Fatura,SATIS,Satış,TICARIFATURA,"
                              "Ticari Fatura,2025-08-04,2025-08-04,FİRMANIZ A.Ş.,3333333331,Pozantı,"
                              "UNILEVER SANAYI VE TICARET TÜRK A.Ş,9130026051,Büyük Mükellefler Vergi Dairesi Başkanlığı,"
                              "EUR,47.039,305.37,0.00,0.00,"),
              std::string::npos);
    // Tax, total including tax and payable amount: 305.37 + 61.07 = 366.44.
    EXPECT_NE(listed.out.find(",61.07,366.44,366.44,"), std::string::npos);
    EXPECT_NE(listed.out.find(",Geçerli,\"0 hata, 0 uyarı\",,invoice-ticari-satis-signed-ATM2025000001677.xml,Okundu"), std::string::npos);
    // This test has no fixture to clear up after it.
    fs::remove(out);
}

// Every kind has its row: an amount where the document has one, the two parties of its kind.
TEST_F(DocumentList, RowsOfTheOtherKinds) {
    const std::string cbc = "xmlns:cbc='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2' "
                            "xmlns:cac='urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2'";
    // Builds one party element. The name is reused in the ID, "Alici" giving "Alici-VKN", so
    // swapped parties show in both fields. With wrapped false the details sit directly in the
    // outer element, as the ApplicationResponse below has them.
    const auto party = [](const char* wrapper, const char* name, bool wrapped) {
        const std::string inner = std::string("<cac:PartyIdentification><cbc:ID schemeID='VKN'>") + name +
                                  "-VKN</cbc:ID></cac:PartyIdentification><cac:PartyName><cbc:Name>" + name +
                                  "</cbc:Name></cac:PartyName>";
        return std::string("<cac:") + wrapper + ">" + (wrapped ? "<cac:Party>" + inner + "</cac:Party>" : inner) +
               "</cac:" + wrapper + ">";
    };
    // The amounts have one decimal on purpose to be seen: 24.5 must come back as "24.5", not
    // padded to two places.
    write_file(dir_ / "emm.xml",
               "<CreditNote xmlns='urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2' " + cbc +
                   "><cbc:ProfileID>EARSIVBELGE</cbc:ProfileID><cbc:ID>MUH1</cbc:ID><cbc:IssueDate>2022-04-21</cbc:IssueDate>"
                   "<cbc:CreditNoteTypeCode>MUSTAHSILMAKBUZ</cbc:CreditNoteTypeCode>" +
                   party("AccountingSupplierParty", "Uretici", true) + party("AccountingCustomerParty", "Alici", true) +
                   "<cac:TaxTotal><cbc:TaxAmount currencyID='TRY'>0.5</cbc:TaxAmount></cac:TaxTotal>"
                   "<cac:LegalMonetaryTotal><cbc:PayableAmount currencyID='TRY'>24.5</cbc:PayableAmount>"
                   "</cac:LegalMonetaryTotal></CreditNote>");
    // The receiving party is written first, yet the sending one is expected as seller, so the
    // roles must come from the element names and not from their order.
    write_file(dir_ / "receipt.xml",
               "<ReceiptAdvice xmlns='urn:oasis:names:specification:ubl:schema:xsd:ReceiptAdvice-2' " + cbc +
                   "><cbc:ProfileID>TEMELIRSALIYE</cbc:ProfileID><cbc:ID>UG1</cbc:ID><cbc:IssueDate>2020-05-22</cbc:IssueDate>"
                   "<cbc:ReceiptAdviceTypeCode>SEVK</cbc:ReceiptAdviceTypeCode>" +
                   party("DeliveryCustomerParty", "Alan", true) + party("DespatchSupplierParty", "Gonderen", true) +
                   "</ReceiptAdvice>");
    // There is no type code element here; the row's type code is expected from the response code,
    // RED. The sender of the response counts as the seller.
    write_file(dir_ / "response.xml",
               "<ApplicationResponse xmlns='urn:oasis:names:specification:ubl:schema:xsd:ApplicationResponse-2' " + cbc +
                   "><cbc:ID>GIB1</cbc:ID><cbc:IssueDate>2009-01-06</cbc:IssueDate>" +
                   party("SenderParty", "Yanitlayan", false) + party("ReceiverParty", "Satici", false) +
                   "<cac:DocumentResponse><cac:Response><cbc:ResponseCode>RED</cbc:ResponseCode></cac:Response>"
                   "</cac:DocumentResponse></ApplicationResponse>");
    const auto rows = doclist::build_rows({path("emm.xml"), path("receipt.xml"), path("response.xml")}, 1);
    // Stops the test on a wrong count, because the loop below uses the row index for the expected
    // array as well.
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        ebelge::DocumentType type;
        const char* number;
        const char* type_code;
        const char* seller;
        const char* buyer;
        std::optional<std::string> payable;
    } expected[] = {
        {ebelge::DocumentType::CreditNote, "MUH1", "MUSTAHSILMAKBUZ", "Uretici", "Alici", "24.5"},
        {ebelge::DocumentType::ReceiptAdvice, "UG1", "SEVK", "Gonderen", "Alan", std::nullopt},
        {ebelge::DocumentType::ApplicationResponse, "GIB1", "RED", "Yanitlayan", "Satici", std::nullopt},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].number);
        EXPECT_TRUE(rows[i].parsed) << rows[i].error;
        EXPECT_EQ(rows[i].document_type, expected[i].type);
        EXPECT_EQ(rows[i].number, expected[i].number);
        EXPECT_EQ(rows[i].type_code, expected[i].type_code);
        EXPECT_EQ(rows[i].seller_name, expected[i].seller);
        EXPECT_EQ(rows[i].seller_id, std::string(expected[i].seller) + "-VKN");
        EXPECT_EQ(rows[i].buyer_name, expected[i].buyer);
        EXPECT_EQ(rows[i].payable_amount, expected[i].payable);
    }
    const std::string csv = doclist::to_csv(rows);
    // The label comes right after the number, with no ETTN between them as in the fixture's CSV.
    // None of these three documents has an ETTN, and the column is left out instead of staying
    // empty.
    EXPECT_NE(csv.find("MUH1,Müstahsil Makbuzu,MUSTAHSILMAKBUZ,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("UG1,İrsaliye Yanıtı,SEVK,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("GIB1,Uygulama Yanıtı,RED,"), std::string::npos) << csv;

    // The receipts are named by their type code, never as an invoice.
    const struct {
        ebelge::DocumentType type;
        std::optional<std::string> type_code;
        const char* label;
    } labels[] = {
        {ebelge::DocumentType::Invoice, "SATIS", "Fatura"},
        {ebelge::DocumentType::Invoice, "SERBESTMESLEKMAKBUZU", "Serbest Meslek Makbuzu"},
        {ebelge::DocumentType::CreditNote, "MUSTAHSILMAKBUZ", "Müstahsil Makbuzu"},
        {ebelge::DocumentType::CreditNote, std::nullopt, "Alacak Belgesi"},
        {ebelge::DocumentType::DespatchAdvice, "SEVK", "İrsaliye"},
    };
    // A row with just these two fields set is enough for the label. A CreditNote with
    // MUSTAHSILMAKBUZ gives "Müstahsil Makbuzu", and one without a type code falls back to "Alacak
    // Belgesi".
    for (const auto& c : labels) {
        doclist::Row row;
        row.document_type = c.type;
        row.type_code = c.type_code;
        EXPECT_EQ(doclist::document_type_label(row), c.label) << c.type_code.value_or("(none)");
    }
}
