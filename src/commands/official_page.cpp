#include "commands/official_page.hpp"

#include <cstddef>

#include <rapidjson/document.h>

#include "commands/commands.hpp"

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

TransformResult render_official_page(const std::string& file_path) {
    // The stylesheet comes through the extraction command, exactly as the interface gets it.
    Reply extracted = extract_xslt(file_path);
    rapidjson::Document reply;
    reply.Parse(extracted.json.data(), extracted.json.size());
    if (reply.HasParseError()) return {false, "Stylesheet extraction gave no readable reply"};
    if (!extracted.ok) {
        return {false, reply.IsString() ? std::string(reply.GetString(), reply.GetStringLength())
                                        : std::string("Stylesheet extraction failed")};
    }
    if (reply.IsNull()) return {false, "The document carries no stylesheet: " + file_path};
    auto text_member = [&reply](const char* name) -> const rapidjson::Value* {
        auto member = reply.IsObject() ? reply.FindMember(name) : reply.MemberEnd();
        return (reply.IsObject() && member != reply.MemberEnd() && member->value.IsString())
                   ? &member->value
                   : nullptr;
    };
    const rapidjson::Value* raw_xml = text_member("raw_xml");
    const rapidjson::Value* xslt = text_member("xslt_content");
    if (raw_xml == nullptr || xslt == nullptr) return {false, "Stylesheet extraction gave no stylesheet"};

    TransformResult page =
        apply_stylesheet(std::string_view(raw_xml->GetString(), raw_xml->GetStringLength()),
                         std::string_view(xslt->GetString(), xslt->GetStringLength()));
    if (page.ok) page.text = wrap_official_page(page.text);
    return page;
}

}  // namespace ebelge::commands
