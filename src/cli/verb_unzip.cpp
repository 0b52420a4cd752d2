// unzip ARCHIVE|ENVELOPE: extracts the archive's XML files (an envelope's documents) and lists
// their paths, one a line.
#include <cstdio>

#include "cli/inputs.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "commands/commands.hpp"
#include "parser/envelope_extraction.hpp"

namespace ebelge::cli {

int run_unzip(CommandService&, std::span<const std::string> args) {
    if (args.size() != 1) return usage_error("unzip", "expects exactly one ARCHIVE");
    if (!is_archive(args.front()) && looks_like_envelope_file(args.front())) {
        const auto opened = commands::open_envelope(args.front());
        if (!opened) {
            std::fprintf(stderr, "%s: %s\n", args.front().c_str(), opened.error().text().c_str());
            return kExitFailed;
        }
        for (const auto& path : opened.value().paths) std::printf("%s\n", path.c_str());
        return kExitOk;
    }
    const auto extracted = commands::extract_from_zip(args.front());
    if (!extracted) {
        std::fprintf(stderr, "%s: %s\n", args.front().c_str(), extracted.error().text().c_str());
        return kExitFailed;
    }
    for (const auto& path : extracted.value()) std::printf("%s\n", path.c_str());
    return kExitOk;
}

}  // namespace ebelge::cli
