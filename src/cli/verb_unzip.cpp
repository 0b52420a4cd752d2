// unzip ARCHIVE: extracts the archive's XML files and lists their paths, one a line.
#include <cstdio>

#include <rapidjson/document.h>

#include "cli/json_text.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"

namespace ebelge::cli {

int run_unzip(CommandService& service, std::span<const std::string> args) {
    if (args.size() != 1) return usage_error("unzip", "expects exactly one ARCHIVE");
    const Reply reply = service.call_and_wait("extract_from_zip", file_path_args(args.front()));
    if (!reply.ok) {
        std::fprintf(stderr, "%s: %s\n", args.front().c_str(), json_string_text(reply.json).c_str());
        return kExitFailed;
    }
    rapidjson::Document paths;
    paths.Parse(reply.json.data(), reply.json.size());
    if (paths.HasParseError() || !paths.IsArray()) {
        std::fprintf(stderr, "%s: unexpected reply %s\n", args.front().c_str(), reply.json.c_str());
        return kExitFailed;
    }
    for (const auto& path : paths.GetArray()) {
        if (path.IsString()) std::printf("%s\n", path.GetString());
    }
    return kExitOk;
}

}  // namespace ebelge::cli
