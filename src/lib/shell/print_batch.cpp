#include "lib/shell/print_batch.hpp"

#include "lib/shell/protocol.hpp"
#include "model/json_writer.hpp"

namespace ebelge::shell {
namespace {

std::optional<std::string> member_text(const rapidjson::Value& object, const char* key) {
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsString()) return std::nullopt;
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

bool is_absolute_file(const std::string& path) {
    return !path.empty() && path.front() == '/' && path.back() != '/' && path.find('\0') == std::string::npos;
}

}  // namespace

Result<PrintJob> read_print_job(std::string_view line) {
    rapidjson::Document doc;
    doc.Parse(line.data(), line.size());
    const auto refuse = [](const std::string& why) { return HostError{ErrorCode::InvalidArguments, "Invalid print job: " + why}; };
    if (doc.HasParseError() || !doc.IsObject()) return refuse("not a JSON object");
    PrintJob job;
    auto file = member_text(doc, "file");
    auto view = member_text(doc, "view");
    auto output = member_text(doc, "output");
    if (!file || !is_absolute_file(*file)) return refuse("`file` must be an absolute path");
    if (!output || !is_absolute_file(*output)) return refuse("`output` must be an absolute path");
    if (!view || (*view != "official" && *view != "detailed" && *view != "layout")) {
        return refuse("`view` must be \"official\", \"detailed\" or \"layout\"");
    }
    return PrintJob{std::move(*file), std::move(*view), std::move(*output)};
}

std::string print_job_json(const PrintJob& job) {
    return "{\"file\":" + json_string(job.file) + ",\"view\":" + json_string(job.view) +
           ",\"output\":" + json_string(job.output) + "}";
}

std::string batch_report_line(const std::optional<std::string>& error, const std::optional<std::string>& page) {
    const std::string body = error  ? "{\"ok\":false,\"error\":" + json_string(*error) + "}"
                             : page ? "{\"ok\":true,\"page\":" + json_string(*page) + "}"
                                    : "{\"ok\":true}";
    return std::string(kBatchReportPrefix) + body;
}

void PrintBatch::job_line(std::string_view line) {
    if (line.empty()) return;
    auto job = read_print_job(line);
    // Reports keep the lines' order: a refused line is answered when its turn comes.
    if (job) {
        queue_.push_back(Queued{std::move(job.value()), {}});
    } else {
        queue_.push_back(Queued{std::nullopt, job.error().message});
    }
    hand_out();
}

void PrintBatch::input_ended() {
    ended_ = true;
    hand_out();
}

void PrintBatch::next(ReplyFn reply) {
    if (waiting_) (*waiting_)(reply_text(Reply::failure("Another page already waits for a print job")));
    waiting_ = std::move(reply);
    hand_out();
}

Reply PrintBatch::done(const rapidjson::Value& args) {
    if (!in_progress_) return Reply::failure("No print job is in progress");
    std::optional<std::string> error, page;
    if (args.IsObject()) {
        error = member_text(args, "error");
        page = member_text(args, "page");
    }
    in_progress_ = false;
    report_(batch_report_line(error, page));
    hand_out();
    return Reply::success("null");
}

void PrintBatch::hand_out() {
    // A refused line's turn: reported without reaching the page.
    while (!in_progress_ && !queue_.empty() && !queue_.front().job) {
        report_(batch_report_line(queue_.front().refusal));
        queue_.pop_front();
    }
    if (waiting_ && !in_progress_ && !queue_.empty()) {
        ReplyFn reply = std::move(*waiting_);
        waiting_.reset();
        in_progress_ = true;
        const std::string job = print_job_json(*queue_.front().job);
        queue_.pop_front();
        reply(reply_text(Reply::success(job)));
        return;
    }
    if (ended_ && queue_.empty() && !in_progress_) {
        if (waiting_) {
            ReplyFn reply = std::move(*waiting_);
            waiting_.reset();
            reply(reply_text(Reply::success("null")));
        }
        if (!finished_sent_ && finished_) {
            finished_sent_ = true;
            finished_();
        }
    }
}

}  // namespace ebelge::shell
