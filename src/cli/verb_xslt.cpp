// xslt FILE [-o OUT]: writes the document's embedded stylesheet out, byte for byte as extracted.
#include <array>
#include <cstdio>

#include "cli/embedded_stylesheet.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"

namespace ebelge::cli {

namespace {
// Both spellings name one option; its value is looked up below by the long one.
constexpr std::array kOptions{ValueOption{"-o", "--output"}};
}  // namespace

int run_xslt(CommandService&, std::span<const std::string> args) {
    const Result<SplitArguments> line = split_arguments(args, kOptions);
    if (!line) return usage_error("xslt", line.error().message);
    const SplitArguments& split = line.value();
    if (split.operands.size() != 1) return usage_error("xslt", "expects exactly one FILE");

    const std::string& path = split.operands.front();
    const auto stylesheet = fetch_embedded_stylesheet(path);
    // The message starts with the file path, and nothing has been written to the output at this
    // point, so a failure leaves OUT untouched.
    if (!stylesheet) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), stylesheet.error().message.c_str());
        return kExitFailed;
    }
    // The option's value is passed on as a pointer, null when no output was named.
    return write_output(split.value("--output"), stylesheet.value().xslt_content);
}

}  // namespace ebelge::cli
