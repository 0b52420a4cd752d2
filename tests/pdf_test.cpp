// telvaro-ebelge-cli pdf: documents to PDFs through the viewer's headless batch mode. The runs
// with the real viewer need it built beside the CLI and Xvfb (the CLI starts its own display);
// the driver's time limit and failure handling are checked with a stand-in viewer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/documents.hpp"
#include "support/environment.hpp"
#include "support/run_process.hpp"

namespace fs = std::filesystem;
using ebelge::testing::fixture;
using ebelge::testing::ProcessResult;
using ebelge::testing::run_process;

namespace {

using ebelge::testing::on_path;
using ebelge::testing::ScopedEnv;

// Runs the CLI's pdf verb as a separate process and judges it by its exit code, its output lines
// and the files it leaves. The fixture gives each test a fresh folder with an empty out subfolder;
// the helpers then read the PDFs there back through external tools for their text, page count and
// QR code. Tests that need the real engine skip themselves when it is not available, while others
// point TELVARO_EBELGE_VIEWER at a shell script that answers print jobs line by line, so hangs and
// crashes can be staged. The last test also runs verify and list on the same inputs, to compare
// how the verbs label them.
class PdfCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("ebelge-pdf-" + std::to_string(::getpid()));
        // Tests compare the whole content of the out folder, so anything left under the same
        // process id by an earlier run has to go first.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The real viewer and a display for it; false after saying why not.
    static bool engine_available(std::string& why) {
        return ebelge::testing::engine_available(why, {"pdftotext", "pdfinfo", "pdftoppm", "zbarimg"});
    }

    ProcessResult pdf(std::vector<std::string> args) const {
        args.insert(args.begin(), {EBELGE_CLI_PATH, "pdf"});
        return run_process(args);
    }

    std::string out(const std::string& name) const { return (dir_ / "out" / name).string(); }

    // Lists entries by name without following or opening them. Hidden files and symbolic links are
    // included, so comparing the set with the expected names also catches leftovers.
    std::set<std::string> written() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_ / "out")) names.insert(entry.path().filename().string());
        return names;
    }

    static std::string text_of(const std::string& pdf) { return run_process({on_path("pdftotext"), pdf, "-"}).out; }

    static std::string info_of(const std::string& pdf) { return run_process({on_path("pdfinfo"), pdf}).out; }

    // Gives -1 when pdfinfo prints no page count, for instance because the file is missing, so a
    // failure cannot equal an expected number of pages.
    static int pages_of(const std::string& pdf) {
        std::smatch found;
        const std::string info = info_of(pdf);
        return std::regex_search(info, found, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(found[1]) : -1;
    }

    // The QR code on the first sheet, decoded; at 600 dpi the drawn code's modules stay sharp.
    std::string qr_of(const std::string& pdf) const {
        const std::string image = (dir_ / "sheet").string();
        // With -singlefile pdftoppm adds only the extension to the name it is given, so the image
        // is passed here without .pgm and read below with it.
        run_process({on_path("pdftoppm"), "-r", "600", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf, image});
        // The order of the switches matters: -Sdisable turns every kind of code off, then QR alone
        // is turned back on, so another barcode on the sheet cannot be returned instead.
        return run_process({on_path("zbarimg"), "-q", "--raw", "-Sdisable", "-Sqrcode.enable", image + ".pgm"}).out;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(PdfCli, WritesOnePdfPerDocumentNamedByItsNumberAndNamesEachFailure) {
    std::string why;
    if (!engine_available(why)) GTEST_SKIP() << why;
    const std::string broken = (dir_ / "kirik.xml").string();
    // The text breaks off inside an open element and uses the cbc prefix without declaring it, so
    // it cannot be parsed as XML.
    std::ofstream(broken) << "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"><cbc:ID>";
    const std::string archive = (dir_ / "arsiv.zip").string();
    ASSERT_EQ(run_process({on_path("python3"), "-c",
                           "import sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                           "    z.write(sys.argv[2], 'klasor/sample-invoice.xml')\n",
                           archive, fixture("sample-invoice.xml")})
                  .exit_code,
              0);

    // A document whose own page cannot be made: its stylesheet recurses 100,000 deep.
    const std::string deep = (dir_ / "derin.xml").string();
    // The script keeps the fixture's opening tag around the embedded object and swaps its content
    // for the new stylesheet in base64. The invoice stays readable, so the failure comes from the
    // transform and not from parsing.
    ASSERT_EQ(run_process({on_path("python3"), "-c",
                           "import base64, re, sys\n"
                           "sheet = ('<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">'\n"
                           "  '<xsl:template match=\"/\"><xsl:call-template name=\"down\"><xsl:with-param name=\"n\" select=\"100000\"/>'\n"
                           "  '</xsl:call-template></xsl:template><xsl:template name=\"down\"><xsl:param name=\"n\"/>'\n"
                           "  '<xsl:if test=\"$n &gt; 0\"><xsl:call-template name=\"down\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>'\n"
                           "  '</xsl:call-template></xsl:if></xsl:template></xsl:stylesheet>')\n"
                           "data = base64.b64encode(sheet.encode()).decode()\n"
                           "text = open(sys.argv[1], encoding='utf-8').read()\n"
                           "text = re.sub(r'(<cbc:EmbeddedDocumentBinaryObject[^>]*>)[^<]*', lambda m: m.group(1) + data, text)\n"
                           "open(sys.argv[2], 'w', encoding='utf-8').write(text)\n",
                           fixture("invoice-stylesheet.xml"), deep})
                  .exit_code,
              0);

    // Seven documents go in. The stylesheet invoice is given twice and the sample invoice once
    // directly and once inside the archive, which makes two pairs with equal numbers; with the
    // despatch advice that is five PDFs, and the broken and deep files are the two failures.
    const ProcessResult run = pdf({fixture("invoice-stylesheet.xml"), broken, fixture("sample-invoice.xml"),
                                   fixture("despatch-advice.xml"), archive, fixture("invoice-stylesheet.xml"), deep, "-o",
                                   (dir_ / "out").string()});
    // One failed document is enough for exit code 1, even though the other five are written.
    EXPECT_EQ(run.exit_code, 1) << run.err;
    // The broken file and the page that cannot be made are named with their reasons, one line
    // each; every other document is written.
    EXPECT_NE(run.err.find(broken + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(deep + ": XSLT transform failed: "), std::string::npos) << run.err;
    // The recursion would end after 100,000 calls, but the transformer gives up at its own depth
    // limit and reports it in these words.
    EXPECT_NE(run.err.find("infinite template recursion"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("5 of 7 PDFs written"), std::string::npos) << run.err;
    // The entry lies under klasor/ in the archive, yet its label keeps only the file name. Its PDF
    // gets the suffix -2 because the same invoice, given earlier on the command line, already
    // holds the plain name.
    EXPECT_NE(run.out.find(archive + "!sample-invoice.xml: " + out("TLV2025000000042-2.pdf")), std::string::npos) << run.out;
    const std::set<std::string> expected = {"TST2025000000001.pdf", "TST2025000000001-2.pdf", "TLV2025000000042.pdf",
                                            "TLV2025000000042-2.pdf", "TSI2025000000001.pdf"};
    EXPECT_EQ(written(), expected);  // no temporary file left beside them

    for (const std::string& name : expected) {
        EXPECT_NE(info_of(out(name)).find("595 x 842 pts (A4)"), std::string::npos) << name;
        // A document number is 16 characters long, so the cut drops both endings:
        // TST2025000000001.pdf and TST2025000000001-2.pdf both give TST2025000000001.
        EXPECT_NE(text_of(out(name)).find(name.substr(0, 16)), std::string::npos) << name;
    }
    // With a stylesheet the official page: the issuer's own words, Turkish letters whole.
    const std::string official = text_of(out("TST2025000000001.pdf"));
    EXPECT_NE(official.find("e-Arşiv Fatura"), std::string::npos) << official;
    EXPECT_NE(official.find("Şişli Ağaç İğne Işık Çözüm ğüşıöç ĞÜŞİÖÇ"), std::string::npos) << official;
    // Without one the detailed view.
    const std::string detailed = text_of(out("TLV2025000000042.pdf"));
    EXPECT_NE(detailed.find("UBL-TR 2.1"), std::string::npos) << detailed;
    EXPECT_NE(detailed.find("Anadolu Kırtasiye"), std::string::npos) << detailed;
    EXPECT_EQ(detailed.find("e-Arşiv Fatura"), std::string::npos);
}

TEST_F(PdfCli, ViewIsForcedAndAFolderThatTakesNoFileLeavesNothingBehind) {
    std::string why;
    if (!engine_available(why)) GTEST_SKIP() << why;
    // --view detailed on a document that has its own page; /dev/full behind the name it gets.
    fs::create_symlink("/dev/full", dir_ / "out" / "TST2025000000001.pdf");
    ProcessResult run = pdf({"--view", "detailed", fixture("invoice-stylesheet.xml"), fixture("invoice-signed.xml"),
                             "-o", (dir_ / "out").string()});
    EXPECT_EQ(run.exit_code, 1);
    // The reason concerns what already stands at the output name, not the input: the link leads to
    // a device, so the CLI refuses it.
    EXPECT_NE(run.err.find(fixture("invoice-stylesheet.xml") + ": Cannot write " + out("TST2025000000001.pdf") +
                           ": not a regular file"),
              std::string::npos)
        << run.err;
    // The link itself is counted by written(), so two names are expected although only the second
    // is a new PDF. The next check makes sure the link was not replaced by a regular file.
    EXPECT_EQ(written(), (std::set<std::string>{"TST2025000000001.pdf", "TST2025000000003.pdf"}));
    EXPECT_TRUE(fs::is_symlink(dir_ / "out" / "TST2025000000001.pdf"));
    const std::string detailed = text_of(out("TST2025000000003.pdf"));
    EXPECT_NE(detailed.find("UBL-TR 2.1"), std::string::npos) << detailed;

    // A folder that takes no file, not even root's: each document fails by name.
    run = pdf({fixture("invoice-stylesheet.xml"), fixture("sample-invoice.xml"), "-o", "/proc"});
    EXPECT_EQ(run.exit_code, 1);
    for (const char* name : {"/proc/TST2025000000001.pdf", "/proc/TLV2025000000042.pdf"}) {
        EXPECT_NE(run.err.find(std::string("Cannot write ") + name + ": "), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(name));
    }
}

// The driver with a stand-in viewer: one document never finishes, one takes the viewer down;
// each fails alone with its reason, the rest are written, and nothing half-made stays.
TEST_F(PdfCli, ADocumentThatHangsOrStopsTheViewerFailsAlone) {
    const std::string viewer = (dir_ / "viewer.sh").string();
    std::ofstream(viewer) << "#!/bin/sh\n"
                             "[ \"$TELVARO_EBELGE_PRINT_BATCH\" = 1 ] || exit 9\n"
                             "while IFS= read -r job; do\n"
                             "  out=$(printf '%s' \"$job\" | sed 's/.*\"output\":\"\\([^\"]*\\)\".*/\\1/')\n"
                             "  case \"$out\" in\n"
                             "    *TST2025000000002*) : > \"$(dirname \"$out\")/.$(basename \"$out\").tmp-1a2b\"; sleep 30 ;;\n"
                             "    *TSI2025000000001*) echo 'telvaro-ebelge: the web view stopped unexpectedly' >&2; exit 3 ;;\n"
                             "    *) echo '%PDF-1.5 %%EOF' > \"$out\"; echo 'telvaro-print-batch: {\"ok\":true}' ;;\n"
                             "  esac\n"
                             "done\n";
    fs::permissions(viewer, fs::perms::owner_all);
    ScopedEnv chosen("TELVARO_EBELGE_VIEWER", viewer.c_str());
    // The script never opens a display, so a made-up name will do.
    ScopedEnv display("DISPLAY", ":telvaro-test");
    // The document that hangs comes first and the one that ends the viewer second. The two after
    // them can be printed only if the driver carries on with another viewer process.
    const ProcessResult run =
        pdf({"--jobs", "1", "--timeout", "2", fixture("invoice-withholding.xml"), fixture("despatch-advice.xml"),
             fixture("sample-invoice.xml"), fixture("invoice-signed.xml"), "-o", (dir_ / "out").string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(fixture("invoice-withholding.xml") + ": not done within the time limit of 2 s"),
              std::string::npos)
        << run.err;
    // The viewer's own stderr line is expected within the reason, so the driver has to keep that
    // output and not just notice the exit.
    EXPECT_NE(run.err.find(fixture("despatch-advice.xml") +
                           ": the viewer stopped: telvaro-ebelge: the web view stopped unexpectedly"),
              std::string::npos)
        << run.err;
    // The listing includes dot files, so this also proves that the temporary file made for the
    // hanging document was removed.
    EXPECT_EQ(written(), (std::set<std::string>{"TLV2025000000042.pdf", "TST2025000000003.pdf"}));
}

TEST_F(PdfCli, WithoutADisplayOrXvfbItSaysHowToRunIt) {
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv path("PATH", (dir_ / "empty").c_str());  // no Xvfb to start
    // This program exists, so the run cannot fail for want of a viewer, and the missing display is
    // left as the reason.
    ScopedEnv chosen("TELVARO_EBELGE_VIEWER", "/bin/true");
    const ProcessResult run = pdf({fixture("sample-invoice.xml"), "-o", (dir_ / "out").string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("no graphical display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("xvfb-run -a telvaro-ebelge-cli pdf"), std::string::npos) << run.err;
    EXPECT_TRUE(written().empty());
    // The display settings above still hold here, so a missing output folder must be reported as a
    // usage error even where printing would be impossible.
    const ProcessResult usage = pdf({fixture("sample-invoice.xml")});
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_NE(usage.err.find("needs the output folder: -o DIR"), std::string::npos) << usage.err;
}

// Real documents: three families of issuer pages and a despatch advice, as the issuer laid them out.
TEST_F(PdfCli, CorpusPagesCarryTheirNumbersAmountsSellersAndQrCodes) {
    EBELGE_NEEDS_CORPUS();
    std::string why;
    if (!engine_available(why)) GTEST_SKIP() << why;
    const struct {
        const char* file;
        const char* number;
        const char* payable;  // as the page writes it
        const char* seller;
        int pages;  // 0: not checked
        bool qr;
    } cases[] = {
        {"invoice-temel-iade-xslt-signed-YCO2024000000002.xml", "YCO2024000000002", "1.415,73 TL",
         "YÜCEL OTOMOTİV KAMYON TIR OTO.YEDEK PARÇALARI", 0, true},
        {"invoice-temel-satis-eur-xslt-signed-FYS2025000000008.xml", "FYS2025000000008", "14.114,17", "PORTAL TEST 31", 0,
         true},
        {"invoice-ticari-satis-182lines-xslt-signed-ZEA2025000009360.xml", "ZEA2025000009360", "4.448.299,21",
         "ZF SERVICES TURK SAN. VE TIC. A.S.", 8, false},
        {"invoice-temel-satis-106lines-xslt-signed-RAN2024000000020.xml", "RAN2024000000020", "1.200.037,80",
         "RAN SINAİ MAMÜLLER OTOMOTİV", 5, true},
        {"despatch-temel-sevk-xslt-signed-KYI2025000001098.xml", "KYI2025000001098", nullptr,
         "KONYA YILDIZI UN GIDA İNŞAAT", 0, true},
    };
    std::vector<std::string> args;
    for (const auto& c : cases) args.push_back(ebelge::testing::corpus_file(c.file));
    args.insert(args.end(), {"-o", (dir_ / "out").string()});
    const ProcessResult run = pdf(args);
    // The checks below read the PDFs by name, so a failed run ends the test here with the CLI's
    // own message.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const auto& c : cases) {
        const std::string pdf_path = out(std::string(c.number) + ".pdf");
        const std::string text = text_of(pdf_path);
        EXPECT_NE(text.find(c.number), std::string::npos) << c.file;
        EXPECT_NE(text.find(c.seller), std::string::npos) << c.file;
        // The despatch advice has a null amount in the table, and searching for a null pointer
        // would be undefined, so the check is left out for it.
        if (c.payable) {
            EXPECT_NE(text.find(c.payable), std::string::npos) << c.file;
        }
        if (c.pages) {
            EXPECT_EQ(pages_of(pdf_path), c.pages) << c.file;
        }
        if (c.qr) {
            // What the issuer's script encodes: the document's number among its fields.
            const std::string code = qr_of(pdf_path);
            EXPECT_NE(code.find(c.number), std::string::npos) << c.file << ": " << code;
        }
    }
}

TEST_F(PdfCli, DetailedPrintHoldsEveryLineOfALongInvoice) {
    EBELGE_NEEDS_CORPUS();
    std::string why;
    if (!engine_available(why)) GTEST_SKIP() << why;
    const std::string file = ebelge::testing::corpus_file("invoice-temel-satis-106lines-xslt-signed-RAN2024000000020.xml");
    const ProcessResult run = pdf({"--view", "detailed", file, "-o", (dir_ / "out").string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // In the printed layout each row starts with its line number and holds its prices in TRY:
    // every line once, in order.
    const std::string text =
        run_process({on_path("pdftotext"), "-layout", out("RAN2024000000020.pdf"), "-"}).out;
    // A row may have up to six leading spaces, then one to three digits, a space, some text and
    // later TRY. A line such as "  12   Filtre  45,00 TRY" gives 12, while one that starts with a
    // four-digit year is passed over because a space must follow the third digit at the latest.
    const std::regex row("^ {0,6}([0-9]{1,3}) +\\S.* TRY");
    std::vector<int> numbers;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (std::regex_search(line, found, row)) numbers.push_back(std::stoi(found[1]));
    }
    // The list runs from 1 at index 0 to 106 at index 105. Comparing whole vectors makes a
    // missing, repeated or misplaced row fail, which a count alone would not.
    std::vector<int> expected(106);
    for (int n = 1; n <= 106; ++n) expected[n - 1] = n;
    EXPECT_EQ(numbers, expected);
}

// Every verb that takes many documents tells an archive by its content, not its name: an archive
// named ".xml" gives its entries and an XML file named ".zip" is read as the document it is, the
// same in verify, list and pdf (the PDFs made by a stand-in viewer).
TEST_F(PdfCli, VerifyListAndPdfTellAnArchiveByItsContentAlike) {
    const std::string archive = (dir_ / "faturalar.xml").string();
    ASSERT_EQ(run_process({on_path("python3"), "-c",
                           "import sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                           "    z.write(sys.argv[2], 'sample-invoice.xml')\n"
                           "    z.write(sys.argv[3], 'invoice-signed.xml')\n",
                           archive, fixture("sample-invoice.xml"), fixture("invoice-signed.xml")})
                  .exit_code,
              0);
    const std::string document = (dir_ / "fatura.zip").string();
    fs::copy_file(fixture("invoice-withholding.xml"), document);
    // The labels stand in command-line order, with the archive's entries in the order they were
    // added. An entry is named by archive, exclamation mark and file name; a plain document by its
    // path alone.
    const std::vector<std::string> labels{archive + "!sample-invoice.xml", archive + "!invoice-signed.xml", document};

    const ProcessResult verify = run_process({EBELGE_CLI_PATH, "verify", archive, document});
    std::vector<std::string> verified;
    std::istringstream lines(verify.out);
    for (std::string line; std::getline(lines, line);) {
        // Whatever verify concludes about a signature is accepted, as long as the document could
        // be read; only an error line fails. The label is the part before the first colon and
        // space.
        EXPECT_EQ(line.find(": error:"), std::string::npos) << line;
        verified.push_back(line.substr(0, line.find(": ")));
    }
    EXPECT_EQ(verified, labels) << verify.out << verify.err;

    const ProcessResult list = run_process({EBELGE_CLI_PATH, "list", "--json", archive, document});
    EXPECT_EQ(list.exit_code, 0) << list.err;
    std::vector<std::string> listed;
    std::istringstream rows(list.out);
    for (std::string row; std::getline(rows, row);) {
        std::smatch path;
        ASSERT_TRUE(std::regex_search(row, path, std::regex("\"file_path\":\"([^\"]*)\""))) << row;
        listed.push_back(path[1]);
    }
    ASSERT_EQ(listed.size(), 3u) << list.out;
    // For the archive's entries only the file name of the listed path is compared, while the plain
    // document must be listed under exactly the path it was given.
    EXPECT_EQ(fs::path(listed[0]).filename(), "sample-invoice.xml");
    EXPECT_EQ(fs::path(listed[1]).filename(), "invoice-signed.xml");
    EXPECT_EQ(listed[2], document);

    const std::string viewer = (dir_ / "viewer.sh").string();
    std::ofstream(viewer) << "#!/bin/sh\n"
                             "while IFS= read -r job; do\n"
                             "  out=$(printf '%s' \"$job\" | sed 's/.*\"output\":\"\\([^\"]*\\)\".*/\\1/')\n"
                             "  echo '%PDF-1.5 %%EOF' > \"$out\"; echo 'telvaro-print-batch: {\"ok\":true}'\n"
                             "done\n";
    fs::permissions(viewer, fs::perms::owner_all);
    ScopedEnv chosen("TELVARO_EBELGE_VIEWER", viewer.c_str());
    ScopedEnv display("DISPLAY", ":telvaro-test");
    const ProcessResult pdf_run = pdf({"--jobs", "1", archive, document, "-o", (dir_ / "out").string()});
    EXPECT_EQ(pdf_run.exit_code, 0) << pdf_run.err;
    std::vector<std::string> printed;
    std::istringstream made(pdf_run.out);
    // Each line pairs a label with the path of its PDF, so cutting at the last colon and space
    // leaves the label.
    for (std::string line; std::getline(made, line);) printed.push_back(line.substr(0, line.rfind(": ")));
    EXPECT_EQ(printed, labels) << pdf_run.out;
    // The names follow the document numbers and not the input names: fatura.zip holds the
    // withholding invoice and therefore gives TST2025000000002.pdf.
    EXPECT_EQ(written(), (std::set<std::string>{"TLV2025000000042.pdf", "TST2025000000003.pdf", "TST2025000000002.pdf"}));
}
