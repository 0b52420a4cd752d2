// render FILE [-o OUT]: writes the official view of a document as a standalone HTML page:
// its embedded stylesheet applied by the host transform, with the official view's style
// block and centring wrapper. The page is left as the stylesheet made it: its scripts are not
// run here (the viewer settles them in a web view; this verb has none).
#include <array>
#include <cstdio>

#include "cli/embedded_stylesheet.hpp"
#include "cli/json_text.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "commands/official_page.hpp"
#include "model/json_writer.hpp"

namespace ebelge::cli {

namespace {
constexpr std::array kOptions{ValueOption{"-o", "--output"}};
}  // namespace

int run_render(CommandService& service, std::span<const std::string> args) {
    const Result<SplitArguments> line = split_arguments(args, kOptions);
    if (!line) return usage_error("render", line.error().message);
    const SplitArguments& split = line.value();
    if (split.operands.size() != 1) return usage_error("render", "expects exactly one FILE");
    const std::string& path = split.operands.front();

    const auto stylesheet = fetch_embedded_stylesheet(service, path);
    if (!stylesheet) return kExitFailed;
    const std::string transform_args =
        "{\"xml\":" + json_string(stylesheet->raw_xml) + ",\"xslt\":" + json_string(stylesheet->xslt_content) + "}";
    const Reply transformed = service.call_and_wait("transform_xslt", transform_args);
    const std::string result = json_string_text(transformed.json);
    if (!transformed.ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), result.c_str());
        return kExitFailed;
    }
    return write_output(split.value("--output"), commands::wrap_official_page(result));
}

}  // namespace ebelge::cli
