#include "checks/layout/qr_image.hpp"

#include <png.h>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>

namespace ebelge::checks::layout {
namespace {

// A module centre darker than this is dark, lighter than kLight light; between them is doubt.
constexpr int kDark = 96;
constexpr int kLight = 160;

ZXing::DecodeHints qr_hints() {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    // A page's pictures are upright: no turned passes.
    hints.setTryRotate(false);
    hints.setCharacterSet("UTF-8");
    return hints;
}

bool dark_at(const ModuleGrid& g, int x, int y) { return g.dark[static_cast<std::size_t>(y) * g.size + x] != 0; }

// The three finder patterns (7 × 7 with their 1-module separators inside the symbol) and the two
// timing lines.
bool has_function_patterns(const ModuleGrid& g) {
    const int n = g.size;
    auto finder_ok = [&](int ox, int oy) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                bool ring = x == 0 || y == 0 || x == 6 || y == 6;
                bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
                if (dark_at(g, ox + x, oy + y) != (ring || core)) return false;
            }
        }
        return true;
    };
    if (!finder_ok(0, 0) || !finder_ok(n - 7, 0) || !finder_ok(0, n - 7)) return false;
    for (int i = 8; i < n - 8; ++i) {
        if (dark_at(g, i, 6) != (i % 2 == 0) || dark_at(g, 6, i) != (i % 2 == 0)) return false;
    }
    return true;
}

// Samples a grid of `size` modules over the square [left, left+side) × [top, top+side); nothing
// when a module's centre is in doubt.
std::optional<ModuleGrid> sample(const GrayImage& image, double left, double top, double side, int size) {
    ModuleGrid g;
    g.size = size;
    g.left = left;
    g.top = top;
    g.module = side / size;
    g.dark.resize(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int px = static_cast<int>(std::floor(left + (x + 0.5) * g.module));
            int py = static_cast<int>(std::floor(top + (y + 0.5) * g.module));
            // A module clipped by the picture's edge is read from the part that is in it.
            if (px == -1 || px == image.width) px = std::clamp(px, 0, image.width - 1);
            if (py == -1 || py == image.height) py = std::clamp(py, 0, image.height - 1);
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) return std::nullopt;
            const int v = image.luma[static_cast<std::size_t>(py) * image.width + px];
            if (v > kDark && v < kLight) return std::nullopt;
            g.dark[static_cast<std::size_t>(y) * size + x] = v <= kDark ? 1 : 0;
        }
    }
    return g;
}

// The grid of an axis-aligned symbol whose corners zxing found. Two readings of its square are
// tried: the dark pixels' box (the finder patterns' outer edges, to the pixel) and zxing's corners
// (which may lie just outside the picture when a script drew the symbol clipped by a pixel); over
// each, every version's grid. The first grid that is certain and decodes to the same text wins.
std::optional<ModuleGrid> read_grid(const GrayImage& image, const ZXing::Position& at, const std::string& text) {
    const auto tl = at.topLeft(), tr = at.topRight(), br = at.bottomRight(), bl = at.bottomLeft();
    if (std::abs(tl.y - tr.y) > 2 || std::abs(tl.x - bl.x) > 2 || std::abs(br.x - tr.x) > 2 || std::abs(br.y - bl.y) > 2) {
        return std::nullopt;  // turned or skewed: not drawn again
    }
    struct Square {
        double left, top, side;
    };
    std::vector<Square> squares;
    const int margin = std::max(4, (tr.x - tl.x) / 10);
    const int x0 = std::max(0, std::min(tl.x, bl.x) - margin), x1 = std::min(image.width - 1, std::max(tr.x, br.x) + margin);
    const int y0 = std::max(0, std::min(tl.y, tr.y) - margin), y1 = std::min(image.height - 1, std::max(bl.y, br.y) + margin);
    int left = x1, right = x0, top = y1, bottom = y0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (image.luma[static_cast<std::size_t>(y) * image.width + x] > kDark) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right > left && bottom > top && std::abs((right - left) - (bottom - top)) <= 1) {
        squares.push_back({double(left), double(top), ((right - left + 1) + (bottom - top + 1)) / 2.0});
    }
    const double zx_side = ((br.x - tl.x) + (br.y - tl.y)) / 2.0;
    if (zx_side > 0) {
        squares.push_back({double(tl.x), double(tl.y), zx_side});
        squares.push_back({double(tl.x), double(tl.y), zx_side + 1});
    }
    for (const Square& q : squares) {
        for (int size = 21; size <= 177; size += 4) {
            if (q.side / size < 1.0) break;
            auto grid = sample(image, q.left, q.top, q.side, size);
            if (!grid || !has_function_patterns(*grid)) continue;
            if (decode_grid(*grid) == text) return grid;
        }
    }
    return std::nullopt;
}

}  // namespace

Result<GrayImage> decode_png(std::string_view bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        std::string why = png.message;
        png_image_free(&png);
        return HostError{ErrorCode::Unsupported, "not a PNG picture: " + why};
    }
    // A picture far larger than any QR code is not read (1 MP is over 7 × 140 px squared).
    if (png.width == 0 || png.height == 0 || static_cast<std::uint64_t>(png.width) * png.height > (std::uint64_t{16} << 20)) {
        png_image_free(&png);
        return HostError{ErrorCode::Unsupported, "the picture is empty or too large"};
    }
    png.format = PNG_FORMAT_GA;
    std::vector<std::uint8_t> ga(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, ga.data(), 0, nullptr)) {
        std::string why = png.message;
        png_image_free(&png);
        return HostError{ErrorCode::Unsupported, "the PNG picture could not be read: " + why};
    }
    GrayImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.luma.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < image.luma.size(); ++i) {
        const unsigned g = ga[2 * i], a = ga[2 * i + 1];
        if (a != 255) image.transparent = true;
        image.luma[i] = static_cast<std::uint8_t>((g * a + 255 * (255 - a)) / 255);
    }
    png_image_free(&png);
    return image;
}

std::string encode_png(const GrayImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.luma.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.luma.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

GrayImage draw_grid(const ModuleGrid& grid, int scale) {
    const int quiet = 4;
    GrayImage image;
    image.width = image.height = (grid.size + 2 * quiet) * scale;
    image.luma.assign(static_cast<std::size_t>(image.width) * image.height, 255);
    for (int y = 0; y < grid.size; ++y) {
        for (int x = 0; x < grid.size; ++x) {
            if (!dark_at(grid, x, y)) continue;
            for (int dy = 0; dy < scale; ++dy) {
                auto row = image.luma.begin() + static_cast<std::ptrdiff_t>((y + quiet) * scale + dy) * image.width;
                std::fill(row + (x + quiet) * scale, row + (x + quiet + 1) * scale, 0);
            }
        }
    }
    return image;
}

std::optional<std::string> decode_grid(const ModuleGrid& grid) {
    const GrayImage image = draw_grid(grid, 4);
    auto hints = qr_hints();
    hints.setIsPure(true);
    auto result = ZXing::ReadBarcode({image.luma.data(), image.width, image.height, ZXing::ImageFormat::Lum}, hints);
    if (!result.isValid()) return std::nullopt;
    return result.text();
}

std::vector<QrSymbol> read_qr_codes(const GrayImage& image) {
    std::vector<QrSymbol> symbols;
    if (image.width <= 0 || image.height <= 0) return symbols;
    // Scripts draw the symbol edge to edge and leave the quiet zone to the page: a white border
    // gives the picture one, so that the finder patterns are found.
    const int border = std::max(8, std::max(image.width, image.height) / 8);
    GrayImage framed;
    framed.width = image.width + 2 * border;
    framed.height = image.height + 2 * border;
    framed.luma.assign(static_cast<std::size_t>(framed.width) * framed.height, 255);
    for (int y = 0; y < image.height; ++y) {
        std::copy_n(image.luma.begin() + static_cast<std::ptrdiff_t>(y) * image.width, image.width,
                    framed.luma.begin() + static_cast<std::ptrdiff_t>(y + border) * framed.width + border);
    }
    auto results = ZXing::ReadBarcodes({framed.luma.data(), framed.width, framed.height, ZXing::ImageFormat::Lum}, qr_hints());
    for (auto& result : results) {
        if (!result.isValid()) continue;
        QrSymbol symbol;
        symbol.text = result.text();
        // Read in the picture itself: its edge, not the added border, is where a clipped module ends.
        ZXing::Position at = result.position();
        for (auto& corner : at) corner = corner - ZXing::PointI{border, border};
        symbol.grid = read_grid(image, at, symbol.text);
        symbols.push_back(std::move(symbol));
    }
    return symbols;
}

}  // namespace ebelge::checks::layout
