/*
 * Searches a loaded document for an embedded stylesheet and returns the first one it can obtain,
 * as text. Two searches run in a fixed order: document references, whose attachment text must
 * decode, then extension contents, which may hold the stylesheet as real XML elements or as
 * encoded text. A candidate that fails is passed over for the next, so an empty result means that
 * none worked. No state is kept between calls.
 */
#include "parser/xslt_extractor.hpp"

#include <string_view>
#include <vector>

#include "parser/access.hpp"
#include "parser/stylesheet_decoder.hpp"

namespace ebelge {

namespace {

using xml::children;
using xml::first_child;
namespace ns = xml::ns;

// An element without text gives an empty view, so callers need only test for empty.
std::string_view trimmed_text(xml::Node element) {
    return xml::trim_white_space(xml::element_text(element).value_or(std::string_view()));
}

// The four characters "XSLT" in any ASCII letter case.
bool is_xslt_type(std::string_view type) {
    constexpr std::string_view kXslt = "XSLT";
    if (type.size() != kXslt.size()) return false;
    for (std::size_t i = 0; i < type.size(); ++i) {
        char c = type[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != kXslt[i]) return false;
    }
    return true;
}

// Tests the resolved namespace URI, so the prefix written in the document does not matter.
bool is_stylesheet_element(xml::Node element) {
    return element.namespace_uri() == ns::xsl &&
           (element.local_name() == "stylesheet" || element.local_name() == "transform");
}

// Path A: cac:AdditionalDocumentReference children of the root whose cbc:DocumentType is "XSLT";
// any non-empty attachment text goes to the decoder.
std::optional<std::string> from_document_references(xml::Node root) {
    for (xml::Node reference : children(root, ns::cac, "AdditionalDocumentReference")) {
        if (!is_xslt_type(trimmed_text(first_child(reference, ns::cbc, "DocumentType")))) continue;
        const xml::Node attachment = first_child(reference, ns::cac, "Attachment");
        const xml::Node object = first_child(attachment, ns::cbc, "EmbeddedDocumentBinaryObject");
        if (!object) continue;
        const std::string_view content = trimmed_text(object);
        if (content.empty()) continue;
        // An attachment that does not decode does not end the search: a later reference may still
        // succeed.
        if (auto stylesheet = stylesheet::decode_stylesheet(content)) return stylesheet;
    }
    return std::nullopt;
}

// The first xsl:stylesheet or xsl:transform among the element descendants of `content`, depth-first
// in document order (`content` itself is not tested). Walks with its own stack: no recursion.
xml::Node find_stylesheet_element(xml::Node content) {
    std::vector<xml::Node> pending{content.first_child()};
    while (!pending.empty()) {
        const xml::Node node = pending.back();
        pending.pop_back();
        if (!node) continue;
        // The sibling is pushed before the child, so the child is popped first and document order
        // holds: for a containing b, followed by c, the visits are a, b, c. Null handles are
        // pushed freely and dropped when popped.
        pending.push_back(node.next_sibling());
        if (!node.is_element()) continue;
        if (is_stylesheet_element(node)) return node;
        pending.push_back(node.first_child());
    }
    return {};
}

std::optional<std::string> decode_if_plausible(std::string_view text) {
    const std::string_view trimmed = xml::trim_white_space(text);
    if (trimmed.empty() || !stylesheet::looks_like_base64(trimmed)) return std::nullopt;
    return stylesheet::decode_stylesheet(trimmed);
}

// Path B, one ext:ExtensionContent that holds no ds:Signature.
std::optional<std::string> from_extension_content(xml::Node content, std::string_view source) {
    if (const xml::Node element = find_stylesheet_element(content)) {
        const xml::Span span = element.span();
        // Spans are byte offsets into the text the document was parsed from, so source must be
        // that text. A span from 120 to 500 copies 380 bytes, tags included.
        return std::string(source.substr(span.begin, span.end - span.begin));
    }

    // A comment, processing instruction or element splits character data into several runs.
    // Joining them restores the payload: AAAA, a comment, then BBBB is tested as AAAABBBB.
    std::string joined;
    for (xml::Node node = content.first_child(); node; node = node.next_sibling()) {
        if (node.is_text()) joined.append(node.value());
    }
    if (auto stylesheet = decode_if_plausible(joined)) return stylesheet;

    for (xml::Node node = content.first_child(); node; node = node.next_sibling()) {
        if (!node.is_element()) continue;
        if (auto stylesheet = decode_if_plausible(xml::element_text(node).value_or(std::string_view()))) {
            return stylesheet;
        }
    }
    return std::nullopt;
}

// Path B: the children ext:UBLExtension of the root's ext:UBLExtensions, skipping signatures.
std::optional<std::string> from_extensions(xml::Node root, std::string_view source) {
    for (xml::Node extension : children(first_child(root, ns::ext, "UBLExtensions"), ns::ext, "UBLExtension")) {
        const xml::Node content = first_child(extension, ns::ext, "ExtensionContent");
        // Only a ds:Signature that is a direct child rules the extension out.
        if (!content || first_child(content, ns::ds, "Signature")) continue;
        if (auto stylesheet = from_extension_content(content, source)) return stylesheet;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> find_embedded_stylesheet(const xml::Document& document) {
    const xml::Node root = document.root();
    if (!root) return std::nullopt;
    if (auto stylesheet = from_document_references(root)) return stylesheet;
    return from_extensions(root, document.text());
}

}  // namespace ebelge
