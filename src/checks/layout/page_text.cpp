/*
 * Turns page markup into the text a reader would see, and searches such text for IBANs, amounts
 * and phrases. visible_text walks the markup with one position, `at`: text between tags goes
 * through append_decoded, read_tag consumes one tag and moves `at` past it, and skip_element jumps
 * over content that is not shown. The search functions take plain text rather than markup, so
 * visible_text has to run first on a page. Nothing is kept between calls.
 */
#include "checks/layout/page_text.hpp"

#include <cmath>
#include <cstdlib>

#include "checks/layout/document_facts.hpp"
#include "checks/layout/figures.hpp"

namespace ebelge::checks::layout {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Changes no byte count, so an offset found in the lowered copy is valid in the original;
// visible_text relies on this when it looks for a closing script or style tag.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '_';
}

// Elements without content or a closing tag. visible_text must not call skip_element for them: a
// hidden `input` would find no match and take the rest of the page with it.
bool is_void(std::string_view name) {
    static constexpr std::string_view kVoid[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                                 "link", "meta", "source", "track", "wbr", "param"};
    for (auto v : kVoid) {
        if (v == name) return true;
    }
    return false;
}

// Tags that do not break a word: `to<b>tal</b>` reads as "total". A name not listed here, `br` and
// `td` included, puts a space in visible_text's output, so two table cells do not run together
// into one number.
bool is_inline(std::string_view name) {
    static constexpr std::string_view kInline[] = {"b", "i", "u", "s", "em", "strong", "span", "font", "small",
                                                   "big", "sub", "sup", "a", "abbr", "label", "nobr", "code"};
    for (auto v : kInline) {
        if (v == name) return true;
    }
    return false;
}

// Writes one code point as one to four bytes. U+20BA takes the three-byte branch and gives E2, 82,
// BA. Zero, which is also what strtoul returns for a reference without digits, and values above
// 0x10FFFF add nothing.
void append_utf8(std::string& out, unsigned long code) {
    if (code == 0 || code > 0x10FFFF) return;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Appends the text between tags with its character references decoded.
void append_decoded(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        std::size_t semi = text.find(';', i);
        // A reference must close within ten characters of its `&`. Otherwise the `&` is ordinary
        // text and the scan goes on with the next character, so `A & B` with no semicolon nearby
        // survives.
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back('&');
            continue;
        }
        std::string_view name = text.substr(i + 1, semi - i - 1);
        if (!name.empty() && name[0] == '#') {
            bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            std::string digits(name.substr(hex ? 2 : 1));
            append_utf8(out, std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
        } else if (name == "amp") {
            out.push_back('&');
        } else if (name == "lt") {
            out.push_back('<');
        } else if (name == "gt") {
            out.push_back('>');
        } else if (name == "quot") {
            out.push_back('"');
        } else if (name == "apos") {
            out.push_back('\'');
        } else if (name == "nbsp") {
            out += "\xC2\xA0";
        } else {
            out.push_back(' ');
        }
        i = semi;
    }
}

struct Tag {
    std::string name;  // lower case
    bool closing = false;
    // Set when a slash stands directly before the closing `>`; such a tag opens nothing, so there
    // is no content to skip.
    bool self_closing = false;
    bool hidden = false;  // display:none, visibility:hidden or `hidden`
};

// Reads the tag starting at text[at] == '<'; `at` ends past its '>'.
Tag read_tag(std::string_view text, std::size_t& at) {
    Tag tag;
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '/') {
        tag.closing = true;
        ++i;
    }
    std::size_t name_start = i;
    while (i < text.size() && is_name_char(text[i])) ++i;
    tag.name = lower_ascii(text.substr(name_start, i - name_start));
    // Attributes: quoted values may hold '>'.
    std::string attributes;
    while (i < text.size() && text[i] != '>') {
        char c = text[i];
        if (c == '"' || c == '\'') {
            std::size_t end = text.find(c, i + 1);
            if (end == std::string_view::npos) end = text.size() - 1;
            attributes.append(text.substr(i, end - i + 1));
            i = end + 1;
            continue;
        }
        attributes.push_back(c);
        ++i;
    }
    if (!attributes.empty() && attributes.back() == '/') tag.self_closing = true;
    at = i < text.size() ? i + 1 : text.size();
    std::string squeezed;
    // White space and case go, so `Display : None` is matched by the one spelling searched for
    // below.
    for (char c : attributes) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') squeezed.push_back(lower(c));
    }
    tag.hidden = squeezed.find("display:none") != std::string::npos ||
                 squeezed.find("visibility:hidden") != std::string::npos;
    if (!tag.hidden) {
        // A bare `hidden` attribute.
        std::string lowered = lower_ascii(attributes);
        std::size_t h = 0;
        while ((h = lowered.find("hidden", h)) != std::string::npos) {
            // The word has to stand alone: in `type="hidden"` a quote precedes it and in
            // `aria-hidden` a dash, so neither hides the element.
            bool before = h == 0 || lowered[h - 1] == ' ' || lowered[h - 1] == '\t' || lowered[h - 1] == '\n';
            std::size_t e = h + 6;
            bool after = e >= lowered.size() || lowered[e] == ' ' || lowered[e] == '=' || lowered[e] == '/' || lowered[e] == '\n';
            if (before && after) {
                tag.hidden = true;
                break;
            }
            h = e;
        }
    }
    return tag;
}

// The end of the element whose start tag ended at `at`: past its matching closing tag (same
// name, nesting counted), or the end of the text.
std::size_t skip_element(std::string_view text, std::size_t at, std::string_view name) {
    // Starts at 1 for the tag the caller has already read. In `<div hidden><div>a</div>b</div>`
    // the depth goes 1, 2, 1, 0, so `b` is skipped as well.
    int depth = 1;
    while (at < text.size()) {
        std::size_t open = text.find('<', at);
        if (open == std::string_view::npos) return text.size();
        at = open;
        if (text.substr(at, 4) == "<!--") {
            std::size_t end = text.find("-->", at + 4);
            at = end == std::string_view::npos ? text.size() : end + 3;
            continue;
        }
        Tag tag = read_tag(text, at);
        if (tag.name != name || tag.self_closing) continue;
        depth += tag.closing ? -1 : 1;
        if (depth == 0) return at;
    }
    return text.size();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string decode_references(std::string_view text) {
    std::string out;
    append_decoded(out, text);
    return out;
}

std::string visible_text(std::string_view html) {
    std::string out;
    out.reserve(html.size() / 4);
    std::size_t at = 0;
    while (at < html.size()) {
        std::size_t open = html.find('<', at);
        if (open == std::string_view::npos) {
            append_decoded(out, html.substr(at));
            break;
        }
        append_decoded(out, html.substr(at, open - at));
        at = open;
        if (html.substr(at, 4) == "<!--") {
            std::size_t end = html.find("-->", at + 4);
            at = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        if (at + 1 < html.size() && (html[at + 1] == '!' || html[at + 1] == '?')) {
            std::size_t end = html.find('>', at);
            at = end == std::string_view::npos ? html.size() : end + 1;
            continue;
        }
        // A `<` not followed by a letter or slash, as in `3 < 5`, is text and is kept; stepping
        // over it by one character keeps the loop moving.
        if (at + 1 >= html.size() || !(std::isalpha(static_cast<unsigned char>(html[at + 1])) || html[at + 1] == '/')) {
            out.push_back('<');
            ++at;
            continue;
        }
        Tag tag = read_tag(html, at);
        if (!tag.closing && !tag.self_closing && !is_void(tag.name) &&
            (tag.hidden || tag.name == "script" || tag.name == "style" || tag.name == "head" || tag.name == "title" ||
             tag.name == "template" || tag.name == "noscript")) {
            // Script and style bodies are searched for their closing tag as raw text: a `<` or a
            // lone quote in code, as in `a<b`, would mislead read_tag. Other elements may nest, so
            // they need the depth count of skip_element.
            at = (tag.name == "script" || tag.name == "style")
                     ? [&] {
                           std::string close = "</" + tag.name;
                           std::string lowered = lower_ascii(html.substr(at));
                           std::size_t end = lowered.find(close);
                           if (end == std::string::npos) return html.size();
                           std::size_t gt = html.find('>', at + end);
                           return gt == std::string_view::npos ? html.size() : gt + 1;
                       }()
                     : skip_element(html, at, tag.name);
            out.push_back(' ');
            continue;
        }
        if (!is_inline(tag.name)) out.push_back(' ');
    }
    return out;
}

std::vector<std::string> find_ibans(std::string_view text) {
    std::vector<std::string> found;
    // Each `TR` is a possible start. A candidate that fails leaves `i` where it was, so the next
    // one may begin inside the stretch just read; after a hit the scan resumes behind the number.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        char t = text[i], r = text[i + 1];
        if (!((t == 'T' || t == 't') && (r == 'R' || r == 'r'))) continue;
        // A letter or digit directly before means the two letters are part of a longer word or
        // code.
        if (i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])))) continue;
        std::string iban = "TR";
        std::size_t j = i + 2;
        while (j < text.size() && iban.size() < 26) {
            char c = text[j];
            if (is_digit(c)) {
                iban.push_back(c);
                ++j;
            } else if ((c == ' ' || c == '-' || c == '\t') && j + 1 < text.size() && (is_digit(text[j + 1]) || text[j + 1] == ' ')) {
                ++j;
            } else if (c == '\xC2' && j + 1 < text.size() && text[j + 1] == '\xA0') {
                j += 2;
            } else {
                break;
            }
            // Separators only between digits: a space run longer than two ends the number.
            if (iban.size() == 2 && j - i > 5) break;
        }
        if (iban.size() != 26) continue;
        // A 25th digit directly after means a longer number, which is rejected rather than cut.
        if (j < text.size() && is_digit(text[j])) continue;
        bool seen = false;
        for (const auto& f : found) seen = seen || f == iban;
        if (!seen) found.push_back(iban);
        i = j - 1;
    }
    return found;
}

std::string group_iban(std::string_view compact_iban) {
    std::string out;
    for (std::size_t i = 0; i < compact_iban.size(); ++i) {
        if (i > 0 && i % 4 == 0) out.push_back(' ');
        out.push_back(compact_iban[i]);
    }
    return out;
}

bool shows_amount(std::string_view text, std::string_view amount) {
    auto wanted = parse_decimal(amount);
    if (!wanted) return true;  // nothing to look for
    // Both sides are compared in whole cents: 1415.73 becomes 141573, and small binary fractions
    // do not matter.
    const long double cents = std::round(*wanted * 100.0L);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A figure is read only from its first digit; otherwise 415.73 would be found inside
        // 1415.73.
        if (!is_digit(text[i]) || (i > 0 && (is_digit(text[i - 1]) || text[i - 1] == '.' || text[i - 1] == ','))) continue;
        std::size_t j = i;
        while (j < text.size() && (is_digit(text[j]) || text[j] == '.' || text[j] == ',')) ++j;
        std::string_view run = text.substr(i, j - i);
        while (!run.empty() && !is_digit(run.back())) run.remove_suffix(1);
        // The run is read in both conventions. `1.415,73` gives 1415.73 as Turkish and 1.41573 as
        // English, and one match is enough. A run such as `1.500` can therefore stand for 1500 or
        // 1.5.
        std::string turkish, english;
        for (char c : run) {
            if (c == ',') {
                turkish.push_back('.');
            } else if (c != '.') {
                turkish.push_back(c);
            }
            if (c != ',') english.push_back(c);
        }
        for (const std::string& form : {turkish, english}) {
            if (auto v = parse_decimal(form); v && std::round(*v * 100.0L) == cents) return true;
        }
        i = j;
    }
    return false;
}

bool shows_text(std::string_view compact_text, std::string_view needle) {
    // Only the needle is compacted here, so the caller must pass a text already put through
    // `compact`. A needle that compacts to nothing counts as shown, just as shows_amount accepts
    // an amount it cannot parse.
    std::string n = compact(needle);
    return n.empty() || compact_text.find(n) != std::string_view::npos;
}

}  // namespace ebelge::checks::layout
