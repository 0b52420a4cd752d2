// Printed PDFs with their fonts cut to the glyphs shown: a hand-made PDF that shows text in
// every way a page can (fonts set in a q/Q pair, a form drawing in the font it inherits, TJ,
// ' and ", one program embedded twice), files the pass must leave alone, and the corpus pages
// printed by the real engine with the pass and without it. Each must read and look the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lib/shell/pdf_fonts.hpp"
#include "support/documents.hpp"
#include "support/environment.hpp"
#include "support/files.hpp"
#include "support/run_process.hpp"

namespace fs = std::filesystem;
using ebelge::shell::subset_pdf_fonts;
using ebelge::testing::read_file;
using ebelge::testing::run_process;
using ebelge::testing::write_file;

namespace {

using ebelge::testing::on_path;

std::string missing_tool() {
    for (const char* tool : {"pdftotext", "pdftoppm", "pdffonts", "zbarimg"}) {
        if (on_path(tool).empty()) return std::string(tool) + " is not installed (poppler-utils, zbar-tools): skipped";
    }
    return {};
}

const std::string kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// A PDF built object by object, with its cross-reference table.
class PdfBuilder {
public:
    int add(const std::string& body) {
        objects_.push_back(body);
        return static_cast<int>(objects_.size());
    }
    int add_stream(const std::string& dict_entries, const std::string& data) {
        return add("<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                   "\nendstream");
    }
    void set(int id, const std::string& body) { objects_[id - 1] = body; }
    std::string finish(int catalog) const {
        std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + objects_[i] + "\nendobj\n";
        }
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
        for (std::size_t offset : offsets) {
            char line[21];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root " + std::to_string(catalog) +
               " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

private:
    std::vector<std::string> objects_;
};

// Capital letters and the space as DejaVu's glyph ids, two bytes each, in hexadecimal.
std::string glyphs(const std::string& text) {
    std::string hex = "<";
    for (char c : text) {
        char code[5];
        std::snprintf(code, sizeof code, "%04X", c == ' ' ? 3 : c - 29);
        hex += code;
    }
    return hex + ">";
}

// A composite TrueType font over `program` (an object id) with DejaVu's Unicode map.
int add_font(PdfBuilder& pdf, const std::string& name, int program) {
    const int unicode = pdf.add_stream(
        "", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Adobe-Identity-UCS def "
            "/CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfchar <0003> <0020> "
            "endbfchar 1 beginbfrange <0024> <003D> <0041> endbfrange endcmap CMapName currentdict /CMap defineresource "
            "pop end end");
    const int descriptor = pdf.add("<< /Type /FontDescriptor /FontName /" + name +
                                   " /Flags 32 /FontBBox [-1070 -463 1976 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 "
                                   "/CapHeight 729 /StemV 80 /FontFile2 " +
                                   std::to_string(program) + " 0 R >>");
    const int descendant = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                                   " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                                   "/FontDescriptor " +
                                   std::to_string(descriptor) + " 0 R /CIDToGIDMap /Identity /DW 700 >>");
    return pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
                   std::to_string(descendant) + " 0 R] /ToUnicode " + std::to_string(unicode) + " 0 R >>");
}

std::string ref(int id) { return std::to_string(id) + " 0 R"; }

// One page over three fonts: /R and /S are DejaVu Sans from two identical embedded copies, /B
// DejaVu Sans Bold. Each line's letters appear nowhere else, so a glyph the pass misses shows.
std::string text_page_pdf(const std::string& content) {
    PdfBuilder pdf;
    const std::string regular = read_file(kFontFolder + "DejaVuSans.ttf");
    const std::string bold = read_file(kFontFolder + "DejaVuSans-Bold.ttf");
    const int program = pdf.add_stream("/Length1 " + std::to_string(regular.size()), regular);
    const int copy = pdf.add_stream("/Length1 " + std::to_string(regular.size()), regular);
    const int bold_program = pdf.add_stream("/Length1 " + std::to_string(bold.size()), bold);
    const int r = add_font(pdf, "DejaVuSans", program);
    const int s = add_font(pdf, "DejaVuSans", copy);
    const int b = add_font(pdf, "DejaVuSans-Bold", bold_program);
    // Drawn in whatever font is in effect where it is called.
    const int form = pdf.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << >>",
                                    "BT 40 560 Td " + glyphs("PQR") + " Tj ET");
    const int contents = pdf.add_stream("", content);
    const int pages = pdf.add("");
    const int page = pdf.add("<< /Type /Page /Parent " + ref(pages) +
                             " /MediaBox [0 0 595 842] /Resources << /Font << /R " + ref(r) + " /S " + ref(s) + " /B " +
                             ref(b) + " >> /XObject << /Fm " + ref(form) + " >> >> /Contents " + ref(contents) + " >>");
    pdf.set(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    return pdf.finish(pdf.add("<< /Type /Catalog /Pages " + ref(pages) + " >>"));
}

// Pixels of a binary PGM (pdftoppm -gray) after its header, with its size.
struct Gray {
    int width = 0, height = 0;
    std::string pixels;
};

Gray read_pgm(const fs::path& path) {
    const std::string bytes = read_file(path);
    std::istringstream in(bytes);
    std::string magic;
    int maximum = 0;
    Gray image;
    in >> magic >> image.width >> image.height >> maximum;
    in.get();
    if (magic != "P5" || maximum != 255) return {};
    image.pixels = bytes.substr(static_cast<std::size_t>(in.tellg()));
    return image;
}

// Sheets rendered at `dpi`, in gray, one image per page.
std::vector<Gray> render(const fs::path& pdf, const fs::path& stem, int dpi) {
    const auto sheets_now = [&] {
        std::vector<fs::path> sheets;
        for (const auto& entry : fs::directory_iterator(stem.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(stem.filename().string() + "-", 0) == 0 && entry.path().extension() == ".pgm") {
                sheets.push_back(entry.path());
            }
        }
        std::sort(sheets.begin(), sheets.end());
        return sheets;
    };
    for (const fs::path& old : sheets_now()) fs::remove(old);
    run_process({on_path("pdftoppm"), "-r", std::to_string(dpi), "-gray", pdf.string(), stem.string()});
    const std::vector<fs::path> sheets = sheets_now();
    std::vector<Gray> images;
    for (const fs::path& sheet : sheets) images.push_back(read_pgm(sheet));
    return images;
}

// The pixels that differ by more than a shade, per million.
long differing_per_million(const Gray& a, const Gray& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty()) {
        return 1000000;
    }
    long differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (std::abs(static_cast<unsigned char>(a.pixels[i]) - static_cast<unsigned char>(b.pixels[i])) > 8) ++differing;
    }
    return static_cast<long>(differing * 1000000 / static_cast<long long>(a.pixels.size()));
}

std::string text_of(const fs::path& pdf) { return run_process({on_path("pdftotext"), "-layout", pdf.string(), "-"}).out; }

// pdffonts' rows as their columns (name, type, encoding, emb, sub, uni, ...), which the
// dashes under the header mark out.
std::vector<std::vector<std::string>> fonts_of(const fs::path& pdf) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(run_process({on_path("pdffonts"), pdf.string()}).out);
    std::string header, rule;
    std::getline(lines, header);
    std::getline(lines, rule);
    std::vector<std::pair<std::size_t, std::size_t>> columns;
    for (std::size_t at = rule.find('-'); at != std::string::npos; at = rule.find('-', at)) {
        const std::size_t end = std::min(rule.find(' ', at), rule.size());
        columns.emplace_back(at, end - at);
        at = end;
    }
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> row;
        for (const auto& [at, width] : columns) {
            std::string cell = at < line.size() ? line.substr(at, width) : "";
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            row.push_back(cell);
        }
        rows.push_back(row);
    }
    return rows;
}

class PdfFonts : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("ebelge-pdf-fonts-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Both files read and look alike: the same text, every sheet the same at 100 dpi.
    void expect_same_page(const fs::path& before, const fs::path& after, int dpi) const {
        EXPECT_EQ(text_of(after), text_of(before));
        const std::vector<Gray> was = render(before, dir_ / "before", dpi);
        const std::vector<Gray> now = render(after, dir_ / "after", dpi);
        ASSERT_EQ(now.size(), was.size());
        ASSERT_FALSE(was.empty());
        for (std::size_t i = 0; i < was.size(); ++i) {
            EXPECT_LE(differing_per_million(was[i], now[i]), 50) << "sheet " << i + 1;
        }
    }

    fs::path dir_;
};

}  // namespace

TEST_F(PdfFonts, KeepsEveryGlyphShownWhereverItIsShownAndEmbedsATwiceEmbeddedProgramOnce) {
    if (const std::string why = missing_tool(); !why.empty()) GTEST_SKIP() << why;
    if (!fs::exists(kFontFolder + "DejaVuSans.ttf")) GTEST_SKIP() << "fonts-dejavu-core is not installed: skipped";
    const std::string content =
        "BT /R 20 Tf 40 780 Td " + glyphs("ABC") + " Tj ET\n"
        // A glyph the font lacks is drawn as .notdef's box, before and after.
        "BT /R 20 Tf 40 520 Td <0000> Tj ET\n"
        // A font set within q ... Q is gone after Q: DEF is shown in /R.
        "q BT /B 20 Tf ET Q BT 40 740 Td " + glyphs("DEF") + " Tj ET\n"
        "BT /B 20 Tf 40 700 Td [" + glyphs("GH") + " -300 " + glyphs("I") + "] TJ ET\n"
        "BT /S 20 Tf 24 TL 40 660 Td " + glyphs("JKL") + " ' 2 1 " + glyphs("MNO") + " \" ET\n"
        // The form shows PQR in the font in effect: /B.
        "BT /B 20 Tf ET /Fm Do\n";
    const fs::path before = dir_ / "engine.pdf";
    const fs::path after = dir_ / "lean.pdf";
    write_file(before, text_page_pdf(content));
    fs::copy_file(before, after);
    const std::string text = text_of(before);
    for (const char* line : {"ABC", "DEF", "GH I", "JKL", "MNO", "PQR"}) {
        ASSERT_NE(text.find(line), std::string::npos) << "the hand-made page does not read " << line << ":\n" << text;
    }

    const auto report = subset_pdf_fonts(after.string());
    ASSERT_TRUE(report.ok()) << report.error().message;
    EXPECT_EQ(report.value().programs_cut, 2);     // DejaVu Sans (both copies as one) and Bold
    EXPECT_EQ(report.value().programs_merged, 1);  // the second copy of DejaVu Sans
    EXPECT_EQ(report.value().size_before, fs::file_size(before));
    EXPECT_EQ(report.value().size_after, fs::file_size(after));
    // Three programs of 700 KB and more in; a few kilobytes of glyphs out.
    EXPECT_LT(fs::file_size(after) * 20, fs::file_size(before)) << fs::file_size(after);
    expect_same_page(before, after, 100);
    for (const auto& row : fonts_of(after)) {
        ASSERT_GE(row.size(), 6u);
        EXPECT_EQ(row[1], "CID TrueType") << row[0];
        EXPECT_EQ(row[3], "yes") << row[0];  // still embedded
    }
}

// What the pass cannot account for stays exactly as it was, and the failure says why.
TEST_F(PdfFonts, LeavesAFileItCannotAccountForByteForByte) {
    if (!fs::exists(kFontFolder + "DejaVuSans.ttf")) GTEST_SKIP() << "fonts-dejavu-core is not installed: skipped";
    const std::string page = text_page_pdf("BT /R 20 Tf 40 780 Td " + glyphs("ABC") + " Tj ET\n");
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"no PDF", "<html>not a PDF</html>\n", "could not be read"},
        {"text with no font set", text_page_pdf("BT 40 780 Td " + glyphs("ABC") + " Tj ET\n"), "no font set"},
        {"a font not among the resources", text_page_pdf("BT /Z 20 Tf 40 780 Td " + glyphs("ABC") + " Tj ET\n"),
         "a font missing"},
        {"a form a viewer fills in",
         std::regex_replace(page, std::regex("/Type /Catalog "), "/Type /Catalog /AcroForm << /Fields [] >> "),
         "fillable form"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir_ / "kept.pdf";
        write_file(file, c.bytes);
        const auto report = subset_pdf_fonts(file.string());
        ASSERT_FALSE(report.ok()) << c.name;
        EXPECT_EQ(report.error().code, ebelge::ErrorCode::Unsupported) << c.name;
        EXPECT_NE(report.error().message.find(c.reason), std::string::npos) << c.name << ": " << report.error().message;
        EXPECT_EQ(read_file(file), c.bytes) << c.name;
    }
    const auto missing = subset_pdf_fonts((dir_ / "nothing.pdf").string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ebelge::ErrorCode::IoError);
    EXPECT_FALSE(fs::exists(dir_ / "nothing.pdf"));
    // Only the files written above: no temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The real engine's pages, printed once as the engine leaves them and once as we save them.
TEST_F(PdfFonts, CorpusPagesShrinkAndStillReadDecodeAndLookTheSame) {
    EBELGE_NEEDS_CORPUS();
    if (const std::string why = missing_tool(); !why.empty()) GTEST_SKIP() << why;
    const fs::path viewer = fs::path(EBELGE_CLI_PATH).parent_path() / "telvaro-ebelge-window";
    if (::access(viewer.c_str(), X_OK) != 0) GTEST_SKIP() << "the viewer is not built beside the CLI: skipped";
    if (on_path("Xvfb").empty() && !std::getenv("DISPLAY")) GTEST_SKIP() << "neither a display nor Xvfb: skipped";
    const struct {
        const char* view;
        const char* file;
        const char* number;
        bool qr;
    } cases[] = {
        {"official", "invoice-temel-iade-xslt-signed-YCO2024000000002.xml", "YCO2024000000002", true},
        {"official", "despatch-temel-sevk-xslt-signed-KYI2025000001098.xml", "KYI2025000001098", true},
        {"official", "invoice-ticari-satis-182lines-xslt-signed-ZEA2025000009360.xml", "ZEA2025000009360", false},  // 8 pages
        {"detailed", "invoice-temel-iade-xslt-signed-YCO2024000000002.xml", "YCO2024000000002", false},
    };
    // Each view's documents printed twice: as the engine wrote them, and as we save them.
    for (const std::string view : {"official", "detailed"}) {
        for (const bool whole : {true, false}) {
            const fs::path out = dir_ / view / (whole ? "whole" : "lean");
            fs::create_directories(out);
            std::vector<std::string> command = {"/bin/sh", "-c", std::string(whole ? "TELVARO_EBELGE_PDF_WHOLE_FONTS=1 " : "") +
                                                                     "exec \"$0\" pdf --view \"$@\"",
                                                EBELGE_CLI_PATH, view, "-o", out.string()};
            for (const auto& c : cases) {
                if (c.view == view) command.push_back(ebelge::testing::corpus_file(c.file));
            }
            const auto run = run_process(command);
            ASSERT_EQ(run.exit_code, 0) << run.err;
        }
    }
    {
        for (const auto& c : cases) {
            const std::string view = c.view;
            SCOPED_TRACE(std::string(c.number) + " (" + view + ")");
            const fs::path before = dir_ / view / "whole" / (std::string(c.number) + ".pdf");
            const fs::path after = dir_ / view / "lean" / (std::string(c.number) + ".pdf");
            ASSERT_TRUE(fs::exists(before) && fs::exists(after));
            // The engine's whole fonts weigh hundreds of kilobytes each.
            EXPECT_LT(fs::file_size(after) * 4, fs::file_size(before))
                << fs::file_size(after) << " of " << fs::file_size(before);
            expect_same_page(before, after, 150);
            EXPECT_NE(text_of(after).find(c.number), std::string::npos);
            const auto fonts = fonts_of(after);
            EXPECT_FALSE(fonts.empty());
            for (const auto& row : fonts) {
                ASSERT_GE(row.size(), 6u);
                EXPECT_EQ(row[3], "yes") << row[0];  // embedded
                EXPECT_EQ(row[5], "yes") << row[0];  // with its Unicode map
            }
            if (c.qr) {
                const fs::path sheet = dir_ / "qr";
                run_process({on_path("pdftoppm"), "-r", "150", "-gray", "-f", "1", "-l", "1", "-singlefile",
                             after.string(), sheet.string()});
                const std::string code = run_process({on_path("zbarimg"), "-q", "--raw", "-Sdisable", "-Sqrcode.enable",
                                                      sheet.string() + ".pgm"})
                                             .out;
                EXPECT_NE(code.find(c.number), std::string::npos) << code;
            }
        }
    }
}
