/*
 * Turns element lookups into trimmed text, and that text into model strings, amounts and
 * quantities. A lookup gives a node or a null handle, text_of turns a null handle or missing text
 * into nullopt and trims the rest, and the functions returning std::string copy the view so that
 * the result no longer depends on the document. The variants ending in _of start from a child
 * already found and skip the lookup. Calls share no state.
 */
#include "parser/access.hpp"

namespace ebelge::xml {

// White_Space is U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000; here in their UTF-8 forms.
std::size_t white_space_at(std::string_view s, std::size_t i) {
    // The caller must pass i < size: byte(0) is read unchecked, while later bytes are read only
    // once `left` shows that they exist. A sequence cut off by the end of the text therefore
    // counts as no white space.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const std::size_t left = s.size() - i;
    const unsigned char b0 = byte(0);
    if (b0 == 0x20 || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
    if (left >= 2 && b0 == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
    if (left < 3) return 0;
    const unsigned char b1 = byte(1), b2 = byte(2);
    if (b0 == 0xE1) return (b1 == 0x9A && b2 == 0x80) ? 3 : 0;                 // U+1680
    if (b0 == 0xE3) return (b1 == 0x80 && b2 == 0x80) ? 3 : 0;                 // U+3000
    if (b0 != 0xE2) return 0;
    if (b1 == 0x80) {
        if (b2 >= 0x80 && b2 <= 0x8A) return 3;                                // U+2000..U+200A
        if (b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) return 3;                  // U+2028, U+2029, U+202F
        return 0;
    }
    return (b1 == 0x81 && b2 == 0x9F) ? 3 : 0;                                 // U+205F
}

bool matches(Node element, std::string_view namespace_uri, std::string_view local_name) {
    return element.is_element() && element.local_name() == local_name && element.namespace_uri() == namespace_uri;
}

Node first_child(Node parent, std::string_view namespace_uri, std::string_view local_name) {
    return parent.first_child_element(namespace_uri, local_name);
}

// Must not be called at end(): the step starts from the current element.
ChildElements::iterator& ChildElements::iterator::operator++() {
    at_ = at_.next_sibling_element(name_.namespace_uri, name_.local_name);
    return *this;
}

std::string_view trim_white_space(std::string_view text) {
    // Most values start and end with a printable ASCII byte: nothing to trim.
    const auto plain = [](char c) { return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x80; };
    // No White_Space character contains a byte from 0x21 to 0x7F, so two such ends settle the
    // answer without a scan.
    if (text.empty() || (plain(text.front()) && plain(text.back()))) return text;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t n = white_space_at(text, begin);
        if (n == 0) break;
        begin += n;
    }
    // Seen from the back, the start of the last character is unknown, so starts one, two and three
    // bytes before `end` are tried, and one counts only if its character reaches exactly to `end`.
    // For bytes 61 C2 A0 20 the first round drops 20, the second finds nothing at A0 but two bytes
    // at C2, and the third stops at 61.
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t n = 0;
        for (std::size_t k = 1; k <= 3 && k <= end - begin; ++k) {
            if (white_space_at(text.substr(0, end), end - k) == k) {
                n = k;
                break;
            }
        }
        if (n == 0) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

std::optional<std::string_view> element_text(Node element) { return element.leading_text(); }

std::optional<std::string_view> child_text(Node parent, std::string_view namespace_uri, std::string_view local_name) {
    return text_of(first_child(parent, namespace_uri, local_name));
}

std::optional<std::string_view> text_of(Node child) {
    if (!child) return std::nullopt;
    const auto text = element_text(child);
    if (!text) return std::nullopt;
    return trim_white_space(*text);
}

// Takes the first match at each step and never goes back: if that child lacks the next step, a
// later sibling is not tried. An empty list is turned away first because `steps.end() - 1` needs
// at least one element.
std::optional<std::string_view> path_text(Node parent, std::initializer_list<QName> steps) {
    if (steps.size() == 0) return std::nullopt;
    Node at = parent;
    const QName* last = steps.end() - 1;
    for (const QName* step = steps.begin(); step != last; ++step) {
        at = first_child(at, step->namespace_uri, step->local_name);
        if (!at) return std::nullopt;
    }
    return child_text(at, last->namespace_uri, last->local_name);
}

std::optional<std::string_view> attribute(Node element, std::string_view local_name) {
    return element.attribute(local_name);
}

std::string required_text(Node parent, std::string_view namespace_uri, std::string_view local_name) {
    const auto text = child_text(parent, namespace_uri, local_name);
    return text ? std::string(*text) : std::string();
}

std::optional<std::string> optional_text(Node parent, std::string_view namespace_uri, std::string_view local_name) {
    const auto text = child_text(parent, namespace_uri, local_name);
    if (!text) return std::nullopt;
    return std::string(*text);
}

std::string required_text_of(Node child) {
    const auto text = text_of(child);
    return text ? std::string(*text) : std::string();
}

std::optional<std::string> optional_text_of(Node child) {
    const auto text = text_of(child);
    if (!text) return std::nullopt;
    return std::string(*text);
}

std::optional<std::string> optional_path_text(Node parent, std::initializer_list<QName> steps) {
    const auto text = path_text(parent, steps);
    if (!text) return std::nullopt;
    return std::string(*text);
}

MoneyAmount amount(Node parent, std::string_view local_name) { return amount_of(first_child(parent, ns::cbc, local_name)); }

// The two defaults apply separately: an empty element with currencyID="USD" gives "0" and "USD".
// Text of white space alone trims to "" and does not become "0".
MoneyAmount amount_of(Node element) {
    const auto text = element ? element_text(element) : std::nullopt;
    const auto currency = element ? element.attribute("currencyID") : std::nullopt;
    return {text ? std::string(trim_white_space(*text)) : std::string("0"),
            currency ? std::string(*currency) : std::string("TRY")};
}

Quantity quantity(Node line, std::string_view local_name) { return quantity_of(first_child(line, ns::cbc, local_name)); }

Quantity quantity_of(Node element) {
    const auto text = element ? element_text(element) : std::nullopt;
    const auto unit = element ? element.attribute("unitCode") : std::nullopt;
    return {text ? std::string(trim_white_space(*text)) : std::string("0"),
            unit ? std::string(*unit) : std::string("C62")};
}

}  // namespace ebelge::xml
