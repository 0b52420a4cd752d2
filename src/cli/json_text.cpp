/*
 * Converts between plain text and the small pieces of JSON the command line handles.
 */
#include "cli/json_text.hpp"

#include <rapidjson/document.h>

#include "model/json_writer.hpp"

namespace ebelge::cli {

std::string json_string_text(std::string_view json) {
    rapidjson::Document value;
    value.Parse(json.data(), json.size());
    // The explicit length keeps any NUL character inside the string, which a C string would cut
    // at.
    if (value.HasParseError() || !value.IsString()) return std::string(json);
    return std::string(value.GetString(), value.GetStringLength());
}

std::string file_path_args(std::string_view path) { return "{\"filePath\":" + json_string(path) + "}"; }

}  // namespace ebelge::cli
