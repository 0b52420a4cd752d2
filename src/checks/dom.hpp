#pragma once
// How the checks find things in a document tree: steps written as "cac:Name" / "cbc:Name",
// texts trimmed by the readers' rule. Internal to the checks.
#include <initializer_list>
#include <optional>
#include <string_view>

#include "parser/access.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::checks::dom {

using xml::Node;

inline Node child(Node parent, std::string_view step) {
    if (!parent) return {};
    if (step.size() > 4 && step[3] == ':') {
        const std::string_view prefix = step.substr(0, 3);
        const std::string_view name = step.substr(4);
        if (prefix == "cac") return parent.first_child_element(xml::ns::cac, name);
        if (prefix == "cbc") return parent.first_child_element(xml::ns::cbc, name);
        if (prefix == "ext") return parent.first_child_element(xml::ns::ext, name);
    }
    return parent.first_child_element(std::string_view(), step);
}

inline Node path(Node parent, std::initializer_list<std::string_view> steps) {
    Node at = parent;
    for (std::string_view step : steps) {
        at = child(at, step);
        if (!at) return {};
    }
    return at;
}

inline Node next(Node element) {
    return element ? element.next_sibling_element(element.namespace_uri(), element.local_name()) : Node();
}

// Every child element named by `step`, in order.
template <class Each>
void each(Node parent, std::string_view step, Each&& f) {
    for (Node n = child(parent, step); n; n = next(n)) f(n);
}

template <class Pred>
std::size_t count(Node parent, std::string_view step, Pred&& pred) {
    std::size_t n = 0;
    each(parent, step, [&](Node e) { n += pred(e) ? 1 : 0; });
    return n;
}
inline std::size_t count(Node parent, std::string_view step) {
    return count(parent, step, [](Node) { return true; });
}

inline std::optional<std::string_view> text(Node element) { return element ? xml::text_of(element) : std::nullopt; }
inline std::string_view text_or_empty(Node element) { return text(element).value_or(std::string_view()); }
inline bool blank(Node element) { return text_or_empty(element).empty(); }
inline std::string_view value(Node parent, std::initializer_list<std::string_view> steps) {
    return text_or_empty(path(parent, steps));
}
inline std::optional<std::string_view> attr(Node element, std::string_view local_name) {
    return element ? xml::attribute(element, local_name) : std::nullopt;
}
inline std::string_view attr_or_empty(Node element, std::string_view local_name) {
    return attr(element, local_name).value_or(std::string_view());
}

inline bool digits(std::string_view s, std::size_t n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
inline bool all_digits(std::string_view s) { return !s.empty() && digits(s, s.size()); }
inline bool upper_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace ebelge::checks::dom
