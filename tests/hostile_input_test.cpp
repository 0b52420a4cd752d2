// Hostile documents through the three commands that read them: each gives a clear error or a
// sound result. (Hostile archives and non-regular files are in zip_test.cpp and file_reader_test.cpp.)
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/commands.hpp"
#include "lib/dispatch/document_replies.hpp"
#include "parser/access.hpp"
#include "parser/base64.hpp"

namespace fs = std::filesystem;
using namespace ebelge;
using dispatch::JsonReply;
namespace ns = ebelge::xml::ns;

namespace {

const std::string kOpenInvoice = "<Invoice xmlns='" + std::string(ns::invoice) + "' xmlns:cbc='" +
                                 std::string(ns::cbc) + "' xmlns:cac='" + std::string(ns::cac) + "' xmlns:ext='" +
                                 std::string(ns::ext) + "'>";

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

struct Replies {
    JsonReply parsed, validated, extracted;
};

class HostileInput : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "ebelge-hostile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // All three commands on one file holding `bytes`.
    Replies run_all(const std::string& bytes) {
        const std::string path = (dir_ / "doc.xml").string();
        std::ofstream(path, std::ios::binary) << bytes;
        return {dispatch::parse_ebelge(path), dispatch::validate_xml(path), dispatch::extract_xslt(path)};
    }
    fs::path dir_;
};

rapidjson::Document json(const JsonReply& reply) {
    rapidjson::Document d;
    d.Parse<rapidjson::kParseValidateEncodingFlag>(reply.json.c_str(), reply.json.size());
    EXPECT_FALSE(d.HasParseError()) << reply.json.substr(0, 200);
    return d;
}

// Every command refuses the text with the same parser message.
void expect_refused(const Replies& r, const std::string& message) {
    EXPECT_FALSE(r.parsed.ok);
    EXPECT_EQ(json(r.parsed).GetString(), "[XML_PARSE_ERROR] " + message);
    const auto validated = json(r.validated);
    EXPECT_FALSE(validated["is_valid"].GetBool());
    EXPECT_EQ(validated["error"].GetString(), "Invalid XML: " + message);
    EXPECT_FALSE(r.extracted.ok);
    EXPECT_EQ(json(r.extracted).GetString(), message);
}

TEST_F(HostileInput, BillionLaughsIsRefusedBeforeAnyExpansion) {
    // Ten levels of ten: 10^9 "lol"s if expanded.
    std::string entities = "<!ENTITY lol0 'lol'>";
    for (int level = 1; level < 10; ++level) {
        entities += "<!ENTITY lol" + std::to_string(level) + " '" +
                    repeated("&lol" + std::to_string(level - 1) + ";", 10) + "'>";
    }
    const Replies r = run_all("<?xml version='1.0'?>\n<!DOCTYPE Invoice [" + entities + "]>\n" + kOpenInvoice +
                              "<cbc:ID>&lol9;</cbc:ID></Invoice>");
    expect_refused(r, "document type declaration (DOCTYPE) is not allowed at line 2, column 1");
}

TEST_F(HostileInput, MillionDeepNestingIsReadWithoutRecursion) {
    constexpr std::size_t depth = 1000000;
    const std::string stylesheet =
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'/>";
    // The nesting sits where the stylesheet search has to walk through all of it.
    const std::string text = kOpenInvoice + "<cbc:ID>A1</cbc:ID><ext:UBLExtensions><ext:UBLExtension>"
                             "<ext:ExtensionContent>" + repeated("<d>", depth) + stylesheet +
                             repeated("</d>", depth) + "</ext:ExtensionContent></ext:UBLExtension>"
                             "</ext:UBLExtensions></Invoice>";
    const Replies r = run_all(text);
    ASSERT_TRUE(r.parsed.ok);
    EXPECT_STREQ(json(r.parsed)["id"].GetString(), "A1");
    EXPECT_TRUE(json(r.validated)["is_valid"].GetBool());
    ASSERT_TRUE(r.extracted.ok);
    EXPECT_EQ(json(r.extracted)["xslt_content"].GetString(), stylesheet);

    // The same nesting never closed: a parser error at the end, not a crash.
    const Replies unclosed = run_all(kOpenInvoice + repeated("<d>", depth));
    expect_refused(unclosed, "no element found at line 1, column " +
                                 std::to_string(kOpenInvoice.size() + 3 * depth + 1));
}

TEST_F(HostileInput, NulBytesAreRefusedWherever) {
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {kOpenInvoice + std::string("<cbc:ID>a\0b</cbc:ID></Invoice>", 25), "not well-formed (invalid token)"},
        {kOpenInvoice + "<cbc:ID>a&#0;b</cbc:ID></Invoice>", "reference to invalid character number"},
        {kOpenInvoice + std::string("<cbc:ID a='\0'/></Invoice>", 21), "not well-formed (invalid token)"},
        {std::string("\0", 1) + kOpenInvoice + "</Invoice>", "not well-formed (invalid token)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const Replies r = run_all(c.text);
        const std::string message = json(r.extracted).GetString();
        ASSERT_EQ(message.rfind(c.message + " at line 1, column ", 0), 0u) << message;
        expect_refused(r, message);
    }
}

TEST_F(HostileInput, InvalidUtf8IsReadAsTheTurkishCodePage) {
    // Not UTF-8 as a whole (a lone FF, a cut sequence, an encoded surrogate), so windows-1254:
    // every byte becomes one character and the model's strings are valid UTF-8.
    const Replies r = run_all(kOpenInvoice + "<cbc:ID>\xFE\xF0\xFD\xDD \xFF \xC3( \xED\xA0\x80</cbc:ID></Invoice>");
    ASSERT_TRUE(r.parsed.ok);
    EXPECT_STREQ(json(r.parsed)["id"].GetString(),
                 "\xC5\x9F\xC4\x9F\xC4\xB1\xC4\xB0 \xC3\xBF \xC3\x83( \xC3\xAD\xC2\xA0\xE2\x82\xAC");
    EXPECT_TRUE(json(r.validated)["is_valid"].GetBool());
    EXPECT_EQ(r.extracted.json, "null");
}

TEST_F(HostileInput, HugeAttributeValueReachesTheModelWhole) {
    // Far larger than the parser's feeding chunk; the full-size case (500 MB) is measured by hand.
    const std::string currency(std::size_t{24} << 20, 'C');
    const std::string text = kOpenInvoice + "<cac:LegalMonetaryTotal><cbc:PayableAmount currencyID='" + currency +
                             "'>1.00</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>";
    const Replies r = run_all(text);
    ASSERT_TRUE(r.parsed.ok);
    const auto parsed = json(r.parsed);
    const auto& payable = parsed["monetary_total"]["payable_amount"];
    EXPECT_EQ(payable["currency"].GetStringLength(), currency.size());
    EXPECT_STREQ(payable["value"].GetString(), "1.00");
    EXPECT_TRUE(json(r.validated)["is_valid"].GetBool());
    EXPECT_TRUE(r.extracted.ok);
}

}  // namespace
