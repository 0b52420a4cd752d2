#pragma once
// The checks' record as JSON, for the edge (the page, the CLI):
// {"status","rules":{"name","release"},"counts":{"errors","warnings","infos"},
//  "findings":[{"rule","family","severity","message","text","where":{"path","line"},"declared","computed"}]}
#include <string>
#include <string_view>

#include "checks/finding.hpp"

namespace ebelge::checks {

std::string_view status_name(Status status);      // "ok", "warnings", "errors"
std::string_view family_name(Family family);      // "gib", "arithmetic", "identity", "layout"
std::string_view severity_name(Severity severity);  // "error", "warning", "info"

struct Counts {
    std::size_t errors = 0, warnings = 0, infos = 0;
};
Counts count_findings(const CheckReport& report);

std::string to_json(const CheckReport& report);

}  // namespace ebelge::checks
