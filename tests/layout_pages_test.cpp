// The layout check through the viewer's own web engine (`telvaro-ebelge-cli layout`, the
// headless batch that `pdf` drives): the project's fixtures give exactly their findings, the
// corpus's script-drawn QR codes agree with their documents, and the printed QR codes scan at
// 150 dpi with the issuer's text. Needs the viewer beside the CLI and Xvfb (or a display).
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/documents.hpp"
#include "support/environment.hpp"
#include "support/files.hpp"
#include "support/layout_fixtures.hpp"
#include "support/run_process.hpp"

namespace fs = std::filesystem;
using ebelge::testing::run_process;
using ebelge::testing::read_file;

namespace {

using ebelge::testing::on_path;

bool engine_available(std::string& why) { return ebelge::testing::engine_available(why, {"pdftoppm", "zbarimg"}); }


struct Checked {
    std::vector<std::string> qr;
    std::vector<std::string> findings;  // "severity rule: text"
    std::string error;
};

// `layout --json` over the files: each one's QR texts and findings, by the label given.
std::map<std::string, Checked> layout_of(const std::vector<std::string>& files, int& exit_code) {
    std::vector<std::string> args{EBELGE_CLI_PATH, "layout", "--json", "--jobs", "2"};
    args.insert(args.end(), files.begin(), files.end());
    const auto run = run_process(args);
    exit_code = run.exit_code;
    std::map<std::string, Checked> out;
    std::stringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        rapidjson::Document doc;
        doc.Parse(line.c_str());
        EXPECT_FALSE(doc.HasParseError()) << line;
        if (doc.HasParseError()) continue;
        Checked& c = out[doc["file"].GetString()];
        if (doc.HasMember("error")) {
            c.error = doc["error"].GetString();
            continue;
        }
        for (const auto& t : doc["layout"]["qr"].GetArray()) c.qr.emplace_back(t.GetString());
        for (const auto& f : doc["layout"]["findings"].GetArray()) {
            c.findings.push_back(std::string(f["severity"].GetString()) + " " + f["rule"].GetString() + ": " + f["text"].GetString());
        }
    }
    EXPECT_EQ(out.size(), files.size()) << run.err;
    return out;
}

std::string qr_at_150_dpi(const fs::path& pdf, const fs::path& work) {
    const std::string image = (work / "sheet").string();
    run_process({on_path("pdftoppm"), "-r", "150", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf.string(), image});
    std::string text = run_process({on_path("zbarimg"), "-q", "--raw", "-Sdisable", "-Sqrcode.enable", image + ".pgm"}).out;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

class LayoutPages : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("ebelge-layout-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

}  // namespace

TEST_F(LayoutPages, FixturesGiveExactlyTheirFindingsAndTheirPrintedCodesScan) {
    std::string why;
    if (!engine_available(why)) GTEST_SKIP() << why;
    std::vector<std::string> files;
    for (const auto& [name, variant] : ebelge::testing::layout_variants()) {
        const fs::path path = dir_ / (std::string(name) + ".xml");
        std::ofstream(path) << ebelge::testing::layout_invoice(variant);
        files.push_back(path.string());
    }
    int exit_code = 0;
    auto checked = layout_of(files, exit_code);
    EXPECT_EQ(exit_code, 1);  // the altered page disagrees with its data
    const std::map<std::string, std::vector<std::string>> expected{
        {"layout-truthful", {}},
        {"layout-altered-payable", {"error QrPayable: Karekoddaki ödenecek tutar 1.515,73 TRY, belgede 1.415,73 TRY"}},
        {"layout-template-iban",
         {"warning PageIbanNotInData: IBAN yalnız resmi görünümde var, belgenin verisinde yok: TR36 0001 0001 2345 6789 0123 45. "
          "Bu numara düzenleyenin görünüm şablonundan geliyor; belgenin imzası şablondaki numaraya kefil olmaz."}},
        {"layout-uuid-only", {"info QrUuidOnly: Karekod yalnız ETTN'yi taşıyor, Karekod Standardı'ndaki içeriği değil"}},
    };
    for (const auto& [name, variant] : ebelge::testing::layout_variants()) {
        const Checked& c = checked[(dir_ / (std::string(name) + ".xml")).string()];
        EXPECT_EQ(c.error, "") << name;
        EXPECT_EQ(c.qr, std::vector<std::string>{ebelge::testing::layout_qr_text(variant)}) << name;
        EXPECT_EQ(c.findings, expected.at(name)) << name;
    }

    // Printed, the script-drawn code is drawn sharp and scans at 150 dpi with the same text.
    std::vector<std::string> args{EBELGE_CLI_PATH, "pdf", "--view", "official", "-o", (dir_ / "out").string()};
    args.insert(args.end(), files.begin(), files.end());
    const auto printed = run_process(args);
    ASSERT_EQ(printed.exit_code, 0) << printed.err;
    const fs::path pdf = dir_ / "out" / "LAY2025000000042.pdf";
    EXPECT_EQ(qr_at_150_dpi(pdf, dir_), ebelge::testing::layout_qr_text(ebelge::testing::PageVariant::Truthful));
}

TEST_F(LayoutPages, CorpusScriptDrawnCodesAgreeWithTheirDocumentsAndScanWhenPrinted) {
    EBELGE_NEEDS_CORPUS();
    std::string why;
    if (!engine_available(why)) GTEST_SKIP() << why;
    // Every corpus document whose official page draws a QR code with a script (a `qrvalue` block
    // or a QR library in its stylesheet), and E10's, whose stylesheet carries its code as a picture.
    // (D02 and ATM carry such a block in a stylesheet the document does not use: no official page.)
    const std::vector<std::string> names{
        "invoice-temel-iade-xslt-signed-YCO2024000000002.xml",
        "invoice-temel-satis-eur-xslt-signed-FYS2025000000008.xml",
        "invoice-temel-satis-106lines-xslt-signed-RAN2024000000020.xml",
        "invoice-temel-satis-xslt-signed-E102022000000457.xml",
        "invoice-ticari-satis-182lines-xslt-signed-ZEA2025000009360.xml",
        "invoice-temel-satis-xslt-signed-SKF2025000018311.xml",
        "despatch-temel-sevk-xslt-signed-KYI2025000001098.xml",
        "despatch-temel-sevk-xslt-draft.xml",
        "more-kinds/creditnote-emm-earsivbelge-xslt-MUH2022000086470.xml",
        "gib/invoice/HKS-Ornek1.xml",
        "gib/invoice/YTB_Satıs_Efatura.xml",
    };
    std::vector<std::string> files;
    for (const auto& n : names) files.push_back(ebelge::testing::corpus_file(n));
    int exit_code = 0;
    auto checked = layout_of(files, exit_code);
    EXPECT_EQ(exit_code, 0);
    for (const auto& file : files) {
        const Checked& c = checked[file];
        EXPECT_EQ(c.error, "") << file;
        for (const auto& f : c.findings) EXPECT_NE(f.rfind("error ", 0), 0u) << file << ": " << f;
        // Each finding, for the reader of the test log.
        for (const auto& f : c.findings) std::printf("  %s: %s\n", fs::path(file).filename().c_str(), f.c_str());
    }
    const Checked& yco = checked[files[0]];
    bool template_iban = false;
    for (const auto& f : yco.findings) template_iban = template_iban || f.rfind("warning PageIbanNotInData: IBAN yalnız resmi görünümde var, belgenin verisinde yok: TR66 0013", 0) == 0;
    EXPECT_TRUE(template_iban) << "YCO's stylesheet prints its own IBAN";

    // Printed, every script-drawn code scans at 150 dpi with the issuer's text.
    std::vector<std::string> args{EBELGE_CLI_PATH, "pdf", "--view", "official", "--jobs", "2", "-o", (dir_ / "out").string()};
    args.insert(args.end(), files.begin(), files.end());
    const auto printed = run_process(args);
    ASSERT_EQ(printed.exit_code, 0) << printed.err;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Checked& c = checked[files[i]];
        if (c.qr.empty()) continue;
        // The PDF's name is the document's number, which its line in `pdf`'s output gives.
        const std::string label = files[i] + ": ";
        const std::size_t at = printed.out.find(label);
        ASSERT_NE(at, std::string::npos) << files[i];
        const std::string pdf = printed.out.substr(at + label.size(), printed.out.find('\n', at) - at - label.size());
        EXPECT_EQ(qr_at_150_dpi(pdf, dir_), c.qr.front()) << files[i];
    }
}

TEST_F(LayoutPages, CheckWithLayoutAddsThePagesFindingsAndWithoutItSaysSoOnce) {
    std::string why;
    if (!engine_available(why)) GTEST_SKIP() << why;
    const fs::path altered = dir_ / "layout-altered-payable.xml";
    std::ofstream(altered) << ebelge::testing::layout_invoice(ebelge::testing::PageVariant::AlteredPayable);
    const auto with = run_process({EBELGE_CLI_PATH, "check", "--json", "--layout", altered.string()});
    EXPECT_EQ(with.exit_code, 1);
    EXPECT_NE(with.out.find(R"~("rule":"QrPayable","family":"layout","severity":"error")~"), std::string::npos) << with.out << with.err;
    // A document without a stylesheet of its own has no page: said in Turkish, as a note.
    const fs::path plain = dir_ / "sablonsuz.xml";
    std::ofstream(plain) << read_file(fs::path(EBELGE_FIXTURES_DIR) / "sample-invoice.xml");
    const auto no_page = run_process({EBELGE_CLI_PATH, "check", "--layout", plain.string()});
    EXPECT_NE(no_page.out.find("info NoOfficialPage at (resmi görünüm): The document has no stylesheet of its own"), std::string::npos)
        << no_page.out << no_page.err;
    const auto without = run_process({EBELGE_CLI_PATH, "check", "--json", altered.string(), altered.string()});
    EXPECT_EQ(without.out.find("\"layout\""), std::string::npos) << without.out;
    const std::string note = "the official pages were not made";
    const std::size_t first = without.err.find(note);
    EXPECT_NE(first, std::string::npos) << without.err;
    EXPECT_EQ(without.err.find(note, first + 1), std::string::npos) << without.err;
}
