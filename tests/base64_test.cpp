#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "parser/base64.hpp"

using ebelge::base64::decode_strict;
using ebelge::base64::encode;

TEST(Base64, DecodesStrictStandardBase64) {
    const struct { const char* text; const char* bytes; } cases[] = {
        {"", ""},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"QUJDRA==", "ABCD"},
        {"+/+/", "\xfb\xff\xbf"},
        {"PHhzbDpzdHlsZXNoZWV0Lz4=", "<xsl:stylesheet/>"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> bytes = decode_strict(c.text);
        ASSERT_TRUE(bytes.has_value()) << c.text;
        EXPECT_EQ(*bytes, c.bytes) << c.text;
    }
    EXPECT_EQ(decode_strict("AAEC/w==").value(), std::string("\x00\x01\x02\xff", 4));
}

TEST(Base64, RefusesAnythingButStrictBase64) {
    for (const char* text : {
             "QQ",        // padding missing
             "QQ=",       // padding short
             "QUI",       // length not a multiple of four
             "QUJDQ",     // one character too many
             "QR==",      // unused bits not zero
             "QUJ=",      // unused bits not zero
             "QQ==QUJD",  // "=" before the end
             "QU=I",      // "=" inside a group
             "Q===",      // three "="
             "QUJD====",  // a group of padding only
             "-_==",      // URL-safe alphabet
             "QUJ D",     // white space is removed by the caller, never here
             "QUJD\n",
             "QUJD\xc3\xa7",  // a non-ASCII character
             "\xbf\xba" "dm",  // bytes a signed-char decoder takes for digits (found by fuzzing)
         }) {
        EXPECT_FALSE(decode_strict(text).has_value()) << text;
    }
    // No byte outside the alphabet counts as a digit, in any place of a group.
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=')
            continue;
        for (std::size_t at = 0; at < 4; ++at) {
            std::string text = "QUJD";
            text[at] = c;
            EXPECT_FALSE(decode_strict(text).has_value()) << "byte " << byte << " at " << at;
        }
    }
}

TEST(Base64, EncodeRoundTripsEveryByte) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    for (std::size_t length : {0u, 1u, 2u, 3u, 255u, 256u}) {
        const std::string encoded = encode(bytes.substr(0, length));
        EXPECT_EQ(encoded.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(decode_strict(encoded), bytes.substr(0, length));
    }
    EXPECT_EQ(encode("AB"), "QUI=");
}
