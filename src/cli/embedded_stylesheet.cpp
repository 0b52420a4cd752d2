#include "cli/embedded_stylesheet.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <rapidjson/document.h>

#include "cli/json_text.hpp"
#include "cli/verbs.hpp"

namespace ebelge::cli {

namespace {

// The string member `name` of an object, or nullptr.
const rapidjson::Value* text_member(const rapidjson::Document& reply, const char* name) {
    if (!reply.IsObject()) return nullptr;
    auto member = reply.FindMember(name);
    return member != reply.MemberEnd() && member->value.IsString() ? &member->value : nullptr;
}

bool write_file(const std::string& path, std::string_view data, std::string& error) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    const int saved = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        error = std::strerror(written ? errno : saved);
        return false;
    }
    return true;
}

}  // namespace

std::optional<EmbeddedStylesheet> fetch_embedded_stylesheet(dispatch::CommandService& service,
                                                            const std::string& path) {
    const Reply reply = service.call_and_wait("extract_xslt", file_path_args(path));
    if (!reply.ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), json_string_text(reply.json).c_str());
        return std::nullopt;
    }
    rapidjson::Document data;
    data.Parse(reply.json.data(), reply.json.size());
    if (!data.HasParseError() && data.IsNull()) {
        std::fprintf(stderr, "%s: no embedded stylesheet\n", path.c_str());
        return std::nullopt;
    }
    const rapidjson::Value* raw_xml = text_member(data, "raw_xml");
    const rapidjson::Value* stylesheet = text_member(data, "xslt_content");
    if (data.HasParseError() || raw_xml == nullptr || stylesheet == nullptr) {
        std::fprintf(stderr, "%s: unexpected reply %s\n", path.c_str(), reply.json.c_str());
        return std::nullopt;
    }
    return EmbeddedStylesheet{std::string(raw_xml->GetString(), raw_xml->GetStringLength()),
                              std::string(stylesheet->GetString(), stylesheet->GetStringLength())};
}

int write_output(const std::string* output, std::string_view data) {
    if (output != nullptr && *output != "-") {
        std::string error;
        if (!write_file(*output, data, error)) {
            std::fprintf(stderr, "%s: cannot write: %s\n", output->c_str(), error.c_str());
            return kExitFailed;
        }
        return kExitOk;
    }
    std::fwrite(data.data(), 1, data.size(), stdout);
    return kExitOk;
}

}  // namespace ebelge::cli
