/*
 * Recovers stylesheet text whose character encoding is not known in advance. looks_like_base64 is
 * a cheap filter that decodes nothing; decode_stylesheet does not call it and makes its own
 * checks. It reads the decoded bytes first as UTF-8, then by their mark, and accepts a reading
 * only if it contains a stylesheet marker.
 */
#include "parser/stylesheet_decoder.hpp"

#include "io/text_decoders.hpp"
#include "parser/access.hpp"
#include "parser/base64.hpp"

namespace ebelge::stylesheet {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// A plain substring search without XML parsing, so a match inside a comment counts too.
bool has_stylesheet_marker(std::string_view text) {
    return text.find("xsl:stylesheet") != std::string_view::npos ||
           text.find("xsl:transform") != std::string_view::npos;
}

bool is_base64_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Decodes all bytes by their byte-order mark, dropping the mark; without one, as windows-1254.
std::string decode_by_mark(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark)) return decode_utf8_lossy(bytes.substr(kUtf8Mark.size()));
    if (bytes.starts_with(kUtf16LeMark)) return decode_utf16(bytes.substr(kUtf16LeMark.size()), false);
    if (bytes.starts_with(kUtf16BeMark)) return decode_utf16(bytes.substr(kUtf16BeMark.size()), true);
    return decode_single_byte(bytes, CodePage::Windows1254);
}

}  // namespace

std::string remove_white_space(std::string_view text) {
    // Only these bytes can start a white-space character; runs of other bytes are copied whole.
    const auto may_start_white_space = [](unsigned char b) { return b <= 0x20 || b == 0xC2 || (b >= 0xE1 && b <= 0xE3); };
    std::string kept;
    kept.reserve(text.size());
    // Start of the bytes not yet copied. For "ab cd", "ab" is appended at index 2, run becomes 3,
    // and "cd" follows after the loop.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!may_start_white_space(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (const std::size_t length = xml::white_space_at(text, i)) {
            kept.append(text, run, i - run);
            i += length;
            run = i;
        } else {
            ++i;
        }
    }
    kept.append(text, run);
    return kept;
}

bool looks_like_base64(std::string_view trimmed) {
    // Inner white space counts towards the 20 bytes.
    if (trimmed.size() < 20) return false;
    for (std::size_t i = 0; i < trimmed.size();) {
        if (const std::size_t length = xml::white_space_at(trimmed, i)) {
            i += length;
        } else if (is_base64_character(trimmed[i])) {
            ++i;
        } else {
            return false;  // any other character, a non-ASCII one included
        }
    }
    return true;
}

std::optional<std::string> decode_stylesheet(std::string_view candidate) {
    const std::optional<std::string> bytes = base64::decode_strict(remove_white_space(candidate));
    if (!bytes) return std::nullopt;

    std::string_view body = *bytes;
    // Only the view loses the mark; *bytes keeps it for decode_by_mark below.
    if (body.starts_with(kUtf8Mark)) body.remove_prefix(kUtf8Mark.size());
    if (is_valid_utf8(body) && has_stylesheet_marker(body)) return std::string(body);

    // Reached, for example, by a lone 0xFD byte, which is invalid UTF-8 but a dotless i in
    // windows-1254.
    std::string text = decode_by_mark(*bytes);
    if (has_stylesheet_marker(text)) return text;
    return std::nullopt;
}

}  // namespace ebelge::stylesheet
