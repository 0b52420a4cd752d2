// The official page against the document's data: the QR code's text read by the Karekod
// Standardı and its quirks, the QR codes found in a settled page and drawn sharp, and the
// layout findings on the project's own invoices and on the corpus.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "checks/layout/document_facts.hpp"
#include "checks/layout/figures.hpp"
#include "checks/layout/karekod.hpp"
#include "checks/layout/layout_check.hpp"
#include "checks/layout/layout_json.hpp"
#include "checks/layout/page_qr.hpp"
#include "checks/layout/page_text.hpp"
#include "checks/layout/qr_comparison.hpp"
#include "checks/layout/qr_image.hpp"
#include "checks/report_json.hpp"
#include "transform/engine.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include "parser/base64.hpp"
#include "support/documents.hpp"
#include "support/files.hpp"
#include "support/layout_fixtures.hpp"

namespace {

using namespace ebelge;
using namespace ebelge::checks;
using namespace ebelge::checks::layout;
using ebelge::testing::PageVariant;

// What the fixture's script paints on its 140-pixel canvas, module by module (the same
// rounding as the script).
GrayImage paint_canvas(const std::string& modules, int n, int side = 140) {
    // One byte per pixel, row after row, starting all white (255); dark modules are then set to 0.
    GrayImage image;
    image.width = image.height = side;
    image.luma.assign(static_cast<std::size_t>(side) * side, 255);
    // The side of a module in pixels, kept as a fraction. With n = 37 it is 3.78, so the first
    // three modules run 0 to 4, 4 to 8 and 8 to 11: widths of 4, 4 and 3 pixels.
    const double s = static_cast<double>(side) / n;
    auto r = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // The modules are a string of n rows of n characters, '1' for dark; i is the row and j
            // the column.
            if (modules[static_cast<std::size_t>(i) * n + j] != '1') continue;
            // A module ends where the next begins, since both edges round the same product. That
            // leaves no gap or overlap, and the last edge rounds to side, so the index stays
            // inside the buffer.
            for (int y = r(i * s); y < r((i + 1) * s); ++y) {
                for (int x = r(j * s); x < r((j + 1) * s); ++x) image.luma[static_cast<std::size_t>(y) * side + x] = 0;
            }
        }
    }
    return image;
}

std::string data_url(const GrayImage& image) { return "data:image/png;base64," + base64::encode(encode_png(image)); }

// The page as the host makes it, then as it comes back settled: the canvas is a picture.
struct FixturePage {
    // The invoice itself, from which check() reads the facts the page is compared with.
    std::string xml;
    // The stylesheet's output before any script has run: the canvas element is there, but no QR
    // code.
    std::string unsettled;
    // The same page with the canvas replaced by an inline PNG of the painted code.
    std::string settled;
};

// Runs the variant's own stylesheet over its invoice, then does by hand what a browser would do
// with the script. The checks here are EXPECT and not ASSERT because a function that returns a
// value cannot use ASSERT; a failed step leaves a page without its code and the test goes on to
// report it.
FixturePage fixture_page(PageVariant variant) {
    FixturePage page;
    page.xml = ebelge::testing::layout_invoice(variant);
    auto made = transform::apply_stylesheet(page.xml, ebelge::testing::layout_stylesheet(variant));
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
    page.unsettled = made.ok() ? made.value() : "";
    int n = 0;
    // Sets n, the modules per side, which paint_canvas needs below; the text encoded is the
    // variant's, so an altered variant carries its altered figure into the picture.
    const std::string modules = ebelge::testing::qr_modules(ebelge::testing::layout_qr_text(variant), n);
    // Has to match the transformed page character for character. A change in the stylesheet or in
    // how the output is serialised shows up as a failed find below.
    const std::string canvas = "<canvas id=\"qrcode\" width=\"140\" height=\"140\"></canvas>";
    page.settled = page.unsettled;
    const std::size_t at = page.settled.find(canvas);
    EXPECT_NE(at, std::string::npos);
    // Calling replace with npos would throw and hide the failed expectation above.
    if (at != std::string::npos) {
        page.settled.replace(at, canvas.size(),
                             "<img id=\"qrcode\" width=\"140\" height=\"140\" src=\"" + data_url(paint_canvas(modules, n)) + "\">");
    }
    return page;
}

// The facts come from the XML alone and the QR codes from `shown`, so a test can pass the settled,
// sharpened or unsettled page against the same document. If the facts cannot be read the empty
// report looks like a page without findings, but the expectation has already failed the test.
LayoutReport check(const FixturePage& page, std::string_view shown) {
    auto facts = read_document_facts(page.xml);
    EXPECT_TRUE(facts.ok());
    return facts.ok() ? check_page(facts.value(), shown) : LayoutReport{};
}

// One line per finding, as "severity rule: text", in the report's order. Comparing whole lists
// therefore also catches an extra, missing or reordered finding.
std::vector<std::string> summary(const LayoutReport& report) {
    std::vector<std::string> out;
    for (const auto& f : report.findings) out.push_back(std::string(severity_name(f.severity)) + " " + f.rule + ": " + f.text);
    return out;
}

TEST(Karekod, ReadsTheStandardAndTheQuirksSeenInPractice) {
    struct Case {
        const char* text;
        // A JSON object without the known fields is Other too, yet its pairs stay readable, as
        // `tutar` in the last row shows.
        QrLayout layout;
        // True in the rows whose JSON is broken: a missing quote, a doubled or missing comma, a
        // missing closing brace. Odd key spelling or stray spaces alone do not count as a repair.
        bool repaired;
        std::vector<std::pair<std::string, std::string>> expected;  // normalised key → value
        // How many per-rate taxable bases and VAT amounts are read. The row with two rates has
        // kdvmatrah(10) and kdvmatrah(20) but only hesaplanankdv(10), hence 2 and 1.
        std::size_t bases, vats;
    };
    const Case cases[] = {
        {R"~({"vkntckn":"1111111111","avkntckn":"2222222222","senaryo":"TEMELFATURA","tip":"SATIS","tarih":"2022-08-17","no":"GIB2022000000001","ettn":"04e26a62-1b0c-4b8e-9d6f-0a1b2c3d4e5f","parabirimi":"TRY","malhizmettoplam":"1000.00","kdvmatrah(8)":"1000.00","hesaplanankdv(8)":"80.00","vergidahil":"1080.00","odenecek":"1080.00"})~",
         QrLayout::Standard, false, {{"vkntckn", "1111111111"}, {"odenecek", "1080.00"}, {"no", "GIB2022000000001"}}, 1, 1},
        // e-Arşiv's key with a space, upper-case letters, a trailing space in a value.
        {R"~(  {"VknTckn":"1111111111","avkntckn":"2222222222 ","hesaplanankdv (8)":"80.00","Vergi Dahil":"1080"})~",
         QrLayout::Standard, false, {{"avkntckn", "2222222222"}, {"vergidahil", "1080"}}, 0, 1},
        // GİB's invoice stylesheet: tur/VKNTCKN/ETTN, numbers unquoted.
        {R"~({"tur":"E-Fatura","VKNTCKN":"1111111111","unvan":"ORNEK A.S.","senaryo":"TICARIFATURA","tip":"SATIS","tarih":"2024-01-02","no":"ABC2024000000001","ETTN":"04e26a62-1b0c-4b8e-9d6f-0a1b2c3d4e5f","malHizmetKDV(20)":1875,"hesaplananKDV(20)":375,"malHizmet":1875,"vergidahil":2250,"odenecek":2250})~",
         QrLayout::GibInvoice, false, {{"malhizmettoplam", "1875"}, {"ettn", "04e26a62-1b0c-4b8e-9d6f-0a1b2c3d4e5f"}}, 1, 1},
        // The e-Müstahsil example: a value with its opening quote missing.
        {R"~({"vkntckn":"1111111111","gvstopaj":"100.00","borsatescilucreti":92.00","odenecek":"4508.00"})~", QrLayout::Standard,
         true, {{"borsatescilucreti", "92.00"}, {"odenecek", "4508.00"}}, 0, 0},
        // The per-rate loop of GIB2026000000105.xslt with two rates: doubled commas, a missing one.
        {R"~({"vkntckn":"1111111111","kdvmatrah(10)":"100.00""hesaplanankdv(10)":"10.00",,"kdvmatrah(20)":"50.00",,"odenecek":"170.00"})~",
         QrLayout::Standard, true, {{"odenecek", "170.00"}}, 2, 1},
        // …and with none: the goods total never closed, then the object cut short.
        {R"~({"vkntckn":"1111111111","malhizmettoplam":"1000.00,"vergidahil":"1000.00","odenecek":"1000.00")~", QrLayout::Standard, true,
         {{"malhizmettoplam", "1000.00"}, {"vergidahil", "1000.00"}, {"odenecek", "1000.00"}}, 0, 0},
        {R"~({"vkntckn":"1111111111","odenecek(TRY)":"50.00"})~", QrLayout::Standard, false, {{"odenecek", "50.00"}}, 0, 0},
        {"  04E26A62-1B0C-4B8E-9D6F-0A1B2C3D4E5F\n", QrLayout::PlainUuid, false, {{"ettn", "04E26A62-1B0C-4B8E-9D6F-0A1B2C3D4E5F"}}, 0, 0},
        {"https://example.com/fatura?id=1", QrLayout::Other, false, {}, 0, 0},
        {R"~({"firma":"x","tutar":"5"})~", QrLayout::Other, false, {{"tutar", "5"}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const KarekodContent qr = parse_karekod(c.text);
        EXPECT_EQ(qr.layout, c.layout);
        EXPECT_EQ(qr.repaired, c.repaired);
        for (const auto& [key, value] : c.expected) EXPECT_EQ(qr.get(key).value_or("<none>"), value) << key;
        EXPECT_EQ(qr.bases.size(), c.bases);
        EXPECT_EQ(qr.vats.size(), c.vats);
    }
    // The key is stored as plain odenecek, so the currency in its brackets has to be kept
    // separately or it would be lost.
    const KarekodContent in_key = parse_karekod(R"~({"vkntckn":"1","odenecek(TRY)":"50.00"})~");
    EXPECT_EQ(in_key.currency_in_key.value_or(""), "TRY");
}

TEST(Karekod, FiguresCompareByValue) {
    EXPECT_TRUE(same_amount("1415.73", "1415.730"));
    EXPECT_TRUE(same_amount("1000", "1000.00"));
    EXPECT_TRUE(same_amount(" 1754.38596", "1754.386"));  // the QR rounded to the cent
    EXPECT_FALSE(same_amount("1515.73", "1415.73"));
    // One cent is already a difference; the tolerance in the line for 1754.386 covers only digits
    // beyond the cent.
    EXPECT_FALSE(same_amount("1415.74", "1415.73"));
    // Grouped in thousands, as a stylesheet's format-number writes it; a lone separator stays decimal.
    EXPECT_TRUE(same_amount("4.448.299,21", "4448299.21"));
    // Both conventions are read: when dot and comma both occur, the last one is the decimal
    // separator, so this and the Turkish form above give 4448299.21.
    EXPECT_TRUE(same_amount("4,448,299.21", "4448299.21"));
    // A separator that occurs twice cannot be a decimal one, so both dots group thousands.
    EXPECT_TRUE(same_amount("1.234.567", "1234567"));
    EXPECT_TRUE(same_amount("-1.515,73", "-1515.73"));
    EXPECT_FALSE(same_amount("1.234", "1234"));
    // Grouping counts only with three digits after each separator; the "34" in the middle makes
    // this text no match for 1234567.
    EXPECT_FALSE(same_amount("12.34.567,00", "1234567"));
    EXPECT_FALSE(same_amount("4.448.299,21", "4448299.22"));
    EXPECT_TRUE(same_rate("18", "18.00"));
    EXPECT_FALSE(same_rate("18", "8"));
    // Turkish output has dots between thousands, a comma before the decimals and two decimals even
    // when the input has none or one: 1234567 gives 1.234.567,00 and 0.5 gives 0,50.
    EXPECT_EQ(turkish_amount("1515.73"), "1.515,73");
    EXPECT_EQ(turkish_amount("1234567"), "1.234.567,00");
    EXPECT_EQ(turkish_amount("0.5"), "0,50");
    EXPECT_EQ(iso_date("17.08.2022").value_or(""), "2022-08-17");
    EXPECT_EQ(turkish_date("2022-08-17"), "17.08.2022");
}

TEST(PageText, VisibleTextIbansAndAmounts) {
    // Each invisible part holds a decoy: the title a name, the display:none block an amount and an
    // IBAN, the hidden paragraph and the script an IBAN each. The visible text has two IBANs, one
    // split by spaces and one by dashes, and an amount in each number format.
    const std::string page = R"~(<html><head><title>LAY1</title><style>p{color:red}</style></head><body>
<p>IBAN: <b>TR36 0001 0001 2345 6789 0123 45</b></p><div id="qrvalue" style="display: none">{"odenecek":"999.99"} TR740006200519786457841326</div>
<p hidden>TR00 0000 0000 0000 0000 0000 00</p><script>var a = "TR11 2222 3333 4444 5555 6666 77";</script>
<p>Ödenecek&nbsp;Tutar: 1.415,73&#160;TL &amp; 2,500.00 USD</p><p>Hesap: TR12-3456-7890-1234-5678-9012-34</p></body></html>)~";
    const std::string shown = visible_text(page);
    EXPECT_EQ(shown.find("LAY1"), std::string::npos);
    EXPECT_EQ(shown.find("999.99"), std::string::npos);
    // IBANs come back in page order with spaces and dashes removed. None of the three decoys may
    // appear here.
    EXPECT_EQ(find_ibans(shown), (std::vector<std::string>{"TR360001000123456789012345", "TR123456789012345678901234"}));
    // The amount is given as plain decimal and found in either grouping: 1415.73 as 1.415,73 and
    // 2500 as 2,500.00.
    EXPECT_TRUE(shows_amount(shown, "1415.73"));
    EXPECT_TRUE(shows_amount(shown, "2500"));
    EXPECT_FALSE(shows_amount(shown, "999.99"));
    // 415.73 is the tail of the 1.415,73 on the page; a match inside a longer number must not
    // count, or a wrong amount would pass as shown.
    EXPECT_FALSE(shows_amount(shown, "415.73"));
    EXPECT_EQ(group_iban("TR360001000123456789012345"), "TR36 0001 0001 2345 6789 0123 45");
}

TEST(QrImage, ScriptDrawnCodesAreReadDrawnSharpAndReadAgain) {
    for (const auto& [name, variant] : ebelge::testing::layout_variants()) {
        SCOPED_TRACE(name);
        const std::string text = ebelge::testing::layout_qr_text(variant);
        int n = 0;
        const std::string modules = ebelge::testing::qr_modules(text, n);
        // A module of 140 / n pixels, rarely whole, as the issuers' scripts draw them.
        const GrayImage canvas = paint_canvas(modules, n);
        // The picture is read back from pixels alone, so this covers the uneven module widths that
        // paint_canvas produces.
        const auto symbols = read_qr_codes(canvas);
        // ASSERT, because the lines below index the first symbol.
        ASSERT_EQ(symbols.size(), 1u);
        EXPECT_EQ(symbols[0].text, text);
        ASSERT_TRUE(symbols[0].grid.has_value());
        EXPECT_EQ(symbols[0].grid->size, n);
        // The very modules the script drew, not a new encoding.
        std::string sampled;
        // The grid lists its modules row by row, in the order of the qr_modules string, so the two
        // texts can be compared directly.
        for (auto d : symbols[0].grid->dark) sampled.push_back(d ? '1' : '0');
        EXPECT_EQ(sampled, modules);

        // The id, style, width and height are there to be carried over to the drawing; the page's
        // own layout and styles may depend on them.
        const std::string tag = "<img id=\"qrcode\" style=\"display:block\" width=\"140\" height=\"140\" src=\"" + data_url(canvas) + "\">";
        const std::string settled = "<html><body><p>x</p>" + tag + "</body></html>";
        // The second argument is the page before its scripts ran. It has no such picture there,
        // only a canvas, which marks the picture as drawn by a script and allows it to be
        // replaced.
        const std::string sharp = sharpen_qr_codes(settled, "<html><body><p>x</p><canvas></canvas></body></html>");
        EXPECT_EQ(sharp.find("<img"), std::string::npos);
        // The drawing keeps the picture's attributes except src, and its viewBox is the picture's
        // size in pixels, so it takes up the same place on the page.
        EXPECT_NE(sharp.find("<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"qrcode\" style=\"display:block\" width=\"140\" height=\"140\" viewBox=\"0 0 140 140\""),
                  std::string::npos);
        // The text must survive redrawing: page_qr_texts reads both the vector drawing and the
        // inline picture.
        EXPECT_EQ(page_qr_texts(sharp), std::vector<std::string>{text});
        EXPECT_EQ(page_qr_texts(settled), std::vector<std::string>{text});
        // A picture the stylesheet wrote itself stays the issuer's.
        EXPECT_EQ(sharpen_qr_codes(settled, settled), settled);
    }
}

TEST(QrImage, DoubtfulPicturesStayPictures) {
    int n = 0;
    const std::string modules = ebelge::testing::qr_modules(ebelge::testing::layout_qr_text(PageVariant::UuidOnly), n);
    GrayImage blurred = paint_canvas(modules, n);
    // A grey patch over a few modules in the middle: error correction still reads the code, but
    // those modules are in doubt.
    for (int y = 64; y < 76; ++y) {
        // 128 lies midway between black (0) and white (255), so the patch of 12 by 12 pixels
        // speaks for neither dark nor light.
        for (int x = 64; x < 76; ++x) blurred.luma[static_cast<std::size_t>(y) * blurred.width + x] = 128;
    }
    const auto symbols = read_qr_codes(blurred);
    ASSERT_EQ(symbols.size(), 1u);
    // The text is still read, but without a grid. Redrawing would have to pick a colour for the
    // grey modules, and the result might differ from what the issuer's page showed.
    EXPECT_FALSE(symbols[0].grid.has_value());
    const std::string settled = "<img src=\"" + data_url(blurred) + "\">";
    // Without a grid nothing is replaced, and the page comes back byte for byte.
    EXPECT_EQ(sharpen_qr_codes(settled, ""), settled);
    EXPECT_FALSE(decode_png("not a png").ok());
    // "AAAA" is valid Base64 for three zero bytes, which are no PNG, and "%%%" is not Base64 at
    // all. Both pictures are skipped without an error.
    EXPECT_EQ(page_qr_texts("<img src=\"data:image/png;base64,AAAA\"><img src=\"data:image/png;base64,%%%\">"), std::vector<std::string>{});
}

TEST(LayoutCheck, FixturePagesGiveTheirFindingsAndTruthfulOnesNone) {
    struct Case {
        PageVariant variant;
        // The complete list in order, so the empty one for Truthful fails on any finding at all.
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {PageVariant::Truthful, {}},
        {PageVariant::AlteredPayable, {"error QrPayable: Karekoddaki ödenecek tutar 1.515,73 TRY, belgede 1.415,73 TRY"}},
        {PageVariant::TemplateIban,
         {"warning PageIbanNotInData: IBAN yalnız resmi görünümde var, belgenin verisinde yok: TR36 0001 0001 2345 6789 0123 45. "
          "Bu numara düzenleyenin görünüm şablonundan geliyor; belgenin imzası şablondaki numaraya kefil olmaz."}},
        {PageVariant::UuidOnly, {"info QrUuidOnly: Karekod yalnız ETTN'yi taşıyor, Karekod Standardı'ndaki içeriği değil"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.variant));
        const FixturePage page = fixture_page(c.variant);
        EXPECT_EQ(summary(check(page, page.settled)), c.findings);
        // Drawn sharp, the page says the same.
        const std::string sharp = sharpen_qr_codes(page.settled, page.unsettled);
        // Makes sure that a code really was redrawn; otherwise the next check would only repeat
        // the one above on the same page.
        EXPECT_NE(sharp, page.settled);
        EXPECT_EQ(summary(check(page, sharp)), c.findings);
    }
    // Unsettled (its canvas still blank), the page shows no QR code at all.
    const FixturePage truthful = fixture_page(PageVariant::Truthful);
    // A canvas holds its pixels outside the markup, so the page text has nothing to read and a
    // truthful invoice still gets this finding. Layout checks therefore need the settled page.
    EXPECT_EQ(summary(check(truthful, truthful.unsettled)), std::vector<std::string>{"info QrMissing: Resmi görünümde karekod yok"});
}

// A page that would fetch its QR code from the issuer's server: nothing is fetched, the finding says
// so, and the text the address asks for is compared like a code on the page.
TEST(LayoutCheck, RemoteQrPicturesAreNamedAndTheirAddressCompared) {
    const FixturePage page = fixture_page(PageVariant::Truthful);
    const std::string canvas = "<canvas id=\"qrcode\" width=\"140\" height=\"140\"></canvas>";
    // Starts from the unsettled page and puts an img where the canvas was. The src goes in as
    // given, so callers must pass it already escaped for an attribute.
    auto with_picture = [&](const std::string& src, const std::string& alt = "qrcode") {
        std::string shown = page.unsettled;
        shown.replace(shown.find(canvas), canvas.size(), "<img alt=\"" + alt + "\" width=\"100px\" src=\"" + src + "\">");
        return shown;
    };
    // The QR text is JSON, and its bare quotes would end the src attribute early: {"no" has to be
    // written as {&quot;no&quot;.
    auto quoted = [](std::string text) {  // as an HTML serialiser writes it in an attribute
        std::string out;
        for (char c : text) out += c == '"' ? "&quot;" : c == '&' ? "&amp;" : std::string(1, c);
        return out;
    };
    std::string qr = ebelge::testing::layout_qr_text(PageVariant::Truthful);
    const std::string remote = "info QrRemote: Karekod, sayfaya qr.example.com adresinden yüklenen bir resim; görüntüleyici dışarıdan "
                               "bir şey yüklemediği için gösterilmiyor ve basılmıyor";
    // This sentence is added only when the address itself holds the QR content; the bare `remote`
    // text is expected when it does not.
    const std::string compared = remote + ". Adresteki içerik belgeyle karşılaştırıldı";
    EXPECT_EQ(summary(check(page, with_picture("https://qr.example.com/qr?size=100&amp;data=" + quoted(qr)))),
              std::vector<std::string>{compared});
    // Percent-escaped, grouped in thousands, an '&' in a text: the same figures.
    std::string grouped = qr;
    const std::string payable = "\"odenecek\":\"1415.73\"";
    // Guards the replace below, which would throw on npos if the fixture wrote the amount
    // differently.
    ASSERT_NE(grouped.find(payable), std::string::npos) << grouped;
    // The extra field puts a bare '&' inside the data parameter. Cutting the address at each '&'
    // would lose the rest of the JSON.
    grouped.replace(grouped.find(payable), payable.size(), "\"odenecek\":\"1.415,73\",\"not\":\"A & B\"");
    std::string escaped;
    for (char c : grouped) {
        static const char* hex = "0123456789ABCDEF";
        // Writes the byte as two hex digits, high half first: '"' is 0x22 and becomes %22, '{' is
        // 0x7B and becomes %7B. The '&' is left alone on purpose and only HTML-escaped by
        // quoted().
        if (c == '{' || c == '}' || c == '"' || c == ' ') escaped += std::string("%") + hex[(c >> 4) & 15] + hex[c & 15];
        else escaped += c;
    }
    EXPECT_EQ(summary(check(page, with_picture("https://qr.example.com/qr?data=" + quoted(escaped)))), std::vector<std::string>{compared});
    // Another payable amount in the address is an error, as on the page.
    std::string altered = grouped;
    // The 8 is the length of "1.415,73". The new figure keeps the grouped form, so the error has
    // to come from the value and not from the spelling.
    altered.replace(altered.find("1.415,73"), 8, "1.515,73");
    EXPECT_EQ(summary(check(page, with_picture("https://qr.example.com/qr?data=" + quoted(altered)))),
              (std::vector<std::string>{compared, "error QrPayable: Karekoddaki ödenecek tutar 1.515,73 TRY, belgede 1.415,73 TRY"}));
    // An address without the content: named alone. A picture that is no QR code: no such finding.
    EXPECT_EQ(summary(check(page, with_picture("https://qr.example.com/img/1234.png"))), std::vector<std::string>{remote});
    // Neither the address nor the alt text speaks of a QR code here, so the page counts as having
    // none.
    EXPECT_EQ(summary(check(page, with_picture("https://cdn.example.com/logo.png", "Logo"))),
              std::vector<std::string>{"info QrMissing: Resmi görünümde karekod yok"});
}

TEST(LayoutCheck, EveryComparedValueNamesBothFigures) {
    const FixturePage page = fixture_page(PageVariant::Truthful);
    auto facts = read_document_facts(page.xml);
    ASSERT_TRUE(facts.ok());
    // Some fields agree with the invoice on purpose and must stay silent: the buyer's number, the
    // bases at 10 and 20 percent, the VAT at 20 percent and both totals. The rate is spelled
    // "10.00" in one key and " (10)" in another, so rates have to match by value.
    const std::string qr =
        R"~({"vkntckn":"9876543211","avkntckn":"1122334455","senaryo":"TICARIFATURA","tip":"IADE","tarih":"13.06.2025","no":"LAY2025000000043","ettn":"5c1f8a3e-7d2b-4c9e-a1f0-3b6d8e2c4a72","parabirimi":"USD","malhizmettoplam":"1221.45","kdvmatrah(10.00)":"500.00","hesaplanankdv (10)":"50.01","kdvmatrah(20)":"721.44","hesaplanankdv(20)":"144.29","kdvmatrah(1)":"3.00","vergidahil":"1415.73","odenecek":"1415.73"})~";
    std::vector<std::string> texts;
    for (const auto& f : compare_karekod(parse_karekod(qr), facts.value())) {
        EXPECT_EQ(f.family, Family::Layout);
        EXPECT_EQ(f.severity, Severity::Error);
        // Both sides are filled even when the document has no such value, as for the base at 1
        // percent, whose text says "yok".
        EXPECT_TRUE(f.declared && f.computed);
        texts.push_back(f.text);
    }
    // The order is that of the comparison, not of the QR text: the ETTN comes first here but
    // seventh there. Each amount carries its own side's currency, yet a different currency alone
    // is reported once: the payable 1415.73 equals the document's and gives no second finding.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Karekoddaki ETTN 5c1f8a3e-7d2b-4c9e-a1f0-3b6d8e2c4a72, belgede 5c1f8a3e-7d2b-4c9e-a1f0-3b6d8e2c4a71",
                         "Karekoddaki satıcı VKN/TCKN 9876543211, belgede 9876543210",
                         "Karekoddaki senaryo TICARIFATURA, belgede TEMELFATURA",
                         "Karekoddaki belge tipi IADE, belgede SATIS",
                         "Karekoddaki düzenleme tarihi 13.06.2025, belgede 12.06.2025",
                         "Karekoddaki belge numarası LAY2025000000043, belgede LAY2025000000042",
                         "Karekoddaki para birimi USD, belgede TRY",
                         "Karekoddaki mal/hizmet toplam tutarı 1.221,45 USD, belgede 1.221,44 TRY",
                         "Karekoddaki %1 KDV matrahı 3,00 USD, belgede yok",
                         "Karekoddaki %10 hesaplanan KDV 50,01 USD, belgede 50,00 TRY",
                     }));
}

TEST(LayoutCheck, DespatchAdviceFieldsAndTheJsonRecord) {
    // A despatch advice has no amounts; what matters are the parties, the carrier, the plate and
    // the actual despatch date and time, so the document holds little else.
    const std::string xml = R"~(<DespatchAdvice xmlns="urn:oasis:names:specification:ubl:schema:xsd:DespatchAdvice-2"
 xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
 xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
<cbc:ProfileID>TEMELIRSALIYE</cbc:ProfileID><cbc:ID>IRS2025000000001</cbc:ID><cbc:UUID>04e26a62-1b0c-4b8e-9d6f-0a1b2c3d4e5f</cbc:UUID>
<cbc:IssueDate>2025-01-02</cbc:IssueDate><cbc:DespatchAdviceTypeCode>SEVK</cbc:DespatchAdviceTypeCode>
<cac:DespatchSupplierParty><cac:Party><cac:PartyIdentification><cbc:ID schemeID="VKN">1111111111</cbc:ID></cac:PartyIdentification></cac:Party></cac:DespatchSupplierParty>
<cac:DeliveryCustomerParty><cac:Party><cac:PartyIdentification><cbc:ID schemeID="VKN">2222222222</cbc:ID></cac:PartyIdentification></cac:Party></cac:DeliveryCustomerParty>
<cac:Shipment><cbc:ID>1</cbc:ID><cac:ShipmentStage><cac:TransportMeans><cac:RoadTransport><cbc:LicensePlateID schemeID="PLAKA">06 AA 0606</cbc:LicensePlateID></cac:RoadTransport></cac:TransportMeans></cac:ShipmentStage>
<cac:Delivery><cac:CarrierParty><cac:PartyIdentification><cbc:ID schemeID="VKN">3333333333</cbc:ID></cac:PartyIdentification></cac:CarrierParty>
<cac:Despatch><cbc:ActualDespatchDate>2025-01-02</cbc:ActualDespatchDate><cbc:ActualDespatchTime>09:30:00</cbc:ActualDespatchTime></cac:Despatch></cac:Delivery></cac:Shipment>
</DespatchAdvice>)~";
    auto facts = read_document_facts(xml);
    ASSERT_TRUE(facts.ok());
    const auto same = compare_karekod(
        parse_karekod(R"~({"vkntckn":"1111111111","avkntckn":"2222222222","senaryo":"TEMELIRSALIYE","tip":"SEVK","tarih":"2025-01-02","no":"IRS2025000000001","ettn":"04e26a62-1b0c-4b8e-9d6f-0a1b2c3d4e5f","sevktarihi":"2025-01-02","sevkzamani":"09:30:00","tasiyicivkn":"3333333333","plaka":"06AA0606"})~"),
        facts.value());
    // The plate 06AA0606 equals the document's 06 AA 0606, so spaces in a plate do not count as a
    // difference.
    EXPECT_TRUE(same.empty());
    LayoutReport report;
    // This text leaves out most fields, such as the number and the ETTN. Only fields the QR code
    // carries are compared, so their absence gives no finding.
    report.findings = compare_karekod(
        parse_karekod(R"~({"vkntckn":"1111111111","sevktarihi":"2025-01-03","sevkzamani":"10:30:00","tasiyicivkn":"4444444444","plaka":"34 ZZ 3434"})~"),
        facts.value());
    std::vector<std::string> rules;
    for (const auto& f : report.findings) rules.push_back(f.rule);
    EXPECT_EQ(rules, (std::vector<std::string>{"QrDespatchDate", "QrDespatchTime", "QrCarrierId", "QrPlate"}));
    // compare_karekod returns findings only, so the QR text is set by hand to give the record its
    // "qr" list.
    report.qr_texts = {"x"};
    const std::string json = to_json(report);
    // 41 is the length of the expected beginning, up to and including the colon after "findings".
    EXPECT_EQ(json.substr(0, 41), R"~({"status":"errors","qr":["x"],"findings":)~");
    // The declared value is the QR code's and the computed one the document's, both in their
    // original spelling with spaces. The English message and the Turkish text name the same two
    // values, and the line is null because only the path is known.
    EXPECT_NE(json.find(R"~({"rule":"QrPlate","family":"layout","severity":"error","message":"The QR code's plate is 34 ZZ 3434; the document's is 06 AA 0606","text":"Karekoddaki plaka 34 ZZ 3434, belgede 06 AA 0606","where":{"path":"DespatchAdvice/Shipment/ShipmentStage/TransportMeans/RoadTransport/LicensePlateID","line":null},"declared":"34 ZZ 3434","computed":"06 AA 0606"})~"),
              std::string::npos);
}

}  // namespace

namespace {

TEST(LayoutCheck, ThePageCallsItThroughTheDispatcher) {
    const ebelge::dispatch::Dispatcher dispatcher(ebelge::dispatch::host_operations());
    const std::string folder = ::testing::TempDir();
    const std::string path = folder + "/layout-dispatch.xml";
    const FixturePage page = fixture_page(PageVariant::AlteredPayable);
    // The command takes the document as a path but the page as text, so only the invoice has to
    // exist on disk.
    ebelge::testing::write_file(path, page.xml);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // The page is full of quotes and line breaks, which the writer escapes; joining strings by
    // hand would give broken JSON.
    writer.StartObject();
    writer.Key("filePath");
    writer.String(path.c_str());
    writer.Key("page");
    writer.String(page.settled.c_str(), static_cast<rapidjson::SizeType>(page.settled.size()));
    writer.EndObject();
    const ebelge::dispatch::JsonReply reply = dispatcher.dispatch("check_layout", buffer.GetString());
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(reply.json.rfind(R"~({"status":"errors","qr":[)~", 0), 0u) << reply.json.substr(0, 200);
    EXPECT_NE(reply.json.find(R"~("rule":"QrPayable","family":"layout","severity":"error")~"), std::string::npos);

    // The missing argument is reported and not the file, so the keys are checked before anything
    // is read.
    const ebelge::dispatch::JsonReply refused = dispatcher.dispatch("check_layout", R"~({"filePath":"/x.xml"})~");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, R"~("invalid args `page` for command `check_layout`: command check_layout missing required key page")~");
    // Both keys are present, so the failure comes from the file; its text is left open because
    // only the refusal matters here.
    const ebelge::dispatch::JsonReply missing = dispatcher.dispatch("check_layout", R"~({"filePath":"/no/such/file.xml","page":""})~");
    EXPECT_FALSE(missing.ok);
}

}  // namespace
