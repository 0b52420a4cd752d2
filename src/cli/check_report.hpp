#pragma once
// `check --report OUT.pdf`: the findings of every document as a printable Turkish report
// (checks/report_html), printed to PDF by the viewer's headless print batch, the road `pdf` takes
// (a "report" job: the page of markup printed alone). The PDF is put in place only once whole.
#include <chrono>
#include <string>
#include <vector>

#include "checks/report_html.hpp"
#include "model/host_error.hpp"

namespace ebelge::cli {

// Whether a PDF can be written at `target` (its folder takes files, it is no folder): "Cannot
// write <target>: <reason>" otherwise. Nothing is left there.
Result<Done> check_report_target(const std::string& target);

// The entries' number, kind, parties and date, from each readable document at `paths[i]` (empty
// for an entry that has an error).
void describe_entries(std::vector<checks::ReportEntry>& entries, const std::vector<std::string>& paths);

// The heading: now, and the rule set of the first checked entry.
checks::ReportHeading report_heading(const std::vector<checks::ReportEntry>& entries);

// Writes the report to `target` (absolute). Errors: no viewer, no display, the job's failure.
Result<Done> write_check_report(const std::vector<checks::ReportEntry>& entries, const std::string& target);

}  // namespace ebelge::cli
