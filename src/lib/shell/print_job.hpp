#pragma once
// The print job's protocol, for both its sides: `telvaro-ebelge-cli pdf` writes job lines to the
// viewer's headless batch mode and reads its report lines back (cli/pdf_batch); the viewer reads
// the jobs and writes the reports (print_batch.hpp). Plain C++, no window system.
#include <optional>
#include <string>
#include <string_view>

#include "model/host_error.hpp"

namespace ebelge::shell {

// What the driver's report lines start with, so that anything else on the stream is ignored.
inline constexpr std::string_view kBatchReportPrefix = "telvaro-print-batch: ";

struct PrintJob {
    std::string file;    // absolute
    // "official", "detailed", "layout" (no PDF: the report carries the settled official page) or
    // "report" (`file` is a page of markup the driver wrote, printed alone: `check --report`)
    std::string view;
    std::string output;  // absolute path of the PDF
};

// One job line; refused when it is not one.
Result<PrintJob> read_print_job(std::string_view line);
// The job as a JSON object: what the page receives, and a job line without its line end.
std::string print_job_json(const PrintJob& job);

// The report line for a job: the prefix, then {"ok":true}, {"ok":true,"page":...} (a "layout"
// job) or {"ok":false,"error":...}.
std::string batch_report_line(const std::optional<std::string>& error, const std::optional<std::string>& page = std::nullopt);
// A report as the driver reads it, its prefix taken off: done, or the job's failure text
// (TransformFailed: it reaches the user as it is).
Result<Done> read_batch_report(std::string_view report);
// The settled official page a "layout" job's report carries, if any.
std::optional<std::string> read_batch_page(std::string_view report);

}  // namespace ebelge::shell
