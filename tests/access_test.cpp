/*
 * Checks the helpers that read values out of a parsed XML document: text of children and of paths,
 * attributes, and the amount and quantity pairs with their defaults. Most tests wrap a fragment in
 * a root element through Parsed, call one helper on that root and compare the answer with a
 * literal. The rules build on each other: the text rule comes first, and the later tests show how
 * paths, required and optional text, amounts and quantities treat a value that is missing, empty
 * or blank. Tables print the failing row's input, since one loop serves many rows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "parser/access.hpp"

using namespace ebelge::xml;

namespace {

// Wraps `body` in a root element that binds cbc/cac and parses it.
struct Parsed {
    // Kept beside the document, so the source text lives as long as the nodes read from it.
    std::string text;
    Document doc;
    explicit Parsed(const std::string& body)
        : text("<r xmlns:cbc='" + std::string(ns::cbc) + "' xmlns:cac='" + std::string(ns::cac) + "'>" + body +
               "</r>") {
        // A constructor cannot use the ASSERT macros, so a fragment that fails to parse is
        // reported here and the test still runs on.
        const auto result = doc.load(text);
        EXPECT_TRUE(result) << (result ? "" : result.error().message);
    }
    Node root() const { return doc.root(); }
};

// The brackets keep an empty value, "[]", apart from no value at all, "none", and make leftover
// spaces visible in a failure.
std::string show(const std::optional<std::string_view>& v) { return v ? "[" + std::string(*v) + "]" : "none"; }

}  // namespace

// Elements are matched by namespace URI and not by prefix, so one changed character in these
// constants would make lookups miss real documents.
TEST(Access, NamespaceUrisAreExact) {
    EXPECT_EQ(ns::cbc, "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");
    EXPECT_EQ(ns::cac, "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
    EXPECT_EQ(ns::ext, "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2");
    EXPECT_EQ(ns::ds, "http://www.w3.org/2000/09/xmldsig#");
    EXPECT_EQ(ns::xades, "http://uri.etsi.org/01903/v1.3.2#");
    EXPECT_EQ(ns::xsl, "http://www.w3.org/1999/XSL/Transform");
}

// Only the run of text that opens the first matching element counts. In the row with &#32; the
// reference, the entity and the CDATA section join to " A&B C ", which is trimmed to "A&B C"; the
// inner space stays.
TEST(Access, ChildTextRule) {
    const struct {
        const char* body;
        const char* expected;
    } cases[] = {
        {"<cbc:ID>A-1</cbc:ID>", "[A-1]"},
        {"<cbc:ID>\n  A-1 \t\r\n</cbc:ID>", "[A-1]"},
        {"<cbc:ID/>", "none"},                               // no content: no value
        {"<cbc:ID></cbc:ID>", "none"},
        {"<cbc:ID>   </cbc:ID>", "[]"},                      // whitespace only: empty string
        {"<cbc:ID><!--c-->A-1</cbc:ID>", "none"},            // first child is a comment
        {"<cbc:ID><?pi x?>A-1</cbc:ID>", "none"},            // first child is a PI
        {"<cbc:ID><b/>A-1</cbc:ID>", "none"},                // first child is an element
        {"<cbc:ID>A<!--c-->B</cbc:ID>", "[A]"},              // text after a comment is not part of it
        {"<cbc:ID>&#32;A&amp;B<![CDATA[ C ]]></cbc:ID>", "[A&B C]"},  // one run, then trimmed
        {"<cbc:ID>first</cbc:ID><cbc:ID>second</cbc:ID>", "[first]"},  // first match wins
        {"<cac:ID>other namespace</cac:ID>", "none"},
        {"<ID>no namespace</ID>", "none"},
        {"<cbc:id>case</cbc:id>", "none"},
        {"<cac:X><cbc:ID>grandchild</cbc:ID></cac:X>", "none"},  // direct children only
        {"<cac:X/><cbc:ID>after</cbc:ID>", "[after]"},
        {"<x:ID xmlns:x='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2'>any prefix</x:ID>",
         "[any prefix]"},
        {"<ID xmlns='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2'>default</ID>", "[default]"},
    };
    for (const auto& c : cases) {
        Parsed p(c.body);
        EXPECT_EQ(show(child_text(p.root(), ns::cbc, "ID")), c.expected) << c.body;
    }
}

// Trimming has to go by whole code points: "à" is C3 A0, and a trimmer looking at single bytes
// could cut its last byte as part of a no-break space. The literals are split after some escapes
// because a hex escape takes in every hex digit that follows, so "\x85a" would be one escape.
TEST(Access, TrimsUnicodeWhiteSpaceOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"\xC2\x85" "a" "\xC2\xA0", "a"},                                // U+0085, U+00A0
        {"\xE1\x9A\x80" "a" "\xE3\x80\x80", "a"},                        // U+1680, U+3000
        {"\xE2\x80\x80\xE2\x80\x8A" "a b" "\xE2\x80\xA8\xE2\x80\xA9", "a b"},  // U+2000, U+200A, U+2028, U+2029
        {"\xE2\x80\xAF" "a" "\xE2\x81\x9F", "a"},                        // U+202F, U+205F
        {"\xE2\x80\x8B" "a" "\xE2\x80\x8B", "\xE2\x80\x8B" "a" "\xE2\x80\x8B"},  // U+200B is not White_Space
        {"\xEF\xBB\xBF" "a", "\xEF\xBB\xBF" "a"},                        // U+FEFF neither
        {"\xE2\x81\xA0" "a", "\xE2\x81\xA0" "a"},                        // U+2060 neither
        {"\x1C" "a\x1F", "\x1C" "a\x1F"},                                // C0 separators are not White_Space
        {"a" "\xC3\xA0", "a" "\xC3\xA0"},                                // à ends in A0 but is a letter
        {"\xC2\xA0", ""},
        {"  Çağ Şirketi  ", "Çağ Şirketi"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(Access, PathText) {
    Parsed p(
        "<cac:OrderReference><cbc:ID> O-1 </cbc:ID></cac:OrderReference>"
        "<cac:OrderReference><cbc:ID>O-2</cbc:ID></cac:OrderReference>"
        "<cac:Empty/>");
    const Node r = p.root();
    // Two elements match the first step; the answer comes from the first, so O-2 is never seen.
    EXPECT_EQ(show(path_text(r, {{ns::cac, "OrderReference"}, {ns::cbc, "ID"}})), "[O-1]");
    EXPECT_EQ(show(path_text(r, {{ns::cac, "Empty"}, {ns::cbc, "ID"}})), "none");
    EXPECT_EQ(show(path_text(r, {{ns::cac, "Missing"}, {ns::cbc, "ID"}})), "none");
    EXPECT_EQ(optional_path_text(r, {{ns::cac, "OrderReference"}, {ns::cbc, "ID"}}), "O-1");
}

// Required text turns every kind of absence into "", so its caller cannot tell B, C and D apart.
// Optional text keeps the difference: blank B is "", while empty C and missing D are nullopt.
TEST(Access, RequiredAndOptionalText) {
    Parsed p("<cbc:A>x</cbc:A><cbc:B> </cbc:B><cbc:C/>");
    const Node r = p.root();
    EXPECT_EQ(required_text(r, ns::cbc, "A"), "x");
    EXPECT_EQ(required_text(r, ns::cbc, "B"), "");
    EXPECT_EQ(required_text(r, ns::cbc, "C"), "");
    EXPECT_EQ(required_text(r, ns::cbc, "D"), "");
    EXPECT_EQ(optional_text(r, ns::cbc, "A"), "x");
    EXPECT_EQ(optional_text(r, ns::cbc, "B"), "");
    EXPECT_EQ(optional_text(r, ns::cbc, "C"), std::nullopt);
    EXPECT_EQ(optional_text(r, ns::cbc, "D"), std::nullopt);
}

TEST(Access, AllChildrenInDocumentOrder) {
    Parsed p("<cbc:Note>1</cbc:Note><cac:Note>x</cac:Note><!--c--><cbc:Note>2</cbc:Note>text<cbc:Note>3</cbc:Note>");
    std::string seen;
    // The dereference needs a value, which holds because each cbc:Note here has text. The
    // cac:Note, the comment and the loose text between them are skipped.
    for (const Node n : children(p.root(), ns::cbc, "Note")) seen += std::string(*element_text(n));
    EXPECT_EQ(seen, "123");
    int none = 0;
    for (const Node n : children(p.root(), ns::cbc, "Missing")) none += n ? 1 : 0;
    EXPECT_EQ(none, 0);
}

// Unlike element text, an attribute keeps its outer spaces. q:other is in a namespace, so asking
// for plain "other" does not find it.
TEST(Access, AttributesAreUntrimmedAndUnnamespaced) {
    Parsed p("<cbc:ID schemeID=' VKN ' xmlns:q='urn:q' q:other='1'>1</cbc:ID>");
    const Node id = first_child(p.root(), ns::cbc, "ID");
    EXPECT_EQ(attribute(id, "schemeID"), " VKN ");
    EXPECT_EQ(attribute(id, "other"), std::nullopt);
}

// Value and currency fall back separately: an empty element with currencyID='EUR' gives "0" and
// "EUR". A blank element gives "" and not "0", because blank text is still a value. The value
// stays text, so "1,5" keeps its comma.
TEST(Access, AmountRule) {
    const struct {
        const char* body;
        const char* value;
        const char* currency;
    } cases[] = {
        {"<cbc:PayableAmount currencyID='TRY'>100.00</cbc:PayableAmount>", "100.00", "TRY"},
        {"<cbc:PayableAmount>100.00</cbc:PayableAmount>", "100.00", "TRY"},
        {"", "0", "TRY"},
        {"<cbc:PayableAmount currencyID='EUR'/>", "0", "EUR"},
        {"<cbc:PayableAmount currencyID='EUR'><!--c-->5</cbc:PayableAmount>", "0", "EUR"},
        {"<cbc:PayableAmount currencyID=' usd '> 1,5 </cbc:PayableAmount>", "1,5", " usd "},
        {"<cbc:PayableAmount>  </cbc:PayableAmount>", "", "TRY"},
        {"<cac:PayableAmount currencyID='EUR'>7</cac:PayableAmount>", "0", "TRY"},
    };
    for (const auto& c : cases) {
        Parsed p(c.body);
        const auto a = amount(p.root(), "PayableAmount");
        EXPECT_EQ(a.value, c.value) << c.body;
        EXPECT_EQ(a.currency, c.currency) << c.body;
    }
}

// Follows the amount rule with C62 as the default unit: an empty element with unitCode='NIU' gives
// "0" but keeps NIU.
TEST(Access, QuantityRule) {
    const struct {
        const char* body;
        const char* value;
        const char* unit;
    } cases[] = {
        {"<cbc:InvoicedQuantity unitCode='KGM'> 12 </cbc:InvoicedQuantity>", "12", "KGM"},
        {"<cbc:InvoicedQuantity>5</cbc:InvoicedQuantity>", "5", "C62"},
        {"<cbc:InvoicedQuantity unitCode='NIU'/>", "0", "NIU"},
        {"", "0", "C62"},
    };
    for (const auto& c : cases) {
        Parsed p(c.body);
        const auto q = quantity(p.root(), "InvoicedQuantity");
        EXPECT_EQ(q.value, c.value) << c.body;
        EXPECT_EQ(q.unit_code, c.unit) << c.body;
    }
}
