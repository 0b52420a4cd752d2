#pragma once
// The QR codes on a settled official page: read from its pictures (data: PNG images, which is
// what a page's canvases become when it settles) and from the sharp drawings put in their place.
#include <string>
#include <string_view>
#include <vector>

#include "checks/layout/qr_image.hpp"

namespace ebelge::checks::layout {

// One <img> of the page whose source is a data: PNG picture.
struct DataImage {
    std::size_t begin = 0;  // the tag's span in the markup
    std::size_t end = 0;
    std::string source;     // the src attribute's value, as written
    std::string png;        // the decoded bytes
};

std::vector<DataImage> data_images(std::string_view markup);

// A QR code the page would load from the internet (`<img src="https://…qr…?data=…">`): the
// viewer loads nothing from outside, so it is neither shown nor printed. `content` is the text
// the address asks the server to draw (the query value that holds a JSON object), when it has one.
struct RemoteQr {
    std::string host;
    std::string content;
};
std::vector<RemoteQr> remote_qr_images(std::string_view markup);

// The texts of every QR code the page shows, in page order, each text once.
std::vector<std::string> page_qr_texts(std::string_view markup);

// The settled page with each script-drawn QR code (a data: PNG picture that the page as made by
// the stylesheet did not hold) that decodes with certainty drawn as vector modules at the same
// place and size, its text unchanged; every other picture stays as it was.
std::string sharpen_qr_codes(std::string_view settled, std::string_view unsettled);

// The attribute that marks a sharp drawing, and its module grid read back from the markup.
inline constexpr std::string_view kSharpMarker = "data-telvaro-qr";
std::vector<ModuleGrid> sharp_grids(std::string_view markup);

}  // namespace ebelge::checks::layout
