#pragma once
// The QR codes in a picture: decoded with zxing-cpp, and their module grid read back when the
// picture shows them cleanly enough to be drawn again module for module.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/host_error.hpp"

namespace ebelge::checks::layout {

// A picture in grey levels, composited over white; `transparent` when some pixel was not opaque.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> luma;  // row after row, 0 black … 255 white
    bool transparent = false;
};

// A PNG file's picture. Errors: Unsupported naming what libpng said.
Result<GrayImage> decode_png(std::string_view bytes);
// The picture as a PNG file (for the tests and the bench).
std::string encode_png(const GrayImage& image);

// The modules of one symbol, axis-aligned in the picture: module (x, y) covers
// [left + x·module, left + (x+1)·module) horizontally and likewise vertically.
struct ModuleGrid {
    int size = 0;                    // modules per side, 21 … 177
    std::vector<std::uint8_t> dark;  // size × size, row after row, 1 = dark
    double left = 0;
    double top = 0;
    double module = 0;               // in picture pixels
};

struct QrSymbol {
    std::string text;
    // Present when the grid was read with certainty: every module's centre clearly dark or light,
    // the finder and timing patterns in place, and the grid alone decodes to the same text.
    std::optional<ModuleGrid> grid;
};

// Every QR code in the picture, in zxing's order.
std::vector<QrSymbol> read_qr_codes(const GrayImage& image);

// The text a module grid decodes to (drawn at 4 pixels a module with a quiet zone), or nothing.
std::optional<std::string> decode_grid(const ModuleGrid& grid);

// The grid drawn as a picture: `scale` pixels a module, a 4-module quiet zone.
GrayImage draw_grid(const ModuleGrid& grid, int scale);

}  // namespace ebelge::checks::layout
