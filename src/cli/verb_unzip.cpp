// unzip ARCHIVE: extracts the archive's XML files and lists their paths, one a line.
#include <cstdio>

#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "commands/commands.hpp"

namespace ebelge::cli {

int run_unzip(CommandService&, std::span<const std::string> args) {
    if (args.size() != 1) return usage_error("unzip", "expects exactly one ARCHIVE");
    const auto extracted = commands::extract_from_zip(args.front());
    if (!extracted) {
        std::fprintf(stderr, "%s: %s\n", args.front().c_str(), extracted.error().text().c_str());
        return kExitFailed;
    }
    for (const auto& path : extracted.value()) std::printf("%s\n", path.c_str());
    return kExitOk;
}

}  // namespace ebelge::cli
