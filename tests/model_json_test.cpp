// The model's JSON writer writes strings exactly as RapidJSON's Writer does: every byte value,
// escapes and UTF-8 alike, and the document reads back to the same texts.
#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "model/json_writer.hpp"

namespace {

// Passes the length in and builds the result from GetSize(), so a text with a NUL byte inside is
// not cut short on either side of the comparison.
std::string rapidjson_string(const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

TEST(ModelJson, StringsAreWrittenByteForByteAsRapidJsonWritesThem) {
    std::string every_byte;
    // The counter is an int because a char could not hold 256 to end the loop. Bytes from 0x80 up
    // are not valid UTF-8 in this order, so this text also covers malformed input.
    for (int c = 0; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
    // The one-NUL text needs the count constructor, since the literal "\0" would convert to an
    // empty string.
    const std::string texts[] = {every_byte, "", "plain", "\"quoted\\\"", "İş yeri 😀 \xE2\x80\xA8 end", std::string(1, '\0')};
    for (const std::string& text : texts) {
        ebelge::InvoiceDocument invoice;
        invoice.id = text;
        invoice.notes = {text, text};
        invoice.supplier.name = text;
        ebelge::InvoiceLine line;
        line.item_name = text;
        invoice.lines.push_back(line);
        const std::string json = ebelge::to_json(ebelge::EBelgeDocument(invoice));
        const std::string quoted = rapidjson_string(text);
        // The one string writer gives the same bytes, alone, appended, and in an array.
        EXPECT_EQ(ebelge::json_string(text), quoted);
        std::string appended = "x";
        ebelge::append_json_string(appended, text);
        EXPECT_EQ(appended, "x" + quoted);
        EXPECT_EQ(ebelge::json_string_array({text, "a"}), "[" + quoted + ",\"a\"]");
        // The search runs on into the next key, so the closing quote is checked too and nothing
        // can slip in after the text.
        EXPECT_NE(json.find("\"id\":" + quoted + ",\"uuid\":\"\""), std::string::npos) << json;
        EXPECT_NE(json.find("\"notes\":[" + quoted + "," + quoted + "]"), std::string::npos) << json;
        EXPECT_NE(json.find("\"item_name\":" + quoted + ","), std::string::npos);

        rapidjson::Document read;
        // Read back with GetStringLength() below, because the decoded id can hold a NUL.
        read.Parse(json.data(), json.size());
        ASSERT_FALSE(read.HasParseError()) << json;
        EXPECT_EQ(std::string(read["id"].GetString(), read["id"].GetStringLength()), text);
        // An unset time must be written as null, while a line without allowances must still give a
        // value that is not null.
        EXPECT_TRUE(read["issue_time"].IsNull());
        EXPECT_FALSE(read["lines"][0]["allowance_charges"].IsNull());
    }
}

TEST(ModelJson, ValidationResultShape) {
    ebelge::ValidationResult result;
    result.error = "bad \"thing\"\n";
    EXPECT_EQ(ebelge::to_json(result), R"({"is_valid":false,"document_type":null,"error":"bad \"thing\"\n"})");
    // Assigning the whole struct also clears the error left from the first case, which must then
    // be written as null.
    result = {true, ebelge::DocumentType::DespatchAdvice, std::nullopt};
    EXPECT_EQ(ebelge::to_json(result), R"({"is_valid":true,"document_type":"DespatchAdvice","error":null})");
}

}  // namespace
