// The official page against the document's data: `check_layout` {filePath, page}, where `page`
// is the settled official page the window shows.
#include "checks/layout/layout_check.hpp"
#include "checks/layout/layout_json.hpp"
#include "lib/dispatch/dispatcher.hpp"

namespace ebelge::dispatch {

void add_layout_operations(OperationRegistry& registry) {
    registry.add("check_layout", [](const Arguments& args) -> JsonReply {
        auto path = args.string("filePath");
        if (!path) return JsonReply::failure(path.error());
        auto page = args.string("page");
        if (!page) return JsonReply::failure(page.error());
        auto report = checks::layout::check_layout(path.value(), page.value());
        if (!report) return JsonReply::failure(report.error());
        return JsonReply::success(checks::layout::to_json(report.value()));
    });
}

}  // namespace ebelge::dispatch
