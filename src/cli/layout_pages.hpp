#pragma once
// The layout check on the command line: each document's official page made and settled by the
// viewer's own web engine (the headless batch that `pdf` drives, a "layout" job), then checked
// against the document's data here. `check --layout` and the `layout` verb both use it.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checks/layout/layout_check.hpp"
#include "model/host_error.hpp"

namespace ebelge::cli {

struct LayoutOutcome {
    std::optional<checks::layout::LayoutReport> report;  // the page's findings
    std::string error;                                   // or why there is no page to check
};

// One outcome per path (absolute), in order; `progress(done)` after each. Errors: no viewer, or
// no display and none could be started.
Result<std::vector<LayoutOutcome>> layout_reports(const std::vector<std::string>& paths, unsigned workers,
                                                  std::chrono::seconds time_limit,
                                                  const std::function<void(std::size_t)>& progress = {});

}  // namespace ebelge::cli
