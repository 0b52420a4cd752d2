#pragma once
// Small JSON helpers for the CLI's output.
#include <string>
#include <string_view>

namespace ebelge::cli {

// The plain text of a serialised JSON string (a failure reply); any other value comes back unchanged.
std::string json_string_text(std::string_view json);

// The file path argument object {"filePath": path}.
std::string file_path_args(std::string_view path);

}  // namespace ebelge::cli
