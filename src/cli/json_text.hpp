#pragma once
// Small JSON helpers for the CLI's output.
#include <string>
#include <string_view>

#include "model/json_writer.hpp"

namespace ebelge::cli {

// `text` as a JSON string literal (the model's one string writer).
inline std::string json_quote(std::string_view text) { return json_string(text); }

// The plain text of a serialised JSON string (a failure reply); any other value comes back unchanged.
std::string json_string_text(std::string_view json);

// The file path argument object {"filePath": path}.
std::string file_path_args(std::string_view path);

}  // namespace ebelge::cli
