#pragma once
// The viewer's headless batch mode, driven by `telvaro-ebelge-cli pdf`: jobs arrive as lines
// {"file", "view": "official" | "detailed" | "layout", "output"}; the page takes them one at a time
// (print_batch_next), prepares the document as the window would and prints it to the output
// PDF, then reports (print_batch_done). Each report is one line back to the driver. A "layout"
// job prints nothing: its report carries the official page as settled, for the layout check.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "commands/reply.hpp"
#include "lib/shell/backend.hpp"

namespace ebelge::shell {

// What the driver's report lines start with, so that anything else on the stream is ignored.
inline constexpr std::string_view kBatchReportPrefix = "telvaro-print-batch: ";

struct PrintJob {
    std::string file;    // absolute
    std::string view;    // "official", "detailed" or "layout"
    std::string output;  // absolute path of the PDF
};

// One job line; refused when it is not one.
Result<PrintJob> read_print_job(std::string_view line);
// The job as the page receives it (JSON object).
std::string print_job_json(const PrintJob& job);
// The report line for a job: {"ok":true}, {"ok":true,"page":...} or {"ok":false,"error":...},
// after the prefix.
std::string batch_report_line(const std::optional<std::string>& error, const std::optional<std::string>& page = std::nullopt);

class PrintBatch {
public:
    // `report` writes one line to the driver; `finished` runs once no job is left and the input
    // has ended.
    PrintBatch(std::function<void(const std::string&)> report, std::function<void()> finished)
        : report_(std::move(report)), finished_(std::move(finished)) {}

    // From the driver.
    void job_line(std::string_view line);
    void input_ended();

    // From the page: the next job's JSON, or null once the input has ended; held until there is one.
    void next(ReplyFn reply);
    // From the page: the job it took last is done, with the failure text when it failed.
    Reply done(const rapidjson::Value& args);

private:
    void hand_out();

    std::function<void(const std::string&)> report_;
    std::function<void()> finished_;
    struct Queued {
        std::optional<PrintJob> job;
        std::string refusal;  // why the line is no job
    };
    std::deque<Queued> queue_;
    std::optional<ReplyFn> waiting_;
    bool in_progress_ = false;
    bool ended_ = false;
    bool finished_sent_ = false;
};

}  // namespace ebelge::shell
