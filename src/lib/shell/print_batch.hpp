#pragma once
// The viewer's headless batch mode, driven by `telvaro-ebelge-cli pdf`: jobs arrive as lines
// (print_job.hpp); the page takes them one at a time
// (print_batch_next), prepares the document as the window would and prints it to the output
// PDF, then reports (print_batch_done). Each report is one line back to the driver. A "report"
// job's page of markup is read here and handed to the page with the job, as `html`.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "lib/dispatch/json_reply.hpp"
#include "lib/shell/backend.hpp"
#include "lib/shell/print_job.hpp"

namespace ebelge::shell {

using dispatch::JsonReply;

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
    JsonReply done(const rapidjson::Value& args);

private:
    void hand_out();

    std::function<void(const std::string&)> report_;
    std::function<void()> finished_;
    struct Queued {
        std::optional<PrintJob> job;
        std::string refusal;  // why the line is no job
        std::string markup;   // a "report" job's page, read from its file when the line came
    };
    std::deque<Queued> queue_;
    std::optional<ReplyFn> waiting_;
    bool in_progress_ = false;
    bool ended_ = false;
    bool finished_sent_ = false;
};

}  // namespace ebelge::shell
