// unzip ARCHIVE|ENVELOPE: extracts the archive's XML files (an envelope's documents) and lists
// their paths, one a line.
#include <cstdio>

#include <rapidjson/document.h>

#include "cli/json_text.hpp"
#include "cli/inputs.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "parser/envelope_extraction.hpp"

namespace ebelge::cli {

int run_unzip(CommandService& service, std::span<const std::string> args) {
    if (args.size() != 1) return usage_error("unzip", "expects exactly one ARCHIVE");
    const bool envelope = !looks_like_archive(args.front()) && looks_like_envelope_file(args.front());
    const Reply reply = service.call_and_wait(envelope ? "open_envelope" : "extract_from_zip", file_path_args(args.front()));
    if (!reply.ok) {
        std::fprintf(stderr, "%s: %s\n", args.front().c_str(), json_string_text(reply.json).c_str());
        return kExitFailed;
    }
    rapidjson::Document parsed;
    parsed.Parse(reply.json.data(), reply.json.size());
    const bool listed = !parsed.HasParseError() && (envelope ? parsed.IsObject() && parsed.HasMember("documents") &&
                                                                     parsed["documents"].IsArray()
                                                               : parsed.IsArray());
    if (!listed) {
        std::fprintf(stderr, "%s: unexpected reply %s\n", args.front().c_str(), reply.json.c_str());
        return kExitFailed;
    }
    const rapidjson::Value& paths = envelope ? parsed["documents"] : parsed;
    for (const auto& path : paths.GetArray()) {
        if (path.IsString()) std::printf("%s\n", path.GetString());
    }
    return kExitOk;
}

}  // namespace ebelge::cli
