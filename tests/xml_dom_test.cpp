/*
 * Checks how Document::load turns XML text into nodes and what those nodes report. The usual path
 * is to load a literal text, stop the test if that fails, then walk from root() or document_node()
 * and compare kinds, names, values and byte spans with the source. Failed loads are judged by the
 * returned error, by error_position() and by root() being empty. The last two tests also hand load
 * a RootChildHandler, which decides during parsing which children of the root give up their
 * content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/xml_dom.hpp"

using ebelge::xml::Document;
using ebelge::xml::Node;
using ebelge::xml::NodeKind;

namespace {

// Follows next_sibling until it yields an empty Node, which tests as false. Text, comments and
// processing instructions are collected along with elements, so the sizes and indexes used in the
// tests count white-space text between tags too.
std::vector<Node> children(Node n) {
    std::vector<Node> out;
    for (Node c = n.first_child(); c; c = c.next_sibling()) out.push_back(c);
    return out;
}

// A span is a half-open range of byte offsets into doc.text(), so its length is end - begin and
// the result is the source as written, with references not decoded.
std::string span_text(const Document& doc, Node n) {
    const auto s = n.span();
    return std::string(doc.text().substr(s.begin, s.end - s.begin));
}

}  // namespace

// The same local prefix rules give three outcomes: <Child/> takes the default namespace,
// <x:Other/> the one bound to x, and <n xmlns=''/> cancels the default for itself and so reports
// an empty URI, not "urn:default".
TEST(XmlDom, ResolvesNamespacesWhateverThePrefix) {
    const std::string text =
        "<x:Invoice xmlns:x='urn:a' xmlns='urn:default'><Child/><x:Other/><n xmlns=''/></x:Invoice>";
    Document doc;
    ASSERT_TRUE(doc.load(text)) ;
    const Node root = doc.root();
    EXPECT_EQ(root.namespace_uri(), "urn:a");
    EXPECT_EQ(root.local_name(), "Invoice");
    const auto kids = children(root);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0].namespace_uri(), "urn:default");
    EXPECT_EQ(kids[0].local_name(), "Child");
    EXPECT_EQ(kids[1].namespace_uri(), "urn:a");
    EXPECT_EQ(kids[2].namespace_uri(), "");
    EXPECT_EQ(kids[2].local_name(), "n");
}

// One text node gathers character data, references and CDATA until markup that makes a node of its
// own. Here &amp; gives "&", the CDATA gives "<z>" untouched, &#x41; gives "A" and the CR LF gives
// one line feed; <b/> then ends the run, so "tail" is a separate node.
TEST(XmlDom, TextCdataAndReferencesFormOneRun) {
    const std::string text = "<a>x &amp; y<![CDATA[<z>]]>&#x41;\r\nend<b/>tail</a>";
    Document doc;
    ASSERT_TRUE(doc.load(text));
    const auto kids = children(doc.root());
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0].kind(), NodeKind::Text);
    EXPECT_EQ(kids[0].value(), "x & y<z>A\nend");
    EXPECT_EQ(kids[1].local_name(), "b");
    EXPECT_EQ(kids[2].value(), "tail");
}

// Text without references or carriage returns has nothing to translate, so its value equals the
// source, leading and trailing line feeds included.
TEST(XmlDom, PlainTextAndLineEndsKeptAsWritten) {
    const std::string text = "<a>\n  line one\n  line two\n</a>";
    Document doc;
    ASSERT_TRUE(doc.load(text));
    EXPECT_EQ(doc.root().first_child().value(), "\n  line one\n  line two\n");
}

// CR LF and a lone CR both count as one line end, while neighbouring ends are not merged. In
// "x\n\r\ny\n" the first LF stays and the CR LF after it becomes a second one, giving "x\n\ny\n";
// in "\r\rx\r\n" the two leading CRs give two line feeds.
TEST(XmlDom, LineEndsAloneOrInTextBecomeOneLineFeed) {
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"<a>\r</a>", "\n"},          {"<a>\n</a>", "\n"},           {"<a>\r\n</a>", "\n"},
        {"<a>x\ry</a>", "x\ny"},      {"<a>\r\rx\r\n</a>", "\n\nx\n"}, {"<a>x\n\r\ny\n</a>", "x\n\ny\n"},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        Document doc;
        ASSERT_TRUE(doc.load(text)) << c.text;
        EXPECT_EQ(doc.root().first_child().value(), c.value) << c.text;
    }
}

// An ElementName is looked up in a loaded document and then stands in for the pair of namespace
// and local name. The test runs the look-ups by handle beside those by text and expects equal
// nodes.
TEST(XmlDom, ElementNamesFindTheSameNodesAsTheirTexts) {
    const std::string text =
        "<r xmlns='urn:r' xmlns:o='urn:o'>\n<a>1</a><o:b/><b>2</b>text<a>3</a><b>4</b><c><a>5</a></c></r>";
    Document doc;
    ASSERT_TRUE(doc.load(text));
    const Node root = doc.root();
    // The last two are absent from the document: "none" is used nowhere, and "a" occurs only in
    // urn:r, not in urn:x. Such a look-up gives a name that tests as false.
    const ebelge::xml::ElementName names[] = {doc.element_name("urn:r", "b"), doc.element_name("urn:r", "a"),
                                              doc.element_name("urn:o", "b"), doc.element_name("urn:r", "none"),
                                              doc.element_name("urn:x", "a")};
    EXPECT_TRUE(names[0] && names[1] && names[2]);
    EXPECT_FALSE(names[3] || names[4]);
    // Results line up with the names by index, found[i] answering names[i], so both arrays and the
    // count passed must have the same length.
    Node found[5];
    root.first_children(names, found, 5);
    // <o:b/> stands before <b>2</b> and shares its local name, so a match on the local name alone
    // would put the wrong node in found[0].
    EXPECT_EQ(found[0], root.first_child_element("urn:r", "b"));
    EXPECT_EQ(found[1], root.first_child_element("urn:r", "a"));
    EXPECT_EQ(found[2], root.first_child_element("urn:o", "b"));
    EXPECT_EQ(found[0].first_child().value(), "2");
    EXPECT_EQ(found[1].first_child().value(), "1");
    EXPECT_TRUE(found[2].has_name(names[2]));
    // A name absent from the document leaves its slot an empty Node; it does not match an
    // arbitrary child.
    EXPECT_FALSE(found[3] || found[4]);
    // A name asked for twice is found twice.
    const ebelge::xml::ElementName twice[] = {names[1], names[0], names[1]};
    Node found_twice[3];
    root.first_children(twice, found_twice, 3);
    EXPECT_EQ(found_twice[0], found[1]);
    EXPECT_EQ(found_twice[1], found[0]);
    EXPECT_EQ(found_twice[2], found[1]);
    // Sibling steps by a looked-up name walk the same elements as by the name's texts.
    std::string values;
    // Starts at <a>1</a>, steps over <o:b/>, <b>, the text and finally reaches <a>3</a>; the step
    // must skip non-elements as well as other names.
    for (Node a = root.first_child_element(names[1]); a; a = a.next_sibling_element(names[1]))
        values += a.first_child().value();
    EXPECT_EQ(values, "13");  // the <a> inside <c> is no sibling
    EXPECT_EQ(root.first_child_element(names[1]).next_sibling_element(names[1]),
              root.first_child_element("urn:r", "a").next_sibling_element("urn:r", "a"));
    // The false name from above must find nothing here either, rather than act as a wildcard.
    EXPECT_FALSE(root.first_child_element(names[3]));
}

// The XML declaration looks like a processing instruction but makes no node, so the document node
// has three children: the comment, the root element and the instruction after it.
TEST(XmlDom, CommentsAndProcessingInstructionsAreNodes) {
    const std::string text = "<?xml version='1.0'?><!--before--><a><!--c-->text<?pi some data?></a><?after x?>";
    Document doc;
    ASSERT_TRUE(doc.load(text));
    const auto top = children(doc.document_node());
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].kind(), NodeKind::Comment);
    EXPECT_EQ(top[0].value(), "before");
    EXPECT_EQ(top[1], doc.root());
    EXPECT_EQ(top[2].kind(), NodeKind::ProcessingInstruction);
    const auto kids = children(doc.root());
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0].kind(), NodeKind::Comment);
    EXPECT_EQ(kids[0].value(), "c");
    EXPECT_EQ(kids[1].value(), "text");
    EXPECT_EQ(kids[2].kind(), NodeKind::ProcessingInstruction);
    EXPECT_EQ(kids[2].pi_target(), "pi");
    // The white space that separates target from data belongs to neither.
    EXPECT_EQ(kids[2].value(), "some data");
}

// attribute() matches only attributes without a namespace. p:currencyID='USD' comes first in the
// source, yet the answer is " EUR ", with its spaces kept.
TEST(XmlDom, AttributesByLocalNameOnlyWithoutNamespace) {
    const std::string text =
        "<a xmlns:p='urn:p' p:currencyID='USD' currencyID=' EUR ' other='&lt;x&#9;y'/>";
    Document doc;
    ASSERT_TRUE(doc.load(text));
    const Node a = doc.root();
    EXPECT_EQ(a.attribute("currencyID"), " EUR ");
    // A tab written as &#9; survives as a tab, whereas XML turns a literal tab in an attribute
    // value into a space.
    EXPECT_EQ(a.attribute("other"), "<x\ty");
    EXPECT_FALSE(a.attribute("missing"));
    std::vector<std::string> seen;
    // Lists attributes in source order, namespaced ones included; the xmlns:p declaration does not
    // appear among them.
    for (const auto at : a.attributes()) seen.push_back(std::string(at.namespace_uri) + "#" + std::string(at.local_name));
    EXPECT_EQ(seen, (std::vector<std::string>{"urn:p#currencyID", "#currencyID", "#other"}));
    // The only unitCode here has a namespace, so there is no unprefixed one to fall back from and
    // the look-up must come back empty.
    const std::string only_namespaced = "<a xmlns:p='urn:p' p:unitCode='KGM'/>";
    ASSERT_TRUE(doc.load(only_namespaced));
    EXPECT_FALSE(doc.root().attribute("unitCode"));
}

// An element's span runs from its "<" to just past its last ">", keeping quotes, references and
// odd spacing as in "<empty  />". The letter ü takes two bytes in UTF-8, so offsets counted in
// characters would drift from there on.
TEST(XmlDom, ElementSpansAreExactBytes) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r xmlns:xsl='urn:x'>\n  <xsl:stylesheet a=\"1\">\n"
        "    <b>ü&amp;</b><e/>\n  </xsl:stylesheet>\n  <empty  /></r>";
    Document doc;
    ASSERT_TRUE(doc.load(text));
    const auto kids = children(doc.root());
    ASSERT_EQ(kids.size(), 4u);  // text, stylesheet, text, empty
    EXPECT_EQ(span_text(doc, kids[1]),
              "<xsl:stylesheet a=\"1\">\n    <b>ü&amp;</b><e/>\n  </xsl:stylesheet>");
    // The children are white-space text, <b>, <e/> and white-space text, hence the indexes 1 and
    // 2.
    const auto inner = children(kids[1]);
    EXPECT_EQ(span_text(doc, inner[1]), "<b>ü&amp;</b>");
    EXPECT_EQ(span_text(doc, inner[2]), "<e/>");
    EXPECT_EQ(span_text(doc, kids[3]), "<empty  />");
    // Nothing follows </r>, so the root's span is the rest of the text after the XML declaration.
    EXPECT_EQ(span_text(doc, doc.root()), text.substr(text.find("<r ")));
}

// The bytes are UTF-8 although the declaration says otherwise. Honouring it would read each of
// these two-byte letters as two characters.
TEST(XmlDom, DeclaredEncodingIsIgnored) {
    const std::string text = "<?xml version='1.0' encoding='ISO-8859-9'?><a>Ğüş</a>";
    Document doc;
    ASSERT_TRUE(doc.load(text));
    EXPECT_EQ(doc.root().first_child().value(), "Ğüş");
}

TEST(XmlDom, ErrorsCarryMessageAndPosition) {
    const struct {
        const char* text;
        const char* message;
        std::uint64_t line;
    } cases[] = {
        {"", "no element found at line 1, column 1", 1},
        {"<a>\n<b></a>", "mismatched tag at line 2, column 6", 2},
        {"<a>\n\n  <", "unclosed token at line 3, column 3", 3},
        {"<a></a><b/>", "junk after document element at line 1, column 8", 1},
        {"<a>\x01</a>", "not well-formed (invalid token) at line 1, column 4", 1},
        {"<p:a/>", "unbound prefix at line 1, column 1", 1},
        {"<a>&undefined;</a>", "undefined entity at line 1, column 4", 1},
    };
    for (const auto& c : cases) {
        Document doc;
        const auto r = doc.load(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().code, ebelge::ErrorCode::XmlParseError) << c.text;
        EXPECT_EQ(r.error().message, c.message) << c.text;
        EXPECT_EQ(doc.error_position().line, c.line) << c.text;
        // A failed load leaves no partial tree behind.
        EXPECT_FALSE(doc.root());
    }
}

TEST(XmlDom, RefusesAnyDoctype) {
    const char* cases[] = {
        "<!DOCTYPE a><a/>",
        "<?xml version='1.0'?>\n<!DOCTYPE Invoice SYSTEM 'http://example.invalid/x.dtd'><Invoice/>",
        // billion laughs: refused before any entity is declared or expanded
        "<!DOCTYPE lolz [<!ENTITY lol 'lol'><!ENTITY lol2 '&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;'>"
        "<!ENTITY lol3 '&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;'>]><a>&lol3;</a>",
    };
    for (const char* text : cases) {
        Document doc;
        const auto r = doc.load(text);
        ASSERT_FALSE(r);
        // rfind with position 0 can match only at the start, so this is a prefix test; the line
        // and column after it differ from case to case.
        EXPECT_EQ(r.error().message.rfind("document type declaration (DOCTYPE) is not allowed at line ", 0), 0u)
            << r.error().message;
    }
    // Reported where the declaration starts, whatever comes before it.
    Document doc;
    const std::string text = "<?xml version='1.0'?>\r\n<!--ü-->\r<!--x--> <!DOCTYPE a [<!ENTITY e 'x'>]><a/>";
    const auto r = doc.load(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "document type declaration (DOCTYPE) is not allowed at line 3, column 10");
    EXPECT_EQ(doc.error_position().offset, text.find("<!DOCTYPE"));
}

// At a million levels, a parser, tree walk or clean-up that called itself once per level would run
// out of stack. The document is also destroyed at the end of each pass, so that step is covered as
// well.
TEST(XmlDom, DeepNestingWithoutRecursion) {
    for (const std::size_t depth : {std::size_t{100000}, std::size_t{1000000}}) {
        std::string text;
        // Seven bytes per level, "<e>" and "</e>", plus one "x"; eight per level is enough to
        // avoid growing the string.
        text.reserve(depth * 8);
        for (std::size_t i = 0; i < depth; ++i) text += "<e>";
        text += "x";
        for (std::size_t i = 0; i < depth; ++i) text += "</e>";
        Document doc;
        ASSERT_TRUE(doc.load(text)) << depth;
        Node n = doc.root();
        std::size_t seen = 0;
        // Ends at the innermost element, whose first child is the text. The count covers steps
        // below the root, so the root itself adds the 1.
        while (n.first_child().is_element()) {
            n = n.first_child();
            ++seen;
        }
        EXPECT_EQ(seen + 1, depth);
        EXPECT_EQ(n.first_child().value(), "x");
        // The innermost element is "<e>x</e>", which is 3 + 1 + 4 = 8 bytes.
        EXPECT_EQ(n.span().end - n.span().begin, 8u);
    }
}

TEST(XmlDom, LongTokensAcrossChunks) {
    // Tokens much larger than the parser's feeding chunk: one attribute, one text run.
    const std::size_t big = std::size_t{5} << 20;
    std::string text = "<a v='" + std::string(big, 'v') + "'>" + std::string(big, 't') + "&amp;</a>";
    Document doc;
    ASSERT_TRUE(doc.load(text));
    EXPECT_EQ(doc.root().attribute("v")->size(), big);
    const auto value = doc.root().first_child().value();
    // The &amp; after the t's adds one character to the same run, so nothing was split off or lost
    // where the long text ended.
    EXPECT_EQ(value.size(), big + 1);
    EXPECT_EQ(value.back(), '&');
    EXPECT_EQ(doc.root().span().end, text.size());
}

// Each load starts from nothing: the text "1" of the first document must not turn up under <b/>,
// and a failed load also drops the tree loaded before it.
TEST(XmlDom, ReloadReplacesContent) {
    Document doc;
    const std::string first = "<a>1</a>";
    const std::string second = "<b/>";
    ASSERT_TRUE(doc.load(first));
    ASSERT_TRUE(doc.load(second));
    EXPECT_EQ(doc.root().local_name(), "b");
    EXPECT_FALSE(doc.root().first_child());
    EXPECT_FALSE(doc.load("<broken"));
    EXPECT_FALSE(doc.root());
}

// A handler takes root children as they end: a taken one keeps its name, attributes and span but
// loses its content; the others stay whole; names met later are found by look-ups made earlier.
TEST(XmlDom, RootChildrenTakenWhileLoading) {
    struct Taker : ebelge::xml::RootChildHandler {
        std::vector<std::string> seen;
        // Called as a child element of the root ends, when its content can still be read.
        // Returning true gives that content up, so anything needed from it has to be copied out
        // first, as seen does with strings.
        bool take(Node element) override {
            const Document& doc = *element.document();
            // Asked of every child: absent until the second <b> brings the name in.
            const auto late = doc.element_name("urn:r", "late");
            seen.push_back(std::string(element.local_name()) + (late ? "+late" : ""));
            if (element.local_name() != "b") return false;
            const Node c = element.first_child_element(doc.element_name("urn:r", "c"));
            seen.back() += ":" + (c ? std::string(c.first_child().value()) : std::string("-"));
            return true;
        }
    } taker;
    const std::string text = "<r xmlns='urn:r'><a>1</a><b k='v'><c>2</c></b>t<b><late/><c>3</c></b><a><c>4</c></a></r>";
    Document doc;
    ASSERT_TRUE(doc.load(text, &taker));
    // The first <a> and <b> precede <late/>, so they get no "+late"; the second <b> holds it, and
    // the last <a> still sees the name. The text "t" is not an element and does not reach the
    // handler.
    EXPECT_EQ(taker.seen, (std::vector<std::string>{"a", "b:2", "b+late:3", "a+late"}));
    const auto kids = children(doc.root());
    ASSERT_EQ(kids.size(), 5u);
    EXPECT_EQ(kids[1].local_name(), "b");
    EXPECT_FALSE(kids[1].first_child());  // taken: empty
    EXPECT_EQ(kids[1].attribute("k"), "v");
    // The span still covers the source bytes of the removed content, so the original text of a
    // taken child stays available.
    EXPECT_EQ(span_text(doc, kids[1]), "<b k='v'><c>2</c></b>");
    EXPECT_EQ(kids[2].value(), "t");
    EXPECT_EQ(kids[4].first_child().first_child().value(), "4");  // not taken: whole
}

TEST(XmlDom, EachElementInASubtreeInDocumentOrder) {
    // Empty elements, text, comments and entity-expanded text between them; the subtree's end
    // is where the next element begins, at any depth; the root's last child runs to the end.
    const std::string text =
        "<r><a><b/><c>x&amp;y<!--n--><d><e/></d></c>t<f/></a><g><h/></g><a><i/></a></r>";
    struct TakeG : ebelge::xml::RootChildHandler {
        bool take(Node element) override { return element.local_name() == "g"; }
    } take_g;
    // Runs the same checks without a handler and with one that empties <g>, since removed nodes
    // must not upset where a subtree ends. The casts give both list entries one type.
    for (ebelge::xml::RootChildHandler* handler : {static_cast<ebelge::xml::RootChildHandler*>(nullptr),
                                                   static_cast<ebelge::xml::RootChildHandler*>(&take_g)}) {
        Document doc;
        ASSERT_TRUE(doc.load(text, handler));
        // The visit starts with the node itself, so its own name leads the string.
        const auto names_below = [](Node n) {
            std::string out;
            n.each_element_in_subtree([&](Node e) { out += e.local_name(); });
            return out;
        };
        const auto kids = children(doc.root());
        ASSERT_EQ(kids.size(), 3u);
        EXPECT_EQ(names_below(kids[0]), "abcdef");
        EXPECT_EQ(names_below(kids[1]), handler ? "g" : "gh");  // taken: its content is gone
        EXPECT_EQ(names_below(kids[2]), "ai");
        // This starts at <c>, the sibling after <b/>, and must stop before <f/>, which follows <c>
        // at the same depth with text between them.
        EXPECT_EQ(names_below(kids[0].first_child().next_sibling()), "cde");
        EXPECT_EQ(names_below(doc.root()), handler ? "rabcdefgai" : "rabcdefghai");
    }
}
