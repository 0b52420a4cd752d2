// `telvaro-ebelge-cli check --report OUT.pdf`: the printable report of all findings. Its markup is
// checked directly (outside text escaped, errors first); the printed PDF, read back with
// pdftotext, must carry every finding the checks give, one section per document, when the
// viewer is built beside the CLI and there is a display or Xvfb; the failures to write it are
// checked with a stand-in viewer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "checks/report_html.hpp"
#include "support/documents.hpp"
#include "support/environment.hpp"
#include "support/run_process.hpp"

namespace fs = std::filesystem;
using ebelge::testing::corpus_dir;
using ebelge::testing::fixture;
using ebelge::testing::on_path;
using ebelge::testing::ScopedEnv;
using ebelge::testing::ProcessResult;
using ebelge::testing::run_process;

namespace {

namespace checks = ebelge::checks;

// A party name that would end the report's styles and run a script if it were taken as markup.
const std::string kHostileName = R"(Kötü </style><script>document.body.innerHTML="ele geçti"</script> & <b>Ortak</b>)";
// The same as the document's XML writes it.
const std::string kHostileNameXml =
    "Kötü &lt;/style&gt;&lt;script&gt;document.body.innerHTML=&quot;ele geçti&quot;&lt;/script&gt; &amp; &lt;b&gt;Ortak&lt;/b&gt;";


// Every run of white space as one space: pdftotext breaks lines where the page does.
std::string flattened(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
        if (space) {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class CheckReportCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("ebelge-check-report-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static bool engine_available(std::string& why) { return ebelge::testing::engine_available(why, {"pdftotext", "pdfinfo"}); }

    static ProcessResult check(std::vector<std::string> args) {
        args.insert(args.begin(), {EBELGE_CLI_PATH, "check"});
        return run_process(args);
    }

    // A copy of a fixture with its texts replaced.
    std::string edited(const std::string& name, const std::vector<std::pair<std::string, std::string>>& changes) const {
        std::ifstream in(fixture(name));
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::string text = buffer.str();
        for (const auto& [from, to] : changes) {
            const std::size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        }
        const std::string path = (dir_ / name).string();
        std::ofstream(path) << text;
        return path;
    }

    std::vector<std::string> files_left() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir_;
};

checks::Finding finding(checks::Family family, checks::Severity severity, std::string rule, std::string text) {
    checks::Finding f;
    f.family = family;
    f.severity = severity;
    f.rule = std::move(rule);
    f.text = std::move(text);
    f.where.path = "Invoice/cbc:ID";
    return f;
}

}  // namespace

TEST(CheckReportHtml, ShowsOutsideTextAsTextAndPutsErrorsFirst) {
    std::vector<checks::ReportEntry> entries(4);
    entries[0].file = "/belgeler/2026/arsiv.zip!mart/temiz.xml";
    entries[0].number = "AAA2026000000001";
    entries[1].file = "uyari.xml";
    entries[1].number = "BBB2026000000001";
    entries[1].report.findings.push_back(finding(checks::Family::Identity, checks::Severity::Warning, "VknCheckDigit", "VKN'nin kontrol hanesi tutmuyor."));
    entries[2].file = "kotu<script>.xml";
    entries[2].number = "CCC2026000000001\"><img src=x>";
    entries[2].seller = kHostileName;
    auto slip = finding(checks::Family::Arithmetic, checks::Severity::Error, "PayableAmount", "Ödenecek tutar <tutmuyor> & yanlış.");
    slip.declared = "9041.00";
    slip.computed = "9040.00";
    slip.where.line = 2;
    entries[2].report.findings.push_back(slip);
    entries[2].report.findings.push_back(finding(checks::Family::Gib, checks::Severity::Error, "InvoiceIDCheck", "Fatura numarası 16 karakter olmalıdır."));
    entries[3].file = "bozuk.xml";
    entries[3].error = "[XML_PARSE_ERROR] unclosed token </style> at line 3";

    const std::string html = checks::report_html(entries, {"18.12.2026 04:55", "GİB <kurallar>", "20260312"});
    // Only the report's own markup: one style sheet, no script, no picture, no element of the document's.
    EXPECT_EQ(occurrences(html, "</style>"), 1u);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    for (const char* shown : {"Kötü &lt;/style&gt;&lt;script&gt;document.body.innerHTML=&quot;ele geçti&quot;&lt;/script&gt; &amp; &lt;b&gt;Ortak&lt;/b&gt;",
                              "kotu&lt;script&gt;.xml", "CCC2026000000001&quot;&gt;&lt;img src=x&gt;", "Ödenecek tutar &lt;tutmuyor&gt; &amp; yanlış.",
                              "unclosed token &lt;/style&gt; at line 3", "GİB &lt;kurallar&gt;"}) {
        EXPECT_NE(html.find(shown), std::string::npos) << shown;
    }
    // The figures, the line (1-based), GİB's rule name; an arithmetic finding shows no rule id.
    EXPECT_NE(html.find("Belgede: <strong>9041.00</strong> · Hesaplanan: <strong>9040.00</strong>"), std::string::npos);
    EXPECT_NE(html.find("3. satır"), std::string::npos);
    EXPECT_NE(html.find(">InvoiceIDCheck<"), std::string::npos);
    EXPECT_EQ(html.find(">PayableAmount<"), std::string::npos);
    // Unreadable, errors, warnings, clean: in the summary and in the sections alike.
    EXPECT_EQ(checks::report_order(entries), (std::vector<std::size_t>{3, 2, 1, 0}));
    const std::size_t unread = html.find("1. Dosya okunamadı"), errors = html.find("2. CCC2026000000001"),
                      warnings = html.find("3. BBB2026000000001"), clean = html.find("4. AAA2026000000001");
    ASSERT_NE(clean, std::string::npos);
    EXPECT_LT(unread, errors);
    EXPECT_LT(errors, warnings);
    EXPECT_LT(warnings, clean);
    EXPECT_LT(html.find("bozuk.xml"), html.find("kotu&lt;script&gt;.xml"));
    // The summary names a file without its folder; its section gives the whole path.
    EXPECT_NE(html.find("<span class=\"file\">arsiv.zip!mart/temiz.xml</span>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"value\">/belgeler/2026/arsiv.zip!mart/temiz.xml</span>"), std::string::npos);
    EXPECT_NE(html.find("4 belge:</strong> 1 hatalı, 1 uyarılı, 1 temiz, 1 okunamadı. Toplam 2 hata, 1 uyarı, 0 bilgi."), std::string::npos);
}

TEST_F(CheckReportCli, PrintsEveryFindingOfEveryDocumentInItsOwnSection) {
    std::string why;
    if (!engine_available(why)) GTEST_SKIP() << why;
    // A slip in the payable amount, and a seller's name that is markup.
    const std::string hostile = edited("sample-invoice.xml", {{"Anadolu Kırtasiye ve Ofis Malzemeleri Ticaret A.Ş.", kHostileNameXml},
                                                              {"9040.00</cbc:PayableAmount>", "9041.00</cbc:PayableAmount>"}});
    const std::string broken = (dir_ / "kirik.xml").string();
    std::ofstream(broken) << "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"><cbc:ID>";
    std::vector<std::string> files = {fixture("invoice-stylesheet.xml"), hostile, broken, fixture("despatch-advice.xml"),
                                      fixture("invoice-withholding.xml")};
    const fs::path gib = corpus_dir() / "gib" / "invoice";
    if (!corpus_dir().empty()) {
        for (const char* name : {"OTV.xml", "ISTISNA-1.xml", "TemelFaturaOrnegi.xml", "TEVKIFAT.xml"}) files.push_back((gib / name).string());
    }
    fs::create_directories(dir_ / "tmp");
    ScopedEnv scratch("TMPDIR", (dir_ / "tmp").c_str());
    const std::string report = (dir_ / "rapor.pdf").string();
    std::vector<std::string> args = {"--json", "--layout", "--report", report};
    args.insert(args.end(), files.begin(), files.end());
    const ProcessResult run = check(args);
    ASSERT_EQ(run.exit_code, 1) << run.err;  // findings with errors; the report itself was written
    EXPECT_NE(run.err.find("report written to " + report), std::string::npos) << run.err;
    EXPECT_NE(run_process({on_path("pdfinfo"), report}).out.find("595 x 842 pts (A4)"), std::string::npos);
    const std::string text = flattened(run_process({on_path("pdftotext"), report, "-"}).out);

    EXPECT_NE(text.find("Denetim raporu"), std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(Oluşturulma: \d\d\.\d\d\.\d{4} \d\d:\d\d)"))) << text;
    EXPECT_NE(text.find("Kural seti: GİB UBL-TR iş kuralları (görüntüleme) · GİB sürümü 20260312"), std::string::npos) << text;
    EXPECT_NE(text.find(kHostileName), std::string::npos) << text;  // shown, not run: the page is whole
    // The file that could not be read: its section, first, with why.
    EXPECT_NE(text.find("1. Dosya okunamadı"), std::string::npos) << text;
    EXPECT_NE(text.find(broken), std::string::npos) << text;

    // Each document the checks read (--json's records, in the order given): its section with its
    // number, and every finding's sentence, GİB rule name and figures.
    std::istringstream lines(run.out);
    std::string line;
    std::size_t records = 0, sections = 1;
    while (std::getline(lines, line)) {
        rapidjson::Document record;
        record.Parse(line.c_str());
        ASSERT_TRUE(record.IsObject()) << line;
        ++records;
        if (record.HasMember("error")) continue;
        ++sections;
        const std::string file = record["file"].GetString();
        const auto& findings = record["findings"];
        for (const auto& f : findings.GetArray()) {
            const std::string sentence = flattened(f["text"].GetString());
            EXPECT_NE(text.find(sentence), std::string::npos) << file << ": " << sentence;
            if (std::string(f["family"].GetString()) == "gib") {
                EXPECT_NE(text.find(f["rule"].GetString()), std::string::npos) << f["rule"].GetString();
            }
            if (f.HasMember("declared") && f["declared"].IsString() && f.HasMember("computed") && f["computed"].IsString()) {
                const std::string figures = std::string(": ") + f["declared"].GetString() + " · " +
                                            (std::string(f["family"].GetString()) == "layout" ? "Belgede" : "Hesaplanan") + ": " +
                                            f["computed"].GetString();
                EXPECT_NE(text.find(figures), std::string::npos) << file << ": " << figures;
            }
            if (f["where"].HasMember("line") && f["where"]["line"].IsUint()) {
                EXPECT_NE(text.find(std::to_string(f["where"]["line"].GetUint() + 1) + ". satır"), std::string::npos);
            }
        }
    }
    EXPECT_EQ(records, files.size());
    // One section per document: its facts open with the kind and end with the status.
    const std::regex status(" Durum (Hatalı|Uyarılı|Temiz|Okunamadı) ");
    EXPECT_EQ(static_cast<std::size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), status), std::sregex_iterator())),
              sections)
        << text;
    EXPECT_EQ(occurrences(text, "Belge türü "), files.size() - 1) << text;
    for (const char* number : {"TST2025000000001", "TLV2025000000042", "TSI2025000000001"}) {
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string(R"(\d+\. )") + number + " Belge türü"))) << number;
    }
    EXPECT_NE(text.find("Belgede: 9041.00 · Hesaplanan: 9040.00"), std::string::npos) << text;
    // --layout's findings are in it too: a document without its own page says so.
    EXPECT_NE(text.find("Görünüm Belgenin kendi görünüm şablonu yok; denetlenecek resmi görünümü yok"), std::string::npos) << text;
    if (!corpus_dir().empty()) {
        // GİB's samples: OTV's and ISTISNA-1's slips with both figures, the 17-character number.
        EXPECT_NE(text.find("Belgede: 9718.48 · Hesaplanan: 9716.46"), std::string::npos) << text;
        EXPECT_NE(text.find("Belgede: 26475 · Hesaplanan: 22425.00"), std::string::npos) << text;
        EXPECT_NE(text.find("InvoiceIDCheck"), std::string::npos) << text;
    }
    // Nothing beside the report: no temporary PDF, and the report's page removed from TMPDIR.
    std::vector<std::string> left = files_left();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"kirik.xml", "rapor.pdf", "sample-invoice.xml", "tmp"}));
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

TEST_F(CheckReportCli, AReportThatCannotBeWrittenLeavesNothingAndSaysWhy) {
    // A folder that is not there: said before any work, exit 2.
    const std::string missing = (dir_ / "yok" / "rapor.pdf").string();
    ProcessResult run = check({"--report", missing, fixture("sample-invoice.xml")});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("--report: Cannot write " + missing + ": "), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_FALSE(fs::exists(dir_ / "yok"));
    run = check({"--report"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("--report needs the PDF to write"), std::string::npos) << run.err;

    // The viewer fails the job after writing part of it: exit 2 with its reason, nothing left.
    const std::string viewer = (dir_ / "viewer.sh").string();
    std::ofstream(viewer) << "#!/bin/sh\n"
                             "[ \"$TELVARO_EBELGE_PRINT_BATCH\" = 1 ] || exit 9\n"
                             "while IFS= read -r job; do\n"
                             "  case \"$job\" in *'\"view\":\"report\"'*) ;; *) exit 8 ;; esac\n"
                             "  echo 'telvaro-print-batch: {\"ok\":false,\"error\":\"Cannot write the PDF: No space left on device\"}'\n"
                             "done\n";
    fs::permissions(viewer, fs::perms::owner_all);
    ScopedEnv chosen("TELVARO_EBELGE_VIEWER", viewer.c_str());
    ScopedEnv display("DISPLAY", ":telvaro-test");
    fs::create_directories(dir_ / "tmp");
    ScopedEnv scratch("TMPDIR", (dir_ / "tmp").c_str());
    const std::string target = (dir_ / "rapor.pdf").string();
    run = check({"--report", target, fixture("sample-invoice.xml")});
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find("--report: Cannot write the PDF: No space left on device"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("sample-invoice.xml: "), std::string::npos) << run.out;  // the findings were still given
    std::vector<std::string> left = files_left();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"tmp", "viewer.sh"}));
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}
