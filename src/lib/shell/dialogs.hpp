#pragma once
// The file dialogs' requests, read from the page's arguments. Every window system shows the
// dialog its own way; what the page may ask for is decided here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "model/host_error.hpp"

namespace ebelge::shell {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot: "xml", "zip"
};

struct OpenDialogRequest {
    bool multiple = false;
    std::vector<FileFilter> filters;
};

struct SaveDialogRequest {
    enum class Folder { Unset, Documents, Path };
    std::string default_name;  // a file name only; empty when the page gave none
    Folder folder = Folder::Unset;
    std::string folder_path;  // absolute, for Folder::Path
    std::vector<FileFilter> filters;
};

// {multiple?, filters?}; malformed filters are left out, as before.
OpenDialogRequest read_open_dialog_args(const rapidjson::Value& args);

// {defaultName?, defaultFolder?, filters?}. defaultName is a file name (no '/' or NUL);
// defaultFolder is "documents" (the user's documents folder), an absolute path, or null.
// Anything else is refused (ErrorCode::InvalidArguments).
Result<SaveDialogRequest> read_save_dialog_args(const rapidjson::Value& args);

// "xml" -> "*.[xX][mM][lL]": glob patterns are case-sensitive, the filters are not.
std::string any_case_pattern(std::string_view extension);

}  // namespace ebelge::shell
