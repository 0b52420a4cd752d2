#pragma once
// The rules by which all host code finds elements, texts, attributes, amounts and
// quantities in a UBL-TR document:
//  - elements match by exact namespace URI and local name, among DIRECT children
//    only, first match wins;
//  - an element's text is its first child node when that is character data;
//  - texts are trimmed by the Unicode White_Space property;
//  - attributes are found by local name among those without a namespace, untrimmed;
//  - an amount is never absent ("0" / "TRY"), neither is a quantity ("0" / "C62").
// Returned string_views point into the parsed document and live as long as it does.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "model/document.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::xml {

namespace ns {
inline constexpr std::string_view cbc = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";
inline constexpr std::string_view cac = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
inline constexpr std::string_view ext = "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2";
inline constexpr std::string_view ds = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr std::string_view xades = "http://uri.etsi.org/01903/v1.3.2#";
inline constexpr std::string_view xsl = "http://www.w3.org/1999/XSL/Transform";
inline constexpr std::string_view invoice = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
inline constexpr std::string_view despatch_advice = "urn:oasis:names:specification:ubl:schema:xsd:DespatchAdvice-2";
inline constexpr std::string_view credit_note = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";
inline constexpr std::string_view receipt_advice = "urn:oasis:names:specification:ubl:schema:xsd:ReceiptAdvice-2";
inline constexpr std::string_view application_response =
    "urn:oasis:names:specification:ubl:schema:xsd:ApplicationResponse-2";
}  // namespace ns

// A namespaced element name, e.g. {ns::cbc, "ID"}.
struct QName {
    std::string_view namespace_uri;
    std::string_view local_name;
};

bool matches(Node element, std::string_view namespace_uri, std::string_view local_name);

// First direct child element that matches; a null handle when none does.
Node first_child(Node parent, std::string_view namespace_uri, std::string_view local_name);

// Every direct child element that matches, in document order:
//   for (Node line : children(root, ns::cac, "InvoiceLine")) ...
class ChildElements {
public:
    class iterator {
    public:
        iterator(Node at, QName name) : at_(at), name_(name) {}
        Node operator*() const { return at_; }
        iterator& operator++();
        bool operator==(const iterator& other) const { return at_ == other.at_; }

    private:
        Node at_;
        QName name_;
    };

    ChildElements(Node parent, QName name) : parent_(parent), name_(name) {}
    iterator begin() const { return {first_child(parent_, name_.namespace_uri, name_.local_name), name_}; }
    iterator end() const { return {Node(), name_}; }

private:
    Node parent_;
    QName name_;
};
inline ChildElements children(Node parent, std::string_view namespace_uri, std::string_view local_name) {
    return {parent, {namespace_uri, local_name}};
}

// Length in bytes of the Unicode White_Space character that starts at byte `i` of
// UTF-8 text (`i` < size), or 0 when none starts there.
std::size_t white_space_at(std::string_view text, std::size_t i);

// Removes leading and trailing Unicode White_Space from UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// Element text: the first child node's character data, when that child is a text
// run; nothing when the element is empty or starts with an element, comment or PI.
std::optional<std::string_view> element_text(Node element);

// Child-text rule: first-child lookup, then its element text, trimmed. Nothing when
// the child is missing or has no text; "" when the text is whitespace only.
std::optional<std::string_view> child_text(Node parent, std::string_view namespace_uri, std::string_view local_name);

// The child-text rule on a child already found (a null handle: nothing).
std::optional<std::string_view> text_of(Node child);
std::string required_text_of(Node child);
std::optional<std::string> optional_text_of(Node child);

// Path-text rule: first-child lookups along all steps but the last, then the
// child-text rule for the last step. Nothing when any step is missing.
std::optional<std::string_view> path_text(Node parent, std::initializer_list<QName> steps);

// Attribute by local name among the attributes without a namespace, untrimmed.
std::optional<std::string_view> attribute(Node element, std::string_view local_name);

// Required text: the child-text value or "". Optional text: the value or null.
std::string required_text(Node parent, std::string_view namespace_uri, std::string_view local_name);
std::optional<std::string> optional_text(Node parent, std::string_view namespace_uri, std::string_view local_name);
std::optional<std::string> optional_path_text(Node parent, std::initializer_list<QName> steps);

// Amount rule on cbc:<local_name> under `parent`: value = trimmed text or "0";
// currency = `currencyID` or "TRY".
MoneyAmount amount(Node parent, std::string_view local_name);

// The amount rule on an element already found (a null handle: "0" / "TRY").
MoneyAmount amount_of(Node element);

// Quantity rule on cbc:<local_name> under `line`: quantity = trimmed text or "0";
// unit = `unitCode` or "C62".
struct Quantity {
    std::string value;
    std::string unit_code;
};
Quantity quantity(Node line, std::string_view local_name);
Quantity quantity_of(Node element);  // on an element already found

}  // namespace ebelge::xml
