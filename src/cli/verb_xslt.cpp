// xslt FILE [-o OUT]: writes the document's embedded stylesheet out, byte for byte as extracted.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <rapidjson/document.h>

#include "cli/json_text.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"

namespace ebelge::cli {

namespace {

constexpr std::array kOptions{ValueOption{"-o", "--output"}};

bool write_file(const std::string& path, const char* data, std::size_t size, std::string& error) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(data, 1, size, out) == size;
    const int saved = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        error = std::strerror(written ? errno : saved);
        return false;
    }
    return true;
}

}  // namespace

int run_xslt(CommandService& service, std::span<const std::string> args) {
    const SplitArguments split = split_arguments(args, kOptions);
    if (!split.ok()) return usage_error("xslt", split.error);
    if (split.operands.size() != 1) return usage_error("xslt", "expects exactly one FILE");
    const std::string& path = split.operands.front();

    const Reply reply = service.call_and_wait("extract_xslt", file_path_args(path));
    if (!reply.ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), json_string_text(reply.json).c_str());
        return kExitFailed;
    }
    rapidjson::Document result;
    result.Parse(reply.json.data(), reply.json.size());
    if (!result.HasParseError() && result.IsNull()) {
        std::fprintf(stderr, "%s: no embedded stylesheet\n", path.c_str());
        return kExitFailed;
    }
    if (result.HasParseError() || !result.IsObject() || !result.HasMember("xslt_content") ||
        !result["xslt_content"].IsString()) {
        std::fprintf(stderr, "%s: unexpected reply %s\n", path.c_str(), reply.json.c_str());
        return kExitFailed;
    }
    const rapidjson::Value& stylesheet = result["xslt_content"];

    if (const std::string* output = split.value("--output"); output != nullptr && *output != "-") {
        std::string error;
        if (!write_file(*output, stylesheet.GetString(), stylesheet.GetStringLength(), error)) {
            std::fprintf(stderr, "%s: cannot write: %s\n", output->c_str(), error.c_str());
            return kExitFailed;
        }
        return kExitOk;
    }
    std::fwrite(stylesheet.GetString(), 1, stylesheet.GetStringLength(), stdout);
    return kExitOk;
}

}  // namespace ebelge::cli
