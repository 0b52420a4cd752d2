#include "lib/shell/dialogs.hpp"

#include "lib/dispatch/arguments.hpp"

namespace ebelge::shell {
namespace {

constexpr std::string_view kSaveDialog = "save_file_dialog";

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

// A member that is absent or null reads as nullptr; a string as itself; anything else refuses.
const rapidjson::Value* optional_string(const rapidjson::Value& args, const char* key, bool& mistyped) {
    mistyped = false;
    const auto member = args.FindMember(key);
    if (member == args.MemberEnd() || member->value.IsNull()) return nullptr;
    if (!member->value.IsString()) {
        mistyped = true;
        return nullptr;
    }
    return &member->value;
}

}  // namespace

OpenDialogRequest read_open_dialog_args(const rapidjson::Value& args) {
    OpenDialogRequest request;
    if (args.IsObject()) {
        const auto multiple = args.FindMember("multiple");
        request.multiple = multiple != args.MemberEnd() && multiple->value.IsBool() && multiple->value.GetBool();
    }
    request.filters = read_filters(args);
    return request;
}

DialogArgs<SaveDialogRequest> read_save_dialog_args(const rapidjson::Value& args) {
    const dispatch::Arguments view(kSaveDialog, args);
    if (!args.IsObject()) {
        return {std::nullopt, view.refusal("defaultName", "invalid type: " + dispatch::describe_json_type(args) +
                                                              ", expected an argument object")};
    }
    SaveDialogRequest request;
    bool mistyped = false;
    if (const auto* name = optional_string(args, "defaultName", mistyped)) {
        request.default_name.assign(name->GetString(), name->GetStringLength());
        if (request.default_name.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
            return {std::nullopt, view.refusal("defaultName", "a file name without a folder is expected")};
        }
    } else if (mistyped) {
        return {std::nullopt, view.refusal("defaultName", "invalid type: " + dispatch::describe_json_type(
                                                              args["defaultName"]) + ", expected a string")};
    }
    if (const auto* folder = optional_string(args, "defaultFolder", mistyped)) {
        const std::string text(folder->GetString(), folder->GetStringLength());
        if (text == "documents") {
            request.folder = SaveDialogRequest::Folder::Documents;
        } else if (!text.empty() && text.front() == '/' && text.find('\0') == std::string::npos) {
            request.folder = SaveDialogRequest::Folder::Path;
            request.folder_path = text;
        } else {
            return {std::nullopt,
                    view.refusal("defaultFolder", "expected \"documents\", an absolute path or null")};
        }
    } else if (mistyped) {
        return {std::nullopt, view.refusal("defaultFolder", "invalid type: " + dispatch::describe_json_type(
                                                                args["defaultFolder"]) + ", expected a string")};
    }
    request.filters = read_filters(args);
    return {std::move(request), Reply{}};
}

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
            if (c == '*' || c == '?' || c == '[' || c == ']') pattern.push_back('\\');
            pattern.push_back(c);
        }
    }
    return pattern;
}

}  // namespace ebelge::shell
