/*
 * Pins the exact JSON replies of the commands that read XML files, and holds the root scanner to
 * the verdicts of the full DOM. validate_xml reports a bad file inside a successful reply, while
 * parse_ebelge fails with a JSON string, and the two must agree on a document's kind. Inputs are
 * written as raw bytes, because decoding is part of what is tested. The last test requires the
 * in-memory variants to answer as the file-based ones do.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.hpp"
#include "lib/dispatch/document_replies.hpp"
#include "parser/root_scan.hpp"
#include "parser/xml_dom.hpp"
#include "support/documents.hpp"

namespace fs = std::filesystem;
using ebelge::dispatch::parse_ebelge;
using ebelge::dispatch::validate_xml;

namespace {

// A scratch folder of this test process, removed at the end.
class CommandFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes out of each other's folder. Tests within
        // one process use the same path in turn, each starting after the previous TearDown has
        // removed it.
        dir_ = fs::temp_directory_path() / ("ebelge-commands-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        // Binary mode keeps the bytes as given. The stream is a temporary that closes at the end
        // of this statement, so the file is complete before a command opens it. Writing the same
        // name again replaces the content.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path dir_;
};

const std::string invoice_ns = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
const std::string despatch_ns = "urn:oasis:names:specification:ubl:schema:xsd:DespatchAdvice-2";

// Works for ASCII only: each character becomes its own byte followed by a zero high byte, so the
// opening bracket turns into 3C 00. The leading FF FE marks little-endian order.
std::string utf16le_with_mark(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

}  // namespace

TEST(RootScan, SameVerdictAndMessagesAsTheDom) {
    // Two well-formed texts, one with a prefixed root, then the ways to fail: a mismatched tag, a
    // second root, empty text, a DOCTYPE first and after a prolog, an undefined entity, and a byte
    // that is not UTF-8.
    const char* cases[] = {
        "<a/>",
        "<p:Invoice xmlns:p='urn:x'><b/></p:Invoice>",
        "<a><b></a>",
        "<a/><b/>",
        "",
        "<!DOCTYPE a><a/>",
        "<?xml version='1.0'?>\n<!-- x -->\n<!DOCTYPE a SYSTEM 'a.dtd'>\n<a/>",
        "<a>&bogus;</a>",
        "<a>\xFF</a>",
    };
    for (const char* text : cases) {
        ebelge::xml::Document doc;
        const auto dom = doc.load(text);
        const auto scan = ebelge::xml::scan_root(text);
        // Fatal on a difference, because the lines below read either the error or the root from
        // both sides, and those exist only if the two agree.
        ASSERT_EQ(scan.result.ok(), dom.ok()) << text;
        if (!dom.ok()) {
            EXPECT_EQ(scan.result.error().message, dom.error().message) << text;
            // Line and offset are compared besides the message, so the scanner can stand in for
            // the DOM when an error has to be located.
            EXPECT_EQ(scan.error_position.line, doc.error_position().line) << text;
            EXPECT_EQ(scan.error_position.offset, doc.error_position().offset) << text;
        } else {
            // On success the scanner must give the same namespace and local name as the DOM root,
            // since the document's kind is decided from that pair.
            EXPECT_EQ(scan.namespace_uri, doc.root().namespace_uri());
            EXPECT_EQ(scan.local_name, doc.root().local_name());
        }
    }
}

TEST(RootScan, MalformedAfterTheRootStartIsStillInvalid) {
    // 3 << 20 is 3,145,728 spaces, which put the fault far behind the root's start tag. A scanner
    // that stopped once it knew the root's name would call this text valid.
    const std::string text = "<Invoice>" + std::string(3 << 20, ' ') + "<a></b></Invoice>";
    const auto scan = ebelge::xml::scan_root(text);
    ASSERT_FALSE(scan.result);
    EXPECT_EQ(scan.result.error().message.rfind("mismatched tag at line 1, column ", 0), 0u) << scan.result.error().message;
}

TEST_F(CommandFiles, Outcomes) {
    const struct {
        std::string name;
        std::string bytes;
        // Replies are compared as whole text, so the order of the keys and the explicit nulls are
        // part of what callers can rely on.
        std::string reply;
    } cases[] = {
        {"invoice.xml", "<Invoice xmlns='" + invoice_ns + "'/>",
         R"({"is_valid":true,"document_type":"Invoice","error":null})"},
        {"despatch.xml", "<d:DespatchAdvice xmlns:d='" + despatch_ns + "'/>",
         R"({"is_valid":true,"document_type":"DespatchAdvice","error":null})"},
        {"bare-invoice.xml", "<Invoice/>", R"({"is_valid":true,"document_type":"Invoice","error":null})"},
        // a root namespace names the kind before any local name does
        {"invoice-in-despatch-ns.xml", "<Invoice xmlns='" + despatch_ns + "'/>",
         R"({"is_valid":true,"document_type":"DespatchAdvice","error":null})"},
        {"despatch-in-invoice-ns.xml", "<DespatchAdvice xmlns='" + invoice_ns + "'/>",
         R"({"is_valid":true,"document_type":"Invoice","error":null})"},
        {"creditnote.xml", "<CreditNote xmlns='urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2'/>",
         R"({"is_valid":true,"document_type":"CreditNote","error":null})"},
        {"receiptadvice.xml", "<r:ReceiptAdvice xmlns:r='urn:oasis:names:specification:ubl:schema:xsd:ReceiptAdvice-2'/>",
         R"({"is_valid":true,"document_type":"ReceiptAdvice","error":null})"},
        {"appresponse.xml", "<ApplicationResponse xmlns='urn:oasis:names:specification:ubl:schema:xsd:ApplicationResponse-2'/>",
         R"({"is_valid":true,"document_type":"ApplicationResponse","error":null})"},
        {"order.xml", "<Order xmlns='urn:oasis:names:specification:ubl:schema:xsd:Order-2'/>",
         R"({"is_valid":false,"document_type":null,"error":"Unrecognized document type: )"
         R"(namespace='urn:oasis:names:specification:ubl:schema:xsd:Order-2', element='Order'"})"},
        {"html.xml", "<html><body/></html>",
         R"({"is_valid":false,"document_type":null,"error":"Unrecognized document type: namespace='', element='html'"})"},
        {"doctype.xml", "<!DOCTYPE Invoice>\n<Invoice/>",
         R"({"is_valid":false,"document_type":null,"error":"Invalid XML: document type declaration (DOCTYPE) is not allowed at line 1, column 1"})"},
        {"broken-late.xml", "<Invoice>\n<a>\n</Invoice>",
         R"({"is_valid":false,"document_type":null,"error":"Invalid XML: mismatched tag at line 3, column 3"})"},
        {"truncated.xml", "<Invoice><cbc:ID",
         R"({"is_valid":false,"document_type":null,"error":"Invalid XML: unclosed token at line 1, column 10"})"},
        {"empty.xml", "",
         R"({"is_valid":false,"document_type":null,"error":"Failed to read file: [EMPTY_FILE] File is empty"})"},
        // decoded by the file reader, then validated like any other text
        {"utf16.xml", utf16le_with_mark("<Invoice/>"),
         R"({"is_valid":true,"document_type":"Invoice","error":null})"},
        {"cp1254.xml", "<?xml version='1.0' encoding='windows-1254'?><Invoice><Note>\xDE\xFE\xD0</Note></Invoice>",
         R"({"is_valid":true,"document_type":"Invoice","error":null})"},
    };
    // Positions count from 1. In truncated.xml the root tag fills columns 1 to 9, so the unclosed
    // token begins at column 10; in broken-late.xml the name in the closing tag follows two
    // characters, hence column 3. The bytes DE, FE and D0 in cp1254.xml are not valid UTF-8, so
    // that row passes only if the declared encoding is applied.
    for (const auto& c : cases) {
        const auto reply = validate_xml(write(c.name, c.bytes));
        // The command itself succeeds for invalid documents as well; the verdict is in is_valid.
        EXPECT_TRUE(reply.ok) << c.name;
        EXPECT_EQ(reply.json, c.reply) << c.name;
    }
}

TEST_F(CommandFiles, MissingFileIsAResultNotAFailure) {
    const auto reply = validate_xml((dir_ / "missing.xml").string());
    EXPECT_TRUE(reply.ok);
    // Only the start and the end of the reply are compared, because the text between them comes
    // from the operating system. Code 2 is the system's "no such file" error.
    EXPECT_EQ(reply.json.rfind(R"({"is_valid":false,"document_type":null,"error":"Failed to read file: [IO_ERROR] )", 0),
              0u)
        << reply.json;
    EXPECT_NE(reply.json.find(" (os error 2)\"}"), std::string::npos) << reply.json;
}

TEST_F(CommandFiles, ParseFailuresAreErrorTexts) {
    const struct {
        std::string name;
        std::string bytes;
        std::string reply;
    } cases[] = {
        {"empty.xml", "", R"("[EMPTY_FILE] File is empty")"},
        {"doctype.xml", "<?xml version='1.0'?>\n<!DOCTYPE Invoice><Invoice xmlns='" + invoice_ns + "'/>",
         R"("[XML_PARSE_ERROR] document type declaration (DOCTYPE) is not allowed at line 2, column 1")"},
        {"binary.xml", std::string("\x00\x01\x02\x89PNG", 7), R"("[XML_PARSE_ERROR] not well-formed (invalid token) at line 1, column 1")"},
        {"voucher.xml", "<v:Makbuz xmlns:v='http://integrator.example/makbuz'/>",
         R"("[UNSUPPORTED] Unsupported document type: namespace='http://integrator.example/makbuz', element='Makbuz'")"},
        {"html.xml", "<html/>", R"("[UNSUPPORTED] Unsupported document type: namespace='', element='html'")"},
    };
    for (const auto& c : cases) {
        const auto reply = parse_ebelge(write(c.name, c.bytes));
        EXPECT_FALSE(reply.ok) << c.name;
        EXPECT_EQ(reply.json, c.reply) << c.name;
    }
    const auto missing = parse_ebelge((dir_ / "missing.xml").string());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.json.rfind("\"[IO_ERROR] ", 0), 0u) << missing.json;
    // The closing quote directly after the code shows that the reply is a bare string; the
    // validate_xml reply has a brace there as well.
    EXPECT_NE(missing.json.find(" (os error 2)\""), std::string::npos) << missing.json;
}

// validate_xml lets through exactly what parse_ebelge reads, as the same kind.
TEST_F(CommandFiles, ValidateAndParseAgreeOnTheKind) {
    const std::string ubl = "urn:oasis:names:specification:ubl:schema:xsd:";
    // Roots whose namespace and local name point to different kinds, roots with a foreign
    // namespace or none, and unknown names. The test doesn't list which are accepted; it only
    // requires both commands to decide alike.
    const std::vector<std::string> roots = {
        "<Invoice xmlns='" + despatch_ns + "'/>",
        "<DespatchAdvice xmlns='" + invoice_ns + "'/>",
        "<Invoice xmlns='" + ubl + "CreditNote-2'/>",
        "<CreditNote xmlns='" + ubl + "ApplicationResponse-2'/>",
        "<ReceiptAdvice xmlns='urn:other'/>",
        "<Invoice xmlns='urn:other'/>",
        "<ApplicationResponse/>",
        "<Order xmlns='" + ubl + "Order-2'/>",
        "<Fatura/>",
    };
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const std::string path = write("root-" + std::to_string(i) + ".xml", roots[i]);
        const std::string validated = validate_xml(path).json;
        const auto parsed = parse_ebelge(path);
        if (parsed.ok) {
            // Cuts the reply at its first comma and drops the opening brace. For an invoice this
            // leaves the pair "document_type":"Invoice", which must appear word for word in the
            // validation reply. It relies on document_type being the first key of the model.
            const std::string kind = parsed.json.substr(0, parsed.json.find(','));  // {"document_type":"…"
            EXPECT_NE(validated.find(kind.substr(1)), std::string::npos) << roots[i] << " " << validated;
        } else {
            // What parse_ebelge refuses, validate_xml must call invalid; the error texts of the
            // two differ and are not compared.
            EXPECT_EQ(validated.rfind(R"({"is_valid":false,)", 0), 0u) << roots[i] << " " << validated;
        }
    }
}

TEST_F(CommandFiles, ParseSucceedsWithTheModel) {
    // The ID element inherits the invoice namespace instead of the basic components one, so it
    // isn't taken as the document's number: the model is still returned, with an empty id.
    const auto reply = parse_ebelge(write("ok.xml", "<Invoice xmlns='" + invoice_ns + "'><ID>x</ID></Invoice>"));
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.json.rfind(R"({"document_type":"Invoice","id":"",)", 0), 0u) << reply.json;
}

// A UTF-16 document without a byte-order mark is read by its "<?" (XML's autodetection): valid,
// and its text comes back whole, never partly as single bytes.
TEST_F(CommandFiles, Utf16WithoutAMarkIsReadAsUtf16) {
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><Invoice xmlns=\"" u"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" u"\" "
                                u"xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
                                u"<cbc:ID>ABC2025000000001</cbc:ID><cbc:Note>şğıİ 😀</cbc:Note></Invoice>";
    for (const bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
        std::string bytes;
        // Goes by 16-bit units, not characters. The emoji is a surrogate pair, D83D DE00, so it
        // becomes two units and four bytes, which a decoder has to join again.
        for (const char16_t u : text) {
            const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
            // The opening bracket, 003C, is written as 00 3C in big-endian order and as 3C 00 in
            // little-endian order. No byte-order mark is added, so the zero's place in the first
            // bytes is what tells the two apart.
            bytes += big_endian ? high : low;
            bytes += big_endian ? low : high;
        }
        const std::string path = write(big_endian ? "be.xml" : "le.xml", bytes);
        EXPECT_EQ(validate_xml(path).json, R"({"is_valid":true,"document_type":"Invoice","error":null})");
        const auto parsed = parse_ebelge(path);
        ASSERT_TRUE(parsed.ok) << parsed.json;
        // Includes letters outside Latin-1 and the emoji, so a decoder that dropped high bytes or
        // split the pair would be noticed.
        EXPECT_NE(parsed.json.find(R"("notes":["şğıİ 😀"])"), std::string::npos) << parsed.json;
        EXPECT_NE(parsed.json.find(R"("id":"ABC2025000000001")"), std::string::npos) << parsed.json;
    }
}

// The commands over bytes in memory answer exactly as over the same bytes in a file.
TEST_F(CommandFiles, InMemoryCommandsAnswerAsTheFileOnes) {
    // Inputs that fail or need decoding. The UTF-16 row gives its length because the text holds
    // zero bytes. The last two rows break after the first line, one of them behind a UTF-8 mark,
    // so the reported positions are compared along with the messages.
    std::vector<std::pair<std::string, std::string>> documents = {
        {"empty.xml", ""},
        {"broken.xml", "<Invoice><a></Invoice>"},
        {"legacy.xml", "<?xml version='1.0' encoding='windows-1254'?><Invoice><Note>\xDE\xFE\xD0</Note></Invoice>"},
        {"utf16.xml", std::string("<\0?\0x\0m\0l\0?\0>\0<\0a\0/\0>\0", 20)},
        {"marked.xml", "\xEF\xBB\xBF<Invoice xmlns='" + invoice_ns + "'>\n<ID>x</ID><a></Invoice>"},
        {"plain.xml", "<Invoice xmlns='" + invoice_ns + "'>\n<ID>\xC5\x9F</ID>\n<a></Invoice>"},
    };
    // The fixtures add real documents, so successful replies are compared too and not only errors.
    for (const fs::path& fixture : ebelge::testing::xml_files(EBELGE_FIXTURES_DIR)) {
        std::ifstream in(fixture, std::ios::binary);
        documents.emplace_back(fixture.filename().string(), std::string(std::istreambuf_iterator<char>(in), {}));
    }
    using namespace ebelge::dispatch;
    for (const auto& [name, bytes] : documents) {
        SCOPED_TRACE(name);
        const std::string path = write(name, bytes);
        // Both the flag and the full JSON must match, so an error has to read the same whether the
        // bytes came from memory or from disk.
        const auto same = [](const ebelge::dispatch::JsonReply& a, const ebelge::dispatch::JsonReply& b) { return a.ok == b.ok && a.json == b.json; };
        EXPECT_TRUE(same(parse_ebelge_bytes(bytes), parse_ebelge(path)));
        EXPECT_TRUE(same(validate_xml_bytes(bytes), validate_xml(path)));
        // Documents without a stylesheet are kept in the loop, as the reply for that case must be
        // the same on both routes as well.
        EXPECT_TRUE(same(extract_xslt_bytes(bytes), extract_xslt(path)));
    }
}
