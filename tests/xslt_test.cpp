// Embedded stylesheet extraction: the decoder's rules, both search paths, the command's replies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include <rapidjson/document.h>

#include "commands/commands.hpp"
#include "lib/dispatch/document_replies.hpp"
#include "io/file_reader.hpp"
#include "parser/base64.hpp"
#include "parser/stylesheet_decoder.hpp"
#include "support/documents.hpp"
#include "support/run_process.hpp"

namespace fs = std::filesystem;
using ebelge::base64::encode;
using ebelge::stylesheet::decode_stylesheet;
using ebelge::stylesheet::looks_like_base64;

namespace {

// Kept to ASCII, because utf16_of_ascii turns it into the UTF-16 cases one byte at a time.
const std::string kStylesheet =
    R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)"
    R"(<xsl:template match="/"><p>Merhaba</p></xsl:template></xsl:stylesheet>)";
const std::string kTurkishStylesheet =  // "Şığ İçöü" in the stylesheet body
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\">"
    "\xC5\x9E\xC4\xB1\xC4\x9F \xC4\xB0\xC3\xA7\xC3\xB6\xC3\xBC</xsl:template></xsl:stylesheet>";
// The same letters as above in windows-1254, one byte each: Ş is DE here and C5 9E in UTF-8.
// Decoding this must give kTurkishStylesheet.
const std::string kTurkishStylesheet1254 =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\">"
    "\xDE\xFD\xF0 \xDD\xE7\xF6\xFC</xsl:template></xsl:stylesheet>";

// UTF-16 bytes of an ASCII text, in either byte order.
std::string utf16_of_ascii(std::string_view text, bool big_endian) {
    std::string bytes;
    for (char c : text) {
        // The braces build a string from the two characters listed, zero byte included. "<" (3C)
        // becomes 00 3C in big-endian order and 3C 00 in little-endian. This holds only for ASCII,
        // where the high byte is zero.
        bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return bytes;
}

// Base64 split into indented lines of `width` characters, as documents often carry it.
std::string wrapped(const std::string& base64, std::size_t width, const std::string& indent = "\n        ") {
    std::string text;
    // The indent goes before each line, so the result starts with a line break as well as ending
    // with one. substr shortens the last line by itself; width must be above zero or the loop
    // would not advance.
    for (std::size_t i = 0; i < base64.size(); i += width) text += indent + base64.substr(i, width);
    return text + "\n      ";
}

// The Base64 of a stylesheet whose length needs two "=" of padding, with that padding removed.
std::string unpadded_base64(std::string text) {
    while (text.size() % 3 != 1) text += ' ';
    // One byte left over after the groups of three is what produces "==", so spaces are added
    // until the length leaves a remainder of 1. Four bytes, for example, encode to 8 characters,
    // and cutting the padding leaves 6, no longer a multiple of four.
    std::string base64 = encode(text);
    EXPECT_TRUE(base64.ends_with("=="));
    base64.resize(base64.size() - 2);
    return base64;
}

}  // namespace

// Runs decode_stylesheet over a table in which nullopt means the candidate is refused. White space
// inside the Base64 is ignored, but padding must be present, and the decoded text must contain the
// marker in the exact spelling of the xsl prefix.
TEST(StylesheetDecoder, DecodesByTheMarkerEncodingAndMarkRules) {
    const std::string utf8_mark = "\xEF\xBB\xBF";
    // Bound to the same namespace as xsl, yet refused below: the marker is matched as text, so the
    // prefix decides and not the URI it stands for.
    const std::string xs_prefixed =
        R"(<xs:stylesheet version="1.0" xmlns:xs="http://www.w3.org/1999/XSL/Transform"/>)";
    // A byte order mark fixes the encoding: after a UTF-8 mark the bad byte FF becomes U+FFFD,
    // while without a mark bytes that are not valid UTF-8 are read as windows-1254. UTF-16 without
    // a mark has a zero byte after each ASCII letter, so no run of bytes spells the marker.
    const struct {
        const char* what;
        std::string candidate;
        std::optional<std::string> stylesheet;
    } cases[] = {
        {"plain UTF-8", encode(kStylesheet), kStylesheet},
        {"xsl:transform marker", encode("<xsl:transform/>"), "<xsl:transform/>"},
        {"wrapped and indented", wrapped(encode(kStylesheet), 76), kStylesheet},
        {"tabs, CRLF and no-break spaces inside", "\t" + wrapped(encode(kStylesheet), 10, "\r\n\xC2\xA0 ") + "\t",
         kStylesheet},
        {"padding removed", unpadded_base64(kStylesheet), std::nullopt},
        {"UTF-8 mark dropped", encode(utf8_mark + kStylesheet), kStylesheet},
        {"UTF-16LE with mark", encode("\xFF\xFE" + utf16_of_ascii(kStylesheet, false)), kStylesheet},
        {"UTF-16BE with mark", encode("\xFE\xFF" + utf16_of_ascii(kStylesheet, true)), kStylesheet},
        {"windows-1254 without mark", encode(kTurkishStylesheet1254), kTurkishStylesheet},
        {"UTF-16 without mark is read as windows-1254", encode(utf16_of_ascii(kStylesheet, false)), std::nullopt},
        {"UTF-8 mark before bad UTF-8 keeps U+FFFD", encode(utf8_mark + "<xsl:stylesheet>\xFF"),
         "<xsl:stylesheet>\xEF\xBF\xBD"},
        {"other prefix", encode(xs_prefixed), std::nullopt},
        {"marker is case-sensitive", encode("<XSL:STYLESHEET/>"), std::nullopt},
        {"no marker", encode("<html><body>fatura</body></html>"), std::nullopt},
        {"unused bits set", "PHhzbDpzdHlsZXNoZWV0Lz5=", std::nullopt},
        {"URL-safe alphabet", "PHhzbDpzdHlsZXNoZWV0Lz4-", std::nullopt},
        {"not Base64 at all", "<xsl:stylesheet/>", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_stylesheet(c.candidate), c.stylesheet) << c.what;
    }
}

// The length limit is 20 bytes and applies before white space is dropped: four groups of 4 with
// single spaces make 16 + 3 = 19 and fail, one more space makes 20 and passes. The characters are
// then checked against the standard alphabet, so "-", "_", "." and letters such as ç fail. Passing
// is no promise that the text decodes, as the row of "=" shows.
TEST(StylesheetDecoder, LooksLikeBase64CountsBytesBeforeRemovingWhiteSpace) {
    const struct { const char* text; bool passes; } cases[] = {
        {"QUJDQUJDQUJDQUJDQUJD", true},    // 20 characters
        {"QUJDQUJDQUJDQUJDQUJ", false},    // 19
        {"QUJD QUJD QUJD QUJD", false},    // 19 bytes with its spaces
        {"QUJD  QUJD QUJD QUJD", true},    // 20 bytes with its spaces
        {"QUJD\nQUJD\tQUJD\r\nQUJD==", true},
        {"QUJD\xE2\x80\x83QUJDQUJDQUJDQUJD", true},  // U+2003 EM SPACE is white space
        {"====================", true},    // the decoder refuses it later
        {"QUJDQUJDQUJDQUJDQUJ-", false},
        {"QUJDQUJDQUJDQUJDQUJ_", false},
        {"QUJDQUJDQUJDQUJDQUJ\xC3\xA7", false},
        {"QUJDQUJD.QUJDQUJDQUJD", false},
    };
    for (const auto& c : cases) EXPECT_EQ(looks_like_base64(c.text), c.passes) << c.text;
}

namespace {

// The leading space lets this follow an element name or another attribute directly. Binding xsl
// here, on the root, lets the embedded elements use the prefix without a declaration of their own.
constexpr const char* kDeclarations =
    R"( xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2")"
    R"( xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2")"
    R"( xmlns:ext="urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2")"
    R"( xmlns:ds="http://www.w3.org/2000/09/xmldsig#")"
    R"( xmlns:xsl="http://www.w3.org/1999/XSL/Transform")";

// The body goes in unescaped, so it must be well-formed markup that uses the prefixes declared
// above. The declared encoding is the first "UTF-8" in the text, which
// RawXmlIsTheReaderTextByteForByte relies on when it swaps it.
std::string invoice(const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"") +
           kDeclarations + ">\n" + body + "\n</Invoice>\n";
}

// Only the document type and the embedded content vary; both go in as raw markup, so a caller can
// pass surrounding spaces or line breaks.
std::string reference(const std::string& type, const std::string& content) {
    return "<cac:AdditionalDocumentReference><cbc:ID>GIB</cbc:ID><cbc:IssueDate>2025-01-01</cbc:IssueDate>"
           "<cbc:DocumentType>" + type + "</cbc:DocumentType><cac:Attachment>"
           "<cbc:EmbeddedDocumentBinaryObject characterSetCode=\"UTF-8\" encodingCode=\"Base64\" filename=\"a.xslt\""
           " mimeCode=\"application/xml\">" + content +
           "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>";
}

// Each entry gets an extension of its own. That matters for the signature cases: markup joined in
// one entry shares an extension, while separate entries are judged apart.
std::string extensions(std::initializer_list<std::string> contents) {
    std::string text = "<ext:UBLExtensions>";
    for (const std::string& content : contents) {
        text += "<ext:UBLExtension><ext:ExtensionContent>" + content + "</ext:ExtensionContent></ext:UBLExtension>";
    }
    return text + "</ext:UBLExtensions>";
}

// Placed in front of a stylesheet within one extension, this makes the search pass over that whole
// extension.
const std::string kSignature = "<ds:Signature Id=\"s\"><ds:SignedInfo/></ds:Signature>";
// A stylesheet element as it stands in a document, spacing, comment, references and CDATA included.
const std::string kInlineStylesheet =
    "<xsl:stylesheet  version = '1.0'>\n  <!-- resmi gorunum -->\n  <xsl:template match=\"/\">a &amp; b"
    "<![CDATA[<x>]]>\xC3\xA7</xsl:template>\n</xsl:stylesheet >";

// Gives each test a directory of its own, made before the body and removed after it. The process
// id in the name keeps test processes running at the same time out of each other's files.
class ExtractXslt : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("ebelge-xslt-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    // Runs also when a failed ASSERT ends the test body early, so no files stay behind.
    void TearDown() override { fs::remove_all(dir_); }

    // The unnamed stream is closed at the end of its statement, so the file is complete before its
    // path is returned. Binary mode keeps the bytes as given, and an existing file is overwritten,
    // which lets extract() reuse "d.xml" for case after case.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The command's reply on a document with these bytes.
    ebelge::dispatch::JsonReply extract(const std::string& bytes) const { return ebelge::dispatch::extract_xslt(write("d.xml", bytes)); }

    fs::path dir_;
};

// The returned Document owns the memory of its values, so a caller keeps it in a local variable
// for as long as it reads strings from it.
rapidjson::Document parse_json(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    return document;
}

// xslt_content of a success reply, nullopt for null; fails the test on anything else.
std::optional<std::string> stylesheet_of(const ebelge::dispatch::JsonReply& reply, const std::string& raw_xml) {
    // These are EXPECT checks because ASSERT returns without a value and so cannot be used in a
    // function that returns one. That is why the object check is repeated below as an if, before
    // members are read.
    EXPECT_TRUE(reply.ok) << reply.json;
    const rapidjson::Document value = parse_json(reply.json);
    // Null is a successful reply: the document was read but holds no stylesheet.
    if (value.IsNull()) return std::nullopt;
    EXPECT_TRUE(value.IsObject()) << reply.json;
    if (!value.IsObject()) return std::nullopt;
    // The order of members is part of the reply, with raw_xml first.
    EXPECT_STREQ(value.MemberBegin()->name.GetString(), "raw_xml");
    // Built with the explicit length, so a zero byte in the text would not cut the comparison
    // short.
    EXPECT_EQ(std::string(value["raw_xml"].GetString(), value["raw_xml"].GetStringLength()), raw_xml);
    return std::string(value["xslt_content"].GetString(), value["xslt_content"].GetStringLength());
}

}  // namespace

// Qualifying references are tried in order until one decodes, and only then are the extensions
// searched. A reference qualifies when its type, ignoring case and outer spaces, is exactly XSLT.
// Within an extension, either a stylesheet element or Base64 text can supply the answer.
TEST_F(ExtractXslt, SearchesReferencesThenExtensions) {
    const std::string good = encode(kStylesheet);
    const std::string other = encode(kTurkishStylesheet);
    const std::string xs_prefixed =
        encode(R"(<xs:stylesheet version="1.0" xmlns:xs="http://www.w3.org/1999/XSL/Transform"/>)");
    // Where the reference wins, the extension stands earlier in the body, so the search order is
    // shown not to be document order. The 16 bytes of "<xsl:transform/>" make 24 Base64
    // characters; cutting them to 19 leaves one fewer than looks_like_base64 asks for.
    const struct {
        const char* what;
        std::string body;
        std::optional<std::string> stylesheet;
    } cases[] = {
        {"type in lower case", reference("xslt", good), kStylesheet},
        {"type with spaces around it", reference(" XSLT ", good), kStylesheet},
        {"type in mixed case", reference("Xslt", good), kStylesheet},
        {"type XSL does not qualify", reference("XSL", good), std::nullopt},
        {"type with a suffix does not qualify", reference("XSLT2", good), std::nullopt},
        {"no type", "<cac:AdditionalDocumentReference><cac:Attachment><cbc:EmbeddedDocumentBinaryObject>" + good +
                        "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>",
         std::nullopt},
        {"damaged first, good second", reference("XSLT", "!!" + good) + reference("XSLT", other), kTurkishStylesheet},
        {"empty first, good second", reference("XSLT", "  ") + reference("XSLT", good), kStylesheet},
        {"short content still decoded on the reference path", reference("XSLT", encode("<xsl:transform/>")),
         "<xsl:transform/>"},
        {"wrapped Base64", reference("XSLT", wrapped(good, 64)), kStylesheet},
        {"wrapped Base64 without padding", reference("XSLT", wrapped(unpadded_base64(kStylesheet), 64)),
         std::nullopt},
        {"reference wins over extension", extensions({encode(kTurkishStylesheet)}) + reference("XSLT", good),
         kStylesheet},
        {"xs prefix goes on to the extensions", reference("XSLT", xs_prefixed) + extensions({kInlineStylesheet}),
         kInlineStylesheet},
        {"stylesheet element returned as its exact source text", extensions({kInlineStylesheet}), kInlineStylesheet},
        {"empty-element transform", extensions({"<a><xsl:transform version=\"1.0\"/></a>"}),
         "<xsl:transform version=\"1.0\"/>"},
        {"depth-first: nested before following sibling",
         extensions({"<a><b><xsl:transform id=\"deep\"/></b></a><xsl:stylesheet id=\"later\"/>"}),
         "<xsl:transform id=\"deep\"/>"},
        {"signature extension skipped", extensions({kSignature + kInlineStylesheet}), std::nullopt},
        {"signature extension skipped, next one searched",
         extensions({kSignature + kInlineStylesheet, "<w>" + other + "</w>"}), kTurkishStylesheet},
        {"Base64 text directly in the content", extensions({"\n  " + wrapped(good, 40) + "  "}), kStylesheet},
        {"Base64 text split by a comment is joined", extensions({good.substr(0, 24) + "<!--x-->" + good.substr(24)}),
         kStylesheet},
        {"Base64 in a child element", extensions({"<Text>note</Text><Data>" + good + "</Data>"}), kStylesheet},
        {"content shorter than 20 bytes", extensions({encode("<xsl:transform/>").substr(0, 19)}), std::nullopt},
        {"content that is not Base64-like", extensions({"<Data>bu bir not, bir stil dosyasi degil</Data>"}),
         std::nullopt},
        {"neither references nor extensions", "<cbc:ID>ABC2025000000001</cbc:ID>", std::nullopt},
        {"extension without content", "<ext:UBLExtensions><ext:UBLExtension/></ext:UBLExtensions>", std::nullopt},
    };
    for (const auto& c : cases) {
        // The whole document is also the raw_xml expected back, since these inputs are already
        // UTF-8.
        const std::string document = invoice(c.body);
        EXPECT_EQ(stylesheet_of(extract(document), document), c.stylesheet) << c.what;
    }
}

// The xsl prefix is declared only on the root. The result is the element's source text, so that
// declaration is not copied into it.
TEST_F(ExtractXslt, InheritedPrefixDeclarationIsNotAdded) {
    const std::string document = invoice(extensions({"<xsl:stylesheet version=\"1.0\"/>"}));
    const auto stylesheet = stylesheet_of(extract(document), document);
    // Stops the test here on nullopt, since the next line dereferences the value.
    ASSERT_TRUE(stylesheet.has_value());
    EXPECT_EQ(*stylesheet, "<xsl:stylesheet version=\"1.0\"/>");
}

// The root has an unknown name and no namespace, and the document has no XML declaration; the
// reference below it must still be found.
TEST_F(ExtractXslt, AnyRootElementIsSearched) {
    const std::string document = "<Belge" + std::string(kDeclarations) + ">" + reference("XSLT", encode(kStylesheet)) +
                                 "</Belge>";
    EXPECT_EQ(stylesheet_of(extract(document), document), kStylesheet);
}

TEST_F(ExtractXslt, RawXmlIsTheReaderTextByteForByte) {
    // A windows-1254 document: raw_xml is the reader's UTF-8 text, declaration included, not the file's bytes.
    const std::string body = reference("XSLT", encode(kStylesheet)) + "<cbc:Note>\xDE\xFD\xF0</cbc:Note>";
    std::string bytes = invoice(body);
    // find returns the first "UTF-8", the one in the XML declaration. The characterSetCode
    // attribute further on has the same text and stays as it is. The 5 is the length of the part
    // replaced.
    bytes.replace(bytes.find("UTF-8"), 5, "windows-1254");
    const std::string path = write("turkish.xml", bytes);
    const auto text = ebelge::read_xml_file(path);
    ASSERT_TRUE(text.ok()) << text.error().text();
    // The Note's bytes DE FD F0 must now be the six UTF-8 bytes of "Şığ". Without this check, a
    // reader that converted nothing would still agree with the reply below.
    EXPECT_NE(text.value().find("\xC5\x9E\xC4\xB1\xC4\x9F"), std::string::npos);
    EXPECT_EQ(stylesheet_of(ebelge::dispatch::extract_xslt(path), text.value()), kStylesheet);
}

// A failure reply is a JSON string with ok false. Errors from reading the file start with a code
// in brackets, while those from the XML parser are the bare message.
TEST_F(ExtractXslt, FailuresCarryTheReaderTextOrTheParserMessage) {
    EXPECT_EQ(extract("").json, "\"[EMPTY_FILE] File is empty\"");

    // Nothing in this test creates missing.xml, so the read itself fails.
    const ebelge::dispatch::JsonReply missing = ebelge::dispatch::extract_xslt((dir_ / "missing.xml").string());
    EXPECT_FALSE(missing.ok);
    // Only the start is compared, as the rest of the text may vary by system. The leading quote is
    // there because the reply is JSON.
    EXPECT_EQ(missing.json.rfind("\"[IO_ERROR] ", 0), 0u) << missing.json;

    // A mismatched tag, text with no markup, and a document type in front of an invoice. The last
    // one has a good stylesheet in its reference, which must not rescue the failed parse.
    for (const std::string& bytes : {std::string("<Invoice><cbc:ID>1</Invoice>"), std::string("not xml"),
                                     "<!DOCTYPE Invoice>" + invoice(reference("XSLT", encode(kStylesheet)))}) {
        const ebelge::dispatch::JsonReply reply = extract(bytes);
        EXPECT_FALSE(reply.ok) << bytes;
        // Parsed back from JSON, so that the first character tested below is the message's own and
        // not the opening quote.
        const rapidjson::Document text = parse_json(reply.json);
        ASSERT_TRUE(text.IsString()) << reply.json;
        const std::string message = text.GetString();
        EXPECT_FALSE(message.empty());
        EXPECT_NE(message.front(), '[') << "the parser's message comes without a code: " << message;
    }
}

// Goes through the whole fixtures directory. Files count as carrying a stylesheet unless named as
// exceptions, so a new fixture without one must be added to those names, and a new one with a
// stylesheet raises the expected count.
TEST(ExtractXsltCorpus, EveryFixtureWithAStylesheetYieldsIt) {
    std::size_t found = 0;
    for (const fs::path& path : ebelge::testing::xml_files(EBELGE_FIXTURES_DIR)) {
        const auto text = ebelge::read_xml_file(path.string());
        ASSERT_TRUE(text.ok()) << path;
        const auto stylesheet = stylesheet_of(ebelge::dispatch::extract_xslt(path.string()), text.value());
        const std::string name = path.filename().string();
        if (name == "sample-invoice.xml" || name == "invoice-withholding.xml") {
            EXPECT_FALSE(stylesheet.has_value()) << name << " carries no stylesheet";
            continue;
        }
        ASSERT_TRUE(stylesheet.has_value()) << name;
        EXPECT_NE(stylesheet->find("Ödenecek Tutar:"), std::string::npos) << name << ": Turkish letters come through";
        ++found;
    }
    // Without a count, an empty or wrong directory would pass, because the loop would have nothing
    // to check.
    EXPECT_EQ(found, 3u);
}

// Here the file name tells what to expect: names containing "xslt" or "receiptadvice" must yield a
// stylesheet, the others must reply null. A document added to the corpus has to be named to match.
TEST(ExtractXsltCorpus, EveryDocumentWithAStylesheetYieldsIt) {
    // Stands before the first use of corpus_dir(), which depends on the corpus being present.
    EBELGE_NEEDS_CORPUS();
    std::size_t found = 0;
    for (const fs::path& path : ebelge::testing::xml_files(ebelge::testing::corpus_dir())) {
        const std::string name = path.filename().string();
        const auto text = ebelge::read_xml_file(path.string());
        ASSERT_TRUE(text.ok()) << name;
        const auto stylesheet = stylesheet_of(ebelge::dispatch::extract_xslt(path.string()), text.value());
        // The receipt advice carries one too, though its type is not supported elsewhere.
        if (name.find("xslt") != std::string::npos || name.find("receiptadvice") != std::string::npos) {
            ASSERT_TRUE(stylesheet.has_value()) << name;
            // The marker may stand anywhere in the text, as a stylesheet can begin with an XML
            // declaration or a comment.
            EXPECT_NE(stylesheet->find("xsl:stylesheet"), std::string::npos) << name;
            ++found;
        } else {
            EXPECT_FALSE(stylesheet.has_value()) << name << " carries no stylesheet";
        }
    }
    EXPECT_EQ(found, 17u) << "the corpus holds 17 documents with a stylesheet";
}

// Follows the result to its use: the extracted stylesheet and the reader's text are written to
// files and xsltproc renders one with the other. This shows that the stylesheet is complete enough
// for a real processor, which finding a marker in it does not.
TEST_F(ExtractXslt, EmbeddedStylesheetTransformsWithXsltproc) {
    const std::string document = ebelge::testing::fixture("invoice-signed.xml");
    const auto text = ebelge::read_xml_file(document);
    ASSERT_TRUE(text.ok());
    const auto stylesheet = stylesheet_of(ebelge::dispatch::extract_xslt(document), text.value());
    ASSERT_TRUE(stylesheet.has_value());

    const std::string stylesheet_path = write("official.xslt", *stylesheet);
    // Writes the reader's text, already compared with raw_xml in stylesheet_of, so the transform
    // runs on what the command returned rather than on the fixture file.
    const std::string document_path = write("raw.xml", text.value());
    // Needs xsltproc at this fixed path; without it the exit code check below fails.
    const auto result = ebelge::testing::run_process({"/usr/bin/xsltproc", stylesheet_path, document_path});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("<html"), std::string::npos) << result.out.substr(0, 500);
    EXPECT_NE(result.out.find("TST2025000000003"), std::string::npos) << "the page shows the invoice number";
    // These letters come out right only if the encoding held through reading, writing and
    // transforming, which the ASCII checks above would not reveal.
    EXPECT_NE(result.out.find("Şişli Ağaç İğne Işık"), std::string::npos) << result.out.substr(0, 500);
}
