/*
 * Checks two steps of turning an error into output: a code and message become one line of text,
 * and that error becomes the JSON string of a failed reply. The second step leaves the bracketed
 * code out for some codes, so the two forms are checked apart.
 */
#include <gtest/gtest.h>

#include "lib/dispatch/json_reply.hpp"
#include "model/host_error.hpp"

using ebelge::ErrorCode;
using ebelge::HostError;

TEST(HostError, TextIsCodeInBracketsSpaceMessage) {
    // An empty message still leaves the space after the bracket: Unsupported gives "[UNSUPPORTED]
    // ", not a trimmed text.
    const struct { ErrorCode code; const char* message; const char* text; } cases[] = {
        {ErrorCode::EmptyFile, "File is empty", "[EMPTY_FILE] File is empty"},
        {ErrorCode::IoError, "No such file or directory (os error 2)", "[IO_ERROR] No such file or directory (os error 2)"},
        {ErrorCode::ZipError, "invalid Zip archive: Could not find EOCD", "[ZIP_ERROR] invalid Zip archive: Could not find EOCD"},
        {ErrorCode::XmlParseError, "x", "[XML_PARSE_ERROR] x"},
        {ErrorCode::Unsupported, "", "[UNSUPPORTED] "},
        {ErrorCode::NotFound, "No XML files found in the ZIP archive", "[NOT_FOUND] No XML files found in the ZIP archive"},
        {ErrorCode::TransformFailed, "Invalid XSLT: x", "[TRANSFORM_FAILED] Invalid XSLT: x"},
    };
    for (const auto& c : cases) EXPECT_EQ((HostError{c.code, c.message}.text()), c.text);
}

TEST(HostError, ThePageReadsRefusalsAndFailedTransformsBare) {
    // One message for all rows, so the code alone decides whether the prefix appears. The expected
    // texts include the JSON quotes.
    const struct { ErrorCode code; const char* json; } cases[] = {
        {ErrorCode::InvalidArguments, R"("missing filePath")"},
        {ErrorCode::TransformFailed, R"("missing filePath")"},
        {ErrorCode::IoError, R"("[IO_ERROR] missing filePath")"},
    };
    for (const auto& c : cases) {
        const ebelge::dispatch::JsonReply reply = ebelge::dispatch::JsonReply::failure(HostError{c.code, "missing filePath"});
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.json, c.json);
    }
}
