#pragma once
// How the checks find things in a document tree: steps written as "cac:Name" / "cbc:Name",
// texts trimmed by the readers' rule. Internal to the checks.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "parser/access.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::checks::dom {

using xml::Node;

// One step of a path, written in the checks' source as "cac:Name", "cbc:Name", "ext:Name" or a
// bare name (no namespace). Steps are literals, made at compile time: a step's address names it
// for the program's life, so its element name is looked up once per document, not per use.
class Step {
public:
    template <std::size_t N>
    consteval Step(const char (&literal)[N]) : text_(literal, N - 1) {
        if (text_.size() > 4 && text_[3] == ':') {
            const std::string_view prefix = text_.substr(0, 3);
            if (prefix == "cac") space_ = Space::Cac;
            else if (prefix == "cbc") space_ = Space::Cbc;
            else if (prefix == "ext") space_ = Space::Ext;
            if (space_ != Space::None) local_offset_ = 4;
        }
    }

    std::string_view text() const { return text_; }
    std::string_view local_name() const { return text_.substr(local_offset_); }
    std::string_view namespace_uri() const {
        switch (space_) {
            case Space::Cac: return xml::ns::cac;
            case Space::Cbc: return xml::ns::cbc;
            case Space::Ext: return xml::ns::ext;
            case Space::None: break;
        }
        return {};
    }
    // This step's element name in `doc` (false when the document has no such element yet).
    xml::ElementName in(const xml::Document& doc) const;

private:
    enum class Space : unsigned char { None, Cac, Cbc, Ext };
    std::string_view text_;
    Space space_ = Space::None;
    unsigned char local_offset_ = 0;
};

// A small per-thread memo of steps' element names, keyed by the step's address and the
// document's content. A name the document lacks is asked again once the document has more names
// (lines are checked while the document is still being read). Misses look through the document's
// names without its name cache, so that threads checking one loaded tree share nothing.
inline xml::ElementName Step::in(const xml::Document& doc) const {
    struct Memo {
        const char* step = nullptr;
        std::uint64_t content = 0;
        std::size_t names_seen = 0;
        xml::ElementName name;
    };
    static constexpr std::size_t memo_size = 1024;
    thread_local Memo memo[memo_size];
    const auto key = reinterpret_cast<std::uintptr_t>(text_.data());
    Memo& m = memo[((key >> 2) * 0x9E3779B97F4A7C15ull >> 54) & (memo_size - 1)];
    if (m.step == text_.data() && m.content == doc.content_id() && (m.name || m.names_seen == doc.name_count()))
        return m.name;
    m = {text_.data(), doc.content_id(), doc.name_count(), doc.find_element_name(namespace_uri(), local_name())};
    return m.name;
}

inline Node child(Node parent, Step step) {
    if (!parent) return {};
    return parent.first_child_element(step.in(*parent.document()));
}

inline Node path(Node parent, std::initializer_list<Step> steps) {
    Node at = parent;
    for (const Step step : steps) {
        at = child(at, step);
        if (!at) return {};
    }
    return at;
}

inline Node next(Node element) {
    return element ? element.next_sibling_element(element.element_name()) : Node();
}

// Every child element named by `step`, in order.
template <class Each>
void each(Node parent, Step step, Each&& f) {
    if (!parent) return;
    const xml::ElementName name = step.in(*parent.document());
    for (Node n = parent.first_child_element(name); n; n = n.next_sibling_element(name)) f(n);
}

template <class Pred>
std::size_t count(Node parent, Step step, Pred&& pred) {
    std::size_t n = 0;
    each(parent, step, [&](Node e) { n += pred(e) ? 1 : 0; });
    return n;
}
inline std::size_t count(Node parent, Step step) {
    return count(parent, step, [](Node) { return true; });
}

inline std::optional<std::string_view> text(Node element) { return element ? xml::text_of(element) : std::nullopt; }
inline std::string_view text_or_empty(Node element) { return text(element).value_or(std::string_view()); }
inline bool blank(Node element) { return text_or_empty(element).empty(); }
inline std::string_view value(Node parent, std::initializer_list<Step> steps) {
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
