// The window's replies written in ASCII: the same JSON value, whatever the text holds.
#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>

#include "lib/shell/ascii_json.hpp"
#include "lib/shell/protocol.hpp"

namespace {

using ebelge::shell::ascii_json;

// The cast matters where char is signed: byte C3 would be -61 there, below 0x80, and would pass as
// ASCII.
bool all_ascii(const std::string& s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

TEST(AsciiJson, KeepsTheValueOfEveryText) {
    for (const std::string& json : {
             std::string(R"({"ok":true,"value":{"item_name":"Ürün 100000 çeşit ğüşıöç","party":"İZMİR Şube"}})"),
             std::string(R"(["Straße","€ 1.234,50","日本","😀x","a\"b\\c\u00e7","",null,12.5])"),
             std::string("{\"k\":\"ı\",\"ç\":[\"ğ\"]}"),
         }) {
        SCOPED_TRACE(json);
        const std::string ascii = ascii_json(json);
        EXPECT_TRUE(all_ascii(ascii));
        rapidjson::Document original;
        rapidjson::Document escaped;
        original.Parse(json.data(), json.size());
        escaped.Parse(ascii.data(), ascii.size());
        // Both texts must parse before the values are compared, since a failed parse leaves
        // nothing meaningful to compare.
        ASSERT_FALSE(original.HasParseError());
        ASSERT_FALSE(escaped.HasParseError());
        EXPECT_TRUE(original == escaped);
    }
}

TEST(AsciiJson, WritesEachCharacterAsItsEscape) {
    // ASCII passes through unchanged, so existing backslash escapes are not escaped a second time.
    EXPECT_EQ(ascii_json(R"({"a":"plain ASCII \"as is\""})"), R"({"a":"plain ASCII \"as is\""})");
    EXPECT_EQ(ascii_json("\"ğü\""), R"("\u011f\u00fc")");
    // U+1F600 lies above FFFF and needs a surrogate pair: less 10000 it is F600, whose upper bits
    // give D83D and lower ten bits DE00.
    EXPECT_EQ(ascii_json("\"😀\""), R"("\ud83d\ude00")");
    // Bytes that begin no well-formed sequence: a lone continuation, a cut sequence at the end,
    // an overlong form and an encoded surrogate.
    EXPECT_EQ(ascii_json("\"a\x80" "b\""), R"("a\ufffdb")");
    // The input has no closing quote and neither has the output: only the cut byte is replaced.
    EXPECT_EQ(ascii_json("\"\xC3"), R"("\ufffd)");
    EXPECT_EQ(ascii_json("\"\xC0\xAF\""), R"("\ufffd\ufffd")");
    // Each bad byte gets its own replacement, so three bytes give three.
    EXPECT_EQ(ascii_json("\"\xED\xA0\x80\""), R"("\ufffd\ufffd\ufffd")");
}

TEST(AsciiJson, WritesAReplyTextFromItsParts) {
    using ebelge::dispatch::JsonReply;
    for (const JsonReply& reply : {JsonReply::success(R"({"name":"Çağrı İnşaat","lines":[{"n":"ğ😀"}]})"),
                                   JsonReply::success("null"), JsonReply::failure("Dosya okunamadı: ş")}) {
        SCOPED_TRACE(reply.json);
        // Building the reply from its parts must give exactly the text that escaping the finished
        // reply gives, for successes and failures.
        EXPECT_EQ(ebelge::shell::ascii_reply_text(reply), ascii_json(ebelge::shell::reply_text(reply)));
    }
}

}  // namespace
