// render FILE [-o OUT]: writes the official view of a document as a standalone HTML page:
// its embedded stylesheet applied by the host transform, with the official view's style
// block and centring wrapper.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <rapidjson/document.h>

#include "cli/json_text.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "commands/official_page.hpp"

namespace ebelge::cli {

namespace {

constexpr std::array kOptions{ValueOption{"-o", "--output"}};

bool write_page(const std::string& path, const std::string& page, std::string& error) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
    const int saved = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        error = std::strerror(written ? errno : saved);
        return false;
    }
    return true;
}

// The string member `name` of an object reply, or nullptr.
const rapidjson::Value* text_member(const rapidjson::Document& reply, const char* name) {
    if (!reply.IsObject()) return nullptr;
    auto member = reply.FindMember(name);
    return member != reply.MemberEnd() && member->value.IsString() ? &member->value : nullptr;
}

std::string_view text_of(const rapidjson::Value& value) { return {value.GetString(), value.GetStringLength()}; }

}  // namespace

int run_render(CommandService& service, std::span<const std::string> args) {
    const SplitArguments split = split_arguments(args, kOptions);
    if (!split.ok()) return usage_error("render", split.error);
    if (split.operands.size() != 1) return usage_error("render", "expects exactly one FILE");
    const std::string& path = split.operands.front();

    const Reply extracted = service.call_and_wait("extract_xslt", file_path_args(path));
    if (!extracted.ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), json_string_text(extracted.json).c_str());
        return kExitFailed;
    }
    rapidjson::Document data;
    data.Parse(extracted.json.data(), extracted.json.size());
    if (!data.HasParseError() && data.IsNull()) {
        std::fprintf(stderr, "%s: no embedded stylesheet\n", path.c_str());
        return kExitFailed;
    }
    const rapidjson::Value* raw_xml = text_member(data, "raw_xml");
    const rapidjson::Value* stylesheet = text_member(data, "xslt_content");
    if (raw_xml == nullptr || stylesheet == nullptr) {
        std::fprintf(stderr, "%s: unexpected reply %s\n", path.c_str(), extracted.json.c_str());
        return kExitFailed;
    }

    const std::string transform_args =
        "{\"xml\":" + json_quote(text_of(*raw_xml)) + ",\"xslt\":" + json_quote(text_of(*stylesheet)) + "}";
    const Reply transformed = service.call_and_wait("transform_xslt", transform_args);
    const std::string result = json_string_text(transformed.json);
    if (!transformed.ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), result.c_str());
        return kExitFailed;
    }
    const std::string page = commands::wrap_official_page(result);

    if (const std::string* output = split.value("--output"); output != nullptr && *output != "-") {
        std::string error;
        if (!write_page(*output, page, error)) {
            std::fprintf(stderr, "%s: cannot write: %s\n", output->c_str(), error.c_str());
            return kExitFailed;
        }
        return kExitOk;
    }
    std::fwrite(page.data(), 1, page.size(), stdout);
    return kExitOk;
}

}  // namespace ebelge::cli
