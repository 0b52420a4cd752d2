/*
 * Edits HTML pages as plain text, by searching for tags and inserting strings, without parsing
 * them. One function centres a page for display; another puts a content policy ahead of its
 * markup, and a script held as a string turns the drawn page back into static markup. No mutable
 * state is shared, so the functions can be called in any order.
 */
#include "commands/official_page.hpp"

#include <cstddef>


namespace ebelge::commands {

const std::string_view kOfficialStyleBlock =
    "<style>.tv-center{display:flex;flex-direction:column;align-items:center;min-height:100vh;"
    "background:#f7f7f7;}body{margin:0 !important;padding:0 !important;"
    "background:#f7f7f7 !important;}</style>";

namespace {

constexpr std::string_view kWrapperOpen = "<div class=\"tv-center\">";

// Touches A to Z only, whatever the locale, so the bytes of UTF-8 letters pass through unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The end (one past the ">") of the first "<body" ... ">" with ASCII case ignored, or npos.
std::size_t end_of_first_body_tag(std::string_view text) {
    constexpr std::string_view needle = "<body";
    // Adding on the left side keeps a text shorter than the needle from wrapping the unsigned
    // size; the loop then simply does not run.
    for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; i < needle.size() && same; ++i) {
            same = ascii_lower(text[at + i]) == needle[i];
        }
        if (!same) continue;
        // A tag that is never closed gives npos, and wrap_official_page then opens no wrapper.
        std::size_t close = text.find('>', at + needle.size());
        return close == std::string_view::npos ? close : close + 1;
    }
    return std::string_view::npos;
}

}  // namespace

std::string wrap_official_page(std::string_view page) {
    std::string text(page);
    std::size_t head_end = text.find("</head>");
    text.insert(head_end == std::string::npos ? 0 : head_end, kOfficialStyleBlock);

    // Searched only after the style block is in, because that insert moves the offsets. The block
    // holds "body{" but no "<body", so it cannot be taken for the tag.
    std::size_t body_open = end_of_first_body_tag(text);
    if (body_open != std::string::npos) text.insert(body_open, kWrapperOpen);
    std::size_t body_close = text.find("</body>");
    if (body_close != std::string::npos) text.insert(body_close, "</div>");
    return text;
}

}  // namespace ebelge::commands

namespace ebelge::commands {

const std::string_view kSettlePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:";

std::string with_settle_policy(std::string_view page) {
    std::string text = "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    text += kSettlePolicy;
    text += "\">";
    // A leading XML declaration or doctype stays first.
    std::size_t start = 0;
    // Each turn steps over one leading declaration: for "<?xml …?><!DOCTYPE html><html>" start
    // ends just after the doctype, and "<html>" stops the loop.
    while (start < page.size()) {
        std::size_t open = page.find_first_not_of(" \t\r\n", start);
        if (open == std::string_view::npos || (page.compare(open, 2, "<?") != 0 && page.compare(open, 2, "<!") != 0)) break;
        // A comment also begins with "<!", but it is not skipped: the policy goes in front of it.
        if (page.compare(open, 4, "<!--") == 0) break;
        std::size_t close = page.find('>', open);
        if (close == std::string_view::npos) break;
        start = close + 1;
    }
    return std::string(page.substr(0, start)) + text + std::string(page.substr(start));
}

// The value of the expression is the markup. A canvas whose pixels the browser refuses to export
// makes toDataURL throw and is left as it is. outerHTML leaves out the doctype, so it is put back
// by name alone.
const std::string_view kSettleSerializer = R"JS((() => {
  for (const canvas of Array.from(document.querySelectorAll('canvas'))) {
    let address = '';
    try { address = canvas.toDataURL('image/png'); } catch (e) { continue; }
    const image = document.createElement('img');
    for (const name of ['id', 'class', 'style', 'title']) {
      if (canvas.hasAttribute(name)) image.setAttribute(name, canvas.getAttribute(name));
    }
    image.setAttribute('width', String(canvas.width));
    image.setAttribute('height', String(canvas.height));
    image.setAttribute('src', address);
    canvas.replaceWith(image);
  }
  const doctype = document.doctype ? '<!DOCTYPE ' + document.doctype.name + '>' : '';
  return doctype + document.documentElement.outerHTML;
})())JS";

}  // namespace ebelge::commands
