/*
 * Turns the page's JSON arguments into requests for the file dialogs, and extensions into glob
 * patterns. Reading is lenient for the open dialog, where unusable values fall back to defaults,
 * and strict for the save dialog's name and folder, where a bad value is refused with a text
 * naming the key. Both share the lenient filter reader.
 */
#include "lib/shell/dialogs.hpp"

#include "lib/dispatch/arguments.hpp"

namespace ebelge::shell {
namespace {

constexpr std::string_view kSaveDialog = "save_file_dialog";

// Skips what it cannot use instead of failing. A filter without a string name is dropped, and so
// is an extension that is not a string:
// [{"name":"XML","extensions":["xml",5]},{"extensions":["pdf"]}] gives one filter, XML with xml. A
// named filter without extensions stays, with an empty list.
std::vector<FileFilter> read_filters(const rapidjson::Value& args) {
    std::vector<FileFilter> filters;
    if (!args.IsObject()) return filters;
    const auto member = args.FindMember("filters");
    if (member == args.MemberEnd() || !member->value.IsArray()) return filters;
    for (const auto& filter : member->value.GetArray()) {
        if (!filter.IsObject() || !filter.HasMember("name") || !filter["name"].IsString()) continue;
        FileFilter out{std::string(filter["name"].GetString(), filter["name"].GetStringLength()), {}};
        if (filter.HasMember("extensions") && filter["extensions"].IsArray()) {
            for (const auto& ext : filter["extensions"].GetArray()) {
                if (ext.IsString()) out.extensions.emplace_back(ext.GetString(), ext.GetStringLength());
            }
        }
        filters.push_back(std::move(out));
    }
    return filters;
}

}  // namespace

OpenDialogRequest read_open_dialog_args(const rapidjson::Value& args) {
    OpenDialogRequest request;
    if (args.IsObject()) {
        const auto multiple = args.FindMember("multiple");
        // Only a JSON true turns this on; 1 or "true" leaves a single choice.
        request.multiple = multiple != args.MemberEnd() && multiple->value.IsBool() && multiple->value.GetBool();
    }
    request.filters = read_filters(args);
    return request;
}

// Checks the name, then the folder, and the first bad value is the answer. A missing key and null
// mean the same: the request keeps its default.
Result<SaveDialogRequest> read_save_dialog_args(const rapidjson::Value& args) {
    const auto refuse = [](std::string_view key, std::string_view reason) {
        return HostError{ErrorCode::InvalidArguments, dispatch::refusal_text(kSaveDialog, key, reason)};
    };
    const auto mistyped = [&](std::string_view key, const rapidjson::Value& value, const char* expected) {
        return refuse(key, "invalid type: " + dispatch::describe_json_type(value) + ", " + expected);
    };
    if (!args.IsObject()) return mistyped("defaultName", args, "expected an argument object");
    SaveDialogRequest request;
    if (const auto name = args.FindMember("defaultName"); name != args.MemberEnd() && !name->value.IsNull()) {
        if (!name->value.IsString()) return mistyped("defaultName", name->value, "expected a string");
        request.default_name.assign(name->value.GetString(), name->value.GetStringLength());
        // The length 2 is needed: without it the view would end at the NUL and only the slash
        // would be looked for.
        if (request.default_name.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
            return refuse("defaultName", "a file name without a folder is expected");
        }
    }
    if (const auto folder = args.FindMember("defaultFolder"); folder != args.MemberEnd() && !folder->value.IsNull()) {
        if (!folder->value.IsString()) return mistyped("defaultFolder", folder->value, "expected a string");
        const std::string text(folder->value.GetString(), folder->value.GetStringLength());
        if (text == "documents") {
            request.folder = SaveDialogRequest::Folder::Documents;
        } else if (!text.empty() && text.front() == '/' && text.find('\0') == std::string::npos) {
            // Only the form of the path is checked, a leading slash and no NUL; whether the folder
            // exists is not looked at here.
            request.folder = SaveDialogRequest::Folder::Path;
            request.folder_path = text;
        } else {
            return refuse("defaultFolder", "expected \"documents\", an absolute path or null");
        }
    }
    request.filters = read_filters(args);
    return request;
}

// Gives each ASCII letter a two-letter set, so "xml" becomes *.[xX][mM][lL] and "7z" becomes
// *.7[zZ]. Other bytes, those of non-ASCII letters included, match only as written.
std::string any_case_pattern(std::string_view extension) {
    std::string pattern = "*.";
    for (char c : extension) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        if (lower || upper) {
            const char l = lower ? c : static_cast<char>(c - 'A' + 'a');
            const char u = upper ? c : static_cast<char>(c - 'a' + 'A');
            pattern += '[';
            pattern += l;
            pattern += u;
            pattern += ']';
        } else {
            // These characters have a meaning in a glob, so a backslash makes them match
            // themselves.
            if (c == '*' || c == '?' || c == '[' || c == ']') pattern.push_back('\\');
            pattern.push_back(c);
        }
    }
    return pattern;
}

}  // namespace ebelge::shell
