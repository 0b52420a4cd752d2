/*
 * Packs a working directory and an argument list into one NUL-terminated message, unpacks it with
 * checks on the other side, and turns the arguments into paths to open. encode_handoff and
 * decode_handoff must agree on the field order: header, directory, arguments.
 */
#include "lib/shell/handoff.hpp"

#include <string_view>

namespace ebelge::shell {
namespace {

constexpr std::string_view kHeader = "telvaro-ebelge-handoff/1";

}  // namespace

std::string encode_handoff(const Handoff& handoff) {
    std::string out;
    out.append(kHeader).push_back('\0');
    out.append(handoff.working_dir).push_back('\0');
    for (const auto& arg : handoff.args) out.append(arg).push_back('\0');
    return out;
}

std::optional<Handoff> decode_handoff(const std::string& message) {
    if (message.size() > kMaxHandoffBytes) return std::nullopt;
    if (message.empty() || message.back() != '\0') return std::nullopt;

    std::vector<std::string> fields;
    std::size_t start = 0;
    // The last byte is known to be NUL, so find succeeds on each pass. Two NULs in a row give an
    // empty field, which keeps empty arguments in place.
    while (start < message.size()) {
        const std::size_t end = message.find('\0', start);
        fields.emplace_back(message, start, end - start);
        start = end + 1;
    }
    if (fields.size() < 2 || fields[0] != kHeader) return std::nullopt;
    if (fields[1].empty() || fields[1].front() != '/') return std::nullopt;

    Handoff handoff;
    handoff.working_dir = std::move(fields[1]);
    handoff.args.assign(std::make_move_iterator(fields.begin() + 2), std::make_move_iterator(fields.end()));
    return handoff;
}

std::string resolve_against(const std::string& working_dir, const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    std::string joined = working_dir;
    // working_dir must not be empty, or back() is undefined. "/" with "a.xml" gives "/a.xml",
    // without a doubled slash.
    if (joined.back() != '/') joined.push_back('/');
    joined += path;
    return joined;
}

std::vector<std::string> handoff_paths(const Handoff& handoff) {
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < handoff.args.size(); ++i) {
        paths.push_back(resolve_against(handoff.working_dir, handoff.args[i]));
    }
    return paths;
}

}  // namespace ebelge::shell
