#include "cli/json_text.hpp"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace ebelge::cli {

std::string json_quote(std::string_view text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string json_string_text(std::string_view json) {
    rapidjson::Document value;
    value.Parse(json.data(), json.size());
    if (value.HasParseError() || !value.IsString()) return std::string(json);
    return std::string(value.GetString(), value.GetStringLength());
}

std::string file_path_args(std::string_view path) { return "{\"filePath\":" + json_quote(path) + "}"; }

}  // namespace ebelge::cli
