#include "commands/official_page.hpp"

#include <cstddef>


namespace ebelge::commands {

const std::string_view kOfficialStyleBlock =
    "<style>.tv-center{display:flex;flex-direction:column;align-items:center;min-height:100vh;"
    "background:#f7f7f7;}body{margin:0 !important;padding:0 !important;"
    "background:#f7f7f7 !important;}</style>";

namespace {

constexpr std::string_view kWrapperOpen = "<div class=\"tv-center\">";

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The end (one past the ">") of the first "<body" ... ">" with ASCII case ignored, or npos.
std::size_t end_of_first_body_tag(std::string_view text) {
    constexpr std::string_view needle = "<body";
    for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; i < needle.size() && same; ++i) {
            same = ascii_lower(text[at + i]) == needle[i];
        }
        if (!same) continue;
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

    std::size_t body_open = end_of_first_body_tag(text);
    if (body_open != std::string::npos) text.insert(body_open, kWrapperOpen);
    std::size_t body_close = text.find("</body>");
    if (body_close != std::string::npos) text.insert(body_close, "</div>");
    return text;
}

}  // namespace ebelge::commands
