// render FILE [-o OUT]: writes the official view of a document as a standalone HTML page:
// its embedded stylesheet applied by the host transform, with the official view's style
// block and centring wrapper. The page is left as the stylesheet made it: its scripts are not
// run here (the viewer settles them in a web view; this verb has none).
#include <array>
#include <cstdio>

#include "cli/embedded_stylesheet.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "commands/official_page.hpp"
#include "transform/helper_pool.hpp"

namespace ebelge::cli {

namespace {
constexpr std::array kOptions{ValueOption{"-o", "--output"}};
}  // namespace

int run_render(CommandService&, std::span<const std::string> args) {
    const Result<SplitArguments> line = split_arguments(args, kOptions);
    if (!line) return usage_error("render", line.error().message);
    const SplitArguments& split = line.value();
    if (split.operands.size() != 1) return usage_error("render", "expects exactly one FILE");
    const std::string& path = split.operands.front();

    const auto stylesheet = fetch_embedded_stylesheet(path);
    if (!stylesheet) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), stylesheet.error().message.c_str());
        return kExitFailed;
    }
    // The texts go to the transform helper as they are; nothing is written out as JSON on the way.
    const transform::TransformResult page =
        transform::apply_stylesheet_bounded(stylesheet.value().raw_xml, stylesheet.value().xslt_content);
    if (!page) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), page.error().message.c_str());
        return kExitFailed;
    }
    return write_output(split.value("--output"), commands::wrap_official_page(page.value()));
}

}  // namespace ebelge::cli
