// xslt FILE [-o OUT]: writes the document's embedded stylesheet out, byte for byte as extracted.
#include <array>

#include "cli/embedded_stylesheet.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"

namespace ebelge::cli {

namespace {
constexpr std::array kOptions{ValueOption{"-o", "--output"}};
}  // namespace

int run_xslt(CommandService& service, std::span<const std::string> args) {
    const Result<SplitArguments> line = split_arguments(args, kOptions);
    if (!line) return usage_error("xslt", line.error().message);
    const SplitArguments& split = line.value();
    if (split.operands.size() != 1) return usage_error("xslt", "expects exactly one FILE");

    const auto stylesheet = fetch_embedded_stylesheet(service, split.operands.front());
    if (!stylesheet) return kExitFailed;
    return write_output(split.value("--output"), stylesheet->xslt_content);
}

}  // namespace ebelge::cli
