/*
 * Finds QR codes in a page's markup and redraws script-made ones as vector drawings. A light
 * scanner walks the <img> tags; embedded PNGs are decoded to read their codes, while pictures
 * fetched from a server are judged by their address alone. sharpen_qr_codes replaces a picture
 * with an <svg> whose marker attribute and path record the module grid, and sharp_grids reads that
 * same notation back. page_qr_texts therefore finds a code both before and after sharpening. A
 * change to what sharp_markup writes must be matched in sharp_grids.
 */
#include "checks/layout/page_qr.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "checks/layout/page_text.hpp"
#include "parser/base64.hpp"

namespace ebelge::checks::layout {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text is lower-cased, so `prefix` must be given in lower case.
bool starts_with_ci(std::string_view text, std::size_t at, std::string_view prefix) {
    if (at + prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[at + i]) != prefix[i]) return false;
    }
    return true;
}

// The end of the tag starting at `at` (past its '>'), quoted values skipped.
std::size_t tag_end(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"' || c == '\'') {
            // A '>' inside a quoted value does not end the tag. A quote that is never closed makes
            // the tag run to the end of the text.
            std::size_t close = text.find(c, i + 1);
            if (close == std::string_view::npos) return text.size();
            i = close;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return text.size();
}

// The attributes of a tag as name (lower case) and raw value.
std::vector<std::pair<std::string, std::string>> attributes_of(std::string_view tag) {
    std::vector<std::pair<std::string, std::string>> out;
    // Position 0 is the '<'; the loop below passes over the tag's name to reach the first
    // attribute.
    std::size_t i = 1;
    while (i < tag.size() && tag[i] != ' ' && tag[i] != '\t' && tag[i] != '\n' && tag[i] != '\r' && tag[i] != '/' && tag[i] != '>') ++i;
    while (i < tag.size()) {
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r' || tag[i] == '/')) ++i;
        if (i >= tag.size() || tag[i] == '>') break;
        std::size_t name_start = i;
        while (i < tag.size() && tag[i] != '=' && tag[i] != ' ' && tag[i] != '>' && tag[i] != '/' && tag[i] != '\t' && tag[i] != '\n') ++i;
        std::string name;
        for (char c : tag.substr(name_start, i - name_start)) name.push_back(lower(c));
        std::string value;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                char q = tag[i];
                std::size_t close = tag.find(q, i + 1);
                if (close == std::string_view::npos) close = tag.size();
                value = std::string(tag.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                std::size_t s = i;
                while (i < tag.size() && tag[i] != ' ' && tag[i] != '>') ++i;
                // An unquoted value ends at a space or '>' but not at '/', so an address written
                // without quotes stays whole.
                value = std::string(tag.substr(s, i - s));
            }
        }
        if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

const std::string* attribute(const std::vector<std::pair<std::string, std::string>>& attributes, std::string_view name) {
    // The first of repeated attributes wins, as it does in HTML.
    for (const auto& [n, v] : attributes) {
        if (n == name) return &v;
    }
    return nullptr;
}

std::optional<std::string> png_of_source(std::string_view source) {
    constexpr std::string_view prefix = "data:image/png;base64,";
    std::size_t start = 0;
    while (start < source.size() && (source[start] == ' ' || source[start] == '\n' || source[start] == '\t')) ++start;
    if (!starts_with_ci(source, start, prefix)) return std::nullopt;
    std::string payload;
    for (char c : source.substr(start + prefix.size())) {
        // Long base64 is often wrapped over several lines, so white space is dropped before
        // decoding.
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') payload.push_back(c);
    }
    // Character references an HTML serialiser may leave in an attribute.
    if (payload.find('&') != std::string::npos) return std::nullopt;
    return base64::decode_strict(payload);
}

std::string number(double v) {
    char text[32];
    // Three decimals always put a point in the text, so stripping zeros stops there and leaves
    // whole numbers intact: 100 becomes "100.000", then "100.", then "100". A tiny negative value
    // ends as "-0" and is written as "0".
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string escape_attribute(std::string_view value) {
    std::string out;
    for (char c : value) {
        // The values come raw from the old tag, so their ampersands are already written as
        // references and must not be escaped again. A double quote can occur in a value that stood
        // in single quotes, and would end the new attribute early.
        if (c == '"') {
            out += "&quot;";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The vector drawing that takes the picture's place.
std::string sharp_markup(std::string_view tag, const GrayImage& image, const ModuleGrid& grid) {
    auto attributes = attributes_of(tag);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    // These are carried over so that the page's styles, layout and scripts still apply to the
    // drawing as they did to the picture.
    for (const char* name : {"id", "class", "style", "title", "align"}) {
        if (const std::string* v = attribute(attributes, name)) svg += " " + std::string(name) + "=\"" + escape_attribute(*v) + "\"";
    }
    const std::string* width = attribute(attributes, "width");
    const std::string* height = attribute(attributes, "height");
    // With no size given, a picture is shown at its pixel size, so the drawing has to state that
    // size itself. If only one side is given, only that one is passed on.
    if (!width && !height) {
        svg += " width=\"" + std::to_string(image.width) + "\" height=\"" + std::to_string(image.height) + "\"";
    } else {
        if (width) svg += " width=\"" + escape_attribute(*width) + "\"";
        if (height) svg += " height=\"" + escape_attribute(*height) + "\"";
    }
    // The view box is in the picture's pixels, so the grid's offsets can be used unchanged. The
    // marker holds size, left, top and module size in the order sharp_grids scans them.
    svg += " viewBox=\"0 0 " + std::to_string(image.width) + " " + std::to_string(image.height) +
           "\" preserveAspectRatio=\"none\" shape-rendering=\"crispEdges\" role=\"img\" " + std::string(kSharpMarker) + "=\"" +
           std::to_string(grid.size) + " " + number(grid.left) + " " + number(grid.top) + " " + number(grid.module) + "\">";
    if (!image.transparent) svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>";
    svg += "<path fill=\"#000\" d=\"";
    for (int y = 0; y < grid.size; ++y) {
        for (int x = 0; x < grid.size;) {
            if (!grid.dark[static_cast<std::size_t>(y) * grid.size + x]) {
                ++x;
                continue;
            }
            // Neighbouring dark modules in a row become one rectangle. With left and top at 16 and
            // modules of 4, seven dark modules from the first corner give "M16 16h28v4h-28z".
            int run = x;
            while (run < grid.size && grid.dark[static_cast<std::size_t>(y) * grid.size + run]) ++run;
            svg += "M" + number(grid.left + x * grid.module) + " " + number(grid.top + y * grid.module) + "h" +
                   number((run - x) * grid.module) + "v" + number(grid.module) + "h-" + number((run - x) * grid.module) + "z";
            x = run;
        }
    }
    svg += "\"/></svg>";
    return svg;
}

// Whether a PNG's header names a picture that could hold a QR code: squarish and at least 21
// pixels a side (banners, lines and icons are not decoded at all).
bool could_hold_qr(std::string_view png) {
    // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and its name at
    // 12. Width and height follow as big-endian numbers at 16 and 20, so 24 bytes are enough to
    // decide without decoding.
    if (png.size() < 24 || png.substr(12, 4) != "IHDR") return false;
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(static_cast<unsigned char>(png[at])) << 24) | (std::uint32_t(static_cast<unsigned char>(png[at + 1])) << 16) |
               (std::uint32_t(static_cast<unsigned char>(png[at + 2])) << 8) | std::uint32_t(static_cast<unsigned char>(png[at + 3]));
    };
    const std::uint32_t w = be32(16), h = be32(20);
    if (w < 21 || h < 21) return false;
    // A picture of 400 by 300 passes, as 1200 <= 1200; one of 401 by 300 does not, as 1203 > 1200.
    return std::max(w, h) * 3 <= std::min(w, h) * 4;  // sides within 4:3
}

// Calls `visit(begin, end, attributes)` for each <img> tag of the markup, in order.
template <typename Visit>
void for_each_img(std::string_view markup, Visit&& visit) {
    std::size_t at = 0;
    while ((at = markup.find('<', at)) != std::string_view::npos) {
        // The character after "<img" must end the name, or a longer tag name that begins the same
        // way would match.
        if (!starts_with_ci(markup, at, "<img") || at + 4 >= markup.size() ||
            !(markup[at + 4] == ' ' || markup[at + 4] == '\t' || markup[at + 4] == '\n' || markup[at + 4] == '/')) {
            ++at;
            continue;
        }
        const std::size_t end = tag_end(markup, at);
        visit(at, end, attributes_of(markup.substr(at, end - at)));
        at = end;
    }
}

}  // namespace

// Returns the embedded PNGs in page order. `begin` and `end` are offsets into this very markup,
// and `source` is the attribute as written; sharpen_qr_codes needs both.
std::vector<DataImage> data_images(std::string_view markup) {
    std::vector<DataImage> images;
    for_each_img(markup, [&](std::size_t begin, std::size_t end, const auto& attributes) {
        if (const std::string* src = attribute(attributes, "src")) {
            if (auto png = png_of_source(*src)) images.push_back({begin, end, *src, std::move(*png)});
        }
    });
    return images;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query value with its %XX escapes (and '+' for a space) decoded.
std::string percent_decoded(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // An escape with fewer than two hex digits after it is left as written. "%7B" gives 7 * 16
        // + 11 = 123, which is '{'.
        if (value[i] == '%' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 && hex_value(value[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2])));
            i += 2;
        } else {
            out.push_back(value[i] == '+' ? ' ' : value[i]);
        }
    }
    return out;
}

bool mentions_qr(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (lower(text[i]) == 'q' && lower(text[i + 1]) == 'r') return true;
    }
    return false;
}

// The address's host and the first query value that holds a JSON object.
std::optional<RemoteQr> remote_qr_of(std::string_view address, std::string_view alt) {
    std::size_t scheme = 0;
    if (starts_with_ci(address, 0, "https://")) scheme = 8;
    else if (starts_with_ci(address, 0, "http://")) scheme = 7;
    else return std::nullopt;
    // With nothing fetched, the letters "qr" in the address or the alternative text are the only
    // sign that the picture is a code; other remote pictures are left out.
    if (!mentions_qr(address) && !mentions_qr(alt)) return std::nullopt;
    RemoteQr qr;
    const std::size_t host_end = address.find_first_of("/?#", scheme);
    qr.host = std::string(address.substr(scheme, host_end == std::string_view::npos ? std::string_view::npos : host_end - scheme));
    const std::size_t query = address.find('?');
    if (query == std::string_view::npos) return qr;
    std::string_view rest = address.substr(query + 1);
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    // The JSON value runs to the query's end, whatever '&' its texts hold unescaped.
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos) {
            // Decodes from this value to the end of the query, not just the pair. In
            // `s=200&data={"a":"x&y"}` the first round sees text starting with 200 and moves on;
            // the second sees the whole object, its '&' included. Parameters after the object fall
            // away because the text is cut at its last '}'.
            std::string value = percent_decoded(rest.substr(eq + 1));
            const std::size_t first = value.find_first_not_of(" \t\r\n");
            const std::size_t last = value.rfind('}');
            if (first != std::string::npos && value[first] == '{' && last != std::string::npos) {
                qr.content = value.substr(first, last + 1 - first);
                break;
            }
        }
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    }
    // The content stays empty when no value holds an object; the host is still returned so that
    // the picture can be reported.
    return qr;
}

}  // namespace

std::vector<RemoteQr> remote_qr_images(std::string_view markup) {
    std::vector<RemoteQr> found;
    for_each_img(markup, [&](std::size_t, std::size_t, const auto& attributes) {
        const std::string* src = attribute(attributes, "src");
        if (!src) return;
        const std::string* alt = attribute(attributes, "alt");
        // Inside an attribute an ampersand may stand as "&amp;": references go first, then the
        // address's own escapes.
        const std::string address = decode_references(*src);
        const std::size_t start = address.find_first_not_of(" \t\r\n");
        if (start == std::string::npos) return;
        if (auto qr = remote_qr_of(std::string_view(address).substr(start), alt ? decode_references(*alt) : std::string{}))
            found.push_back(std::move(*qr));
    });
    return found;
}

std::vector<ModuleGrid> sharp_grids(std::string_view markup) {
    std::vector<ModuleGrid> grids;
    std::size_t at = 0;
    // The marker sits inside the opening tag, so the tag is found by going back to the nearest
    // '<'.
    while ((at = markup.find(kSharpMarker, at)) != std::string_view::npos) {
        std::size_t open = markup.rfind('<', at);
        std::size_t end = markup.find("</svg>", at);
        if (open == std::string_view::npos || end == std::string_view::npos) break;
        auto attributes = attributes_of(markup.substr(open, tag_end(markup, open) - open));
        const std::string* spec = attribute(attributes, std::string(kSharpMarker));
        std::size_t d_at = markup.find(" d=\"", at);
        // Moved on before the checks below, so that a drawing passed over with `continue` is not
        // found again.
        at = end;
        if (!spec || d_at == std::string_view::npos || d_at > end) continue;
        ModuleGrid grid;
        // QR symbols have 21 to 177 modules a side. The module size must be above zero because
        // positions are divided by it below, and the negated test also turns away a NaN.
        if (std::sscanf(spec->c_str(), "%d %lf %lf %lf", &grid.size, &grid.left, &grid.top, &grid.module) != 4 || grid.size < 21 ||
            grid.size > 177 || !(grid.module > 0)) {
            continue;
        }
        grid.dark.assign(static_cast<std::size_t>(grid.size) * grid.size, 0);
        // "M x y h w v m h -w z" runs, as sharp_markup writes them.
        std::string path(markup.substr(d_at + 4, markup.find('"', d_at + 4) - d_at - 4));
        const char* p = path.c_str();
        bool ok = true;
        while (*p == 'M') {
            double x = 0, y = 0, w = 0;
            int used = 0;
            // `%n` stores how far the scan got and is not counted in the result, hence 3 for four
            // arguments. The height and the way back are skipped up to the 'z', as a run is one
            // module high.
            if (std::sscanf(p, "M%lf %lfh%lf%n", &x, &y, &w, &used) != 3) {
                ok = false;
                break;
            }
            p += used;
            const char* z = std::strchr(p, 'z');
            if (!z) {
                ok = false;
                break;
            }
            p = z + 1;
            // Turns pixels back into modules; rounding absorbs what was lost by writing three
            // decimals. With left 16 and modules of 4, "M16 16h28" gives column 0, row 0 and a
            // width of 7.
            const long mx = std::lround((x - grid.left) / grid.module), my = std::lround((y - grid.top) / grid.module);
            const long mw = std::lround(w / grid.module);
            // A run outside the grid would write past `dark`. One bad run discards the whole
            // drawing, so no half-read grid is returned.
            if (mx < 0 || my < 0 || mw < 1 || mx + mw > grid.size || my >= grid.size) {
                ok = false;
                break;
            }
            for (long i = mx; i < mx + mw; ++i) grid.dark[static_cast<std::size_t>(my) * grid.size + i] = 1;
        }
        if (ok) grids.push_back(std::move(grid));
    }
    return grids;
}

// Reads embedded pictures first, then sharpened drawings, and keeps each text once, so a code
// shown twice is compared once. Pictures that do not decode are passed over without an error.
std::vector<std::string> page_qr_texts(std::string_view markup) {
    std::vector<std::string> texts;
    auto add = [&](std::string text) {
        for (const auto& t : texts) {
            if (t == text) return;
        }
        texts.push_back(std::move(text));
    };
    for (const auto& image : data_images(markup)) {
        if (!could_hold_qr(image.png)) continue;
        auto picture = decode_png(image.png);
        if (!picture) continue;
        for (auto& symbol : read_qr_codes(picture.value())) add(std::move(symbol.text));
    }
    for (const auto& grid : sharp_grids(markup)) {
        if (auto text = decode_grid(grid)) add(std::move(*text));
    }
    return texts;
}

std::string sharpen_qr_codes(std::string_view settled, std::string_view unsettled) {
    std::string out;
    std::size_t copied = 0;
    for (const auto& image : data_images(settled)) {
        // A picture the stylesheet wrote itself is the issuer's; only drawings made by scripts change.
        if (!could_hold_qr(image.png) || unsettled.find(image.source) != std::string_view::npos) continue;
        auto picture = decode_png(image.png);
        if (!picture) continue;
        auto symbols = read_qr_codes(picture.value());
        // A drawing holds a single grid, so a picture with two codes would lose one of them; it is
        // left as it is.
        if (symbols.size() != 1 || !symbols.front().grid) continue;
        // Copies the markup between the last replaced tag and this one. This works because
        // data_images returns tags in ascending order without overlap.
        out.append(settled.substr(copied, image.begin - copied));
        out += sharp_markup(settled.substr(image.begin, image.end - image.begin), picture.value(), *symbols.front().grid);
        copied = image.end;
    }
    // The end of a tag is never 0, so 0 here means that nothing was replaced.
    if (copied == 0) return std::string(settled);
    out.append(settled.substr(copied));
    return out;
}

}  // namespace ebelge::checks::layout
