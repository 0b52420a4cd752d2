// The layout check of the official page (QR decoding plus the comparison with the document's
// data, the document read included) against the host transform of the same page, both measured
// in this run. The settled page is stood in for by the transform's page with its QR code drawn
// as the issuers' scripts draw it: the qrvalue block's text encoded on a 140-pixel picture in
// place of the block. Prints each page's medians and the ratio on the median page.
//
// usage: bench_layout [--runs N] FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <rapidjson/document.h>

#include "checks/layout/layout_check.hpp"
#include "checks/layout/qr_image.hpp"
#include "commands/commands.hpp"
#include "transform/engine.hpp"
#include "parser/base64.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double time_ms(const auto& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The page with a drawn QR code where its qrvalue block is, as a settled page has it.
std::string with_drawn_qr(std::string page) {
    const std::size_t at = page.find("id=\"qrvalue\"");
    if (at == std::string::npos) return page;
    const std::size_t open = page.find('>', at);
    const std::size_t close = page.find("</div>", open);
    if (open == std::string::npos || close == std::string::npos) return page;
    std::string text = page.substr(open + 1, close - open - 1);
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(0);
    writer.setEncoding(ZXing::CharacterSet::UTF8);
    const ZXing::BitMatrix matrix = writer.encode(text, 0, 0);
    ebelge::checks::layout::GrayImage image;
    image.width = image.height = 140;
    image.luma.assign(140 * 140, 255);
    const double s = 140.0 / matrix.width();
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 140; ++x) {
            if (matrix.get(std::min(matrix.width() - 1, static_cast<int>(x / s)), std::min(matrix.height() - 1, static_cast<int>(y / s)))) {
                image.luma[static_cast<std::size_t>(y) * 140 + x] = 0;
            }
        }
    }
    const std::string tag = "<img width=\"140\" height=\"140\" src=\"data:image/png;base64," +
                            ebelge::base64::encode(ebelge::checks::layout::encode_png(image)) + "\">";
    page.insert(page.rfind('<', at), tag);
    return page;
}

struct Row {
    std::string name;
    double transform = 0;
    double layout = 0;
    std::size_t findings = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            files.push_back(argv[i]);
        }
    }
    std::vector<Row> rows;
    for (const std::string& file : files) {
        auto extracted = ebelge::commands::extract_xslt(file);
        if (!extracted || !extracted.value()) continue;
        const std::string xml = extracted.value()->raw_xml;
        const std::string xslt = extracted.value()->xslt_content;
        auto made = ebelge::transform::apply_stylesheet(xml, xslt);
        if (!made) continue;
        const std::string page = with_drawn_qr(made.value());
        Row row;
        row.name = file.substr(file.rfind('/') + 1);
        std::vector<double> t, l;
        // Interleaved, so that a busy machine weighs on both alike.
        for (int i = 0; i < runs; ++i) {
            t.push_back(time_ms([&] { (void)ebelge::transform::apply_stylesheet(xml, xslt); }));
            l.push_back(time_ms([&] {
                auto report = ebelge::checks::layout::check_layout(file, page);
                row.findings = report ? report.value().findings.size() : 0;
            }));
        }
        row.transform = median(t);
        row.layout = median(l);
        rows.push_back(row);
    }
    if (rows.empty()) {
        std::fprintf(stderr, "bench_layout: no page to check\n");
        return 1;
    }
    std::printf("%-70s %12s %12s %7s\n", "page", "transform ms", "layout ms", "ratio");
    for (const Row& r : rows) std::printf("%-70s %12.2f %12.2f %7.2f\n", r.name.c_str(), r.transform, r.layout, r.layout / r.transform);
    std::vector<Row> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) { return a.transform < b.transform; });
    const Row& mid = sorted[sorted.size() / 2];
    std::printf("median page (by transform time): %s: layout %.2f ms / transform %.2f ms = %.2fx (target <= 0.5x)\n",
                mid.name.c_str(), mid.layout, mid.transform, mid.layout / mid.transform);
    return 0;
}
