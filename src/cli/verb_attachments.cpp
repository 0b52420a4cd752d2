// attachments FILE|ARCHIVE|ENVELOPE... -o DIR [--list]: writes each document's attachments (its
// stylesheet excepted) into DIR, or lists them. A broken one ("Ek bozuk") is reported and nothing
// is written for it.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <rapidjson/document.h>

#include "cli/inputs.hpp"
#include "cli/json_text.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "io/entry_name.hpp"

namespace ebelge::cli {

namespace {

constexpr ValueOption kOptions[] = {{"-o", "--output"}};

std::string member_text(const rapidjson::Value& object, const char* key) {
    const auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString(), it->value.GetStringLength()) : "";
}

}  // namespace

int run_attachments(CommandService& service, std::span<const std::string> args) {
    std::vector<std::string> rest;
    bool list = false;
    for (const std::string& arg : args) {
        if (arg == "--list") list = true;
        else rest.push_back(arg);
    }
    const Result<SplitArguments> line = split_arguments(rest, kOptions);
    if (!line) return usage_error("attachments", line.error().message);
    const SplitArguments& split = line.value();
    if (split.operands.empty()) return usage_error("attachments", "expects at least one FILE or ARCHIVE");
    const std::string* output = split.value("--output");
    if (!list && (!output || output->empty())) return usage_error("attachments", "needs the output folder: -o DIR (or --list)");
    std::string folder;
    if (!list) {
        std::error_code error;
        std::filesystem::create_directories(*output, error);
        struct stat st{};
        if (::stat(output->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "telvaro-ebelge-cli attachments: %s is not a folder\n", output->c_str());
            return kExitFailed;
        }
        folder = std::filesystem::absolute(*output).lexically_normal().string();
    }

    int status = kExitOk;
    FileNameAllocator names;
    for (const Input& input : expand_inputs(service, split.operands)) {
        if (!input.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", input.label.c_str(), input.error.c_str());
            status = kExitFailed;
            continue;
        }
        const Reply reply = service.call_and_wait("document_relations", file_path_args(input.path));
        rapidjson::Document relations;
        if (reply.ok) relations.Parse(reply.json.data(), reply.json.size());
        if (!reply.ok || relations.HasParseError() || !relations.IsObject() || !relations["attachments"].IsArray()) {
            std::fprintf(stderr, "%s: %s\n", input.label.c_str(), reply.ok ? "unexpected reply" : json_string_text(reply.json).c_str());
            status = kExitFailed;
            continue;
        }
        for (const auto& attachment : relations["attachments"].GetArray()) {
            const unsigned index = attachment["index"].GetUint();
            const std::string name = member_text(attachment, "file_name");
            const bool broken = attachment["broken"].GetBool();
            if (list) {
                std::printf("%s\t%u\t%s\t%s\t%llu\t%s%s\n", input.label.c_str(), index + 1, name.c_str(),
                            member_text(attachment, "mime_code").c_str(),
                            static_cast<unsigned long long>(attachment["size"].GetUint64()),
                            member_text(attachment, "description").c_str(), broken ? "\tEk bozuk" : "");
                if (broken) status = kExitFailed;
                continue;
            }
            if (broken) {
                std::fprintf(stderr, "%s: %s: Ek bozuk\n", input.label.c_str(), name.c_str());
                status = kExitFailed;
                continue;
            }
            const std::string target = folder + "/" + names.claim(flattened_file_name(name, index));
            std::string call = "{\"filePath\":" + json_quote(input.path) + ",\"index\":" + std::to_string(index) +
                               ",\"outputPath\":" + json_quote(target) + "}";
            const Reply saved = service.call_and_wait("save_attachment", call);
            if (!saved.ok) {
                std::fprintf(stderr, "%s: %s: %s\n", input.label.c_str(), name.c_str(), json_string_text(saved.json).c_str());
                status = kExitFailed;
                continue;
            }
            std::printf("%s\n", target.c_str());
        }
    }
    return status;
}

}  // namespace ebelge::cli
