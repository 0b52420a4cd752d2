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

}  // namespace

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
    if (waiting_) (*waiting_)(reply_text(JsonReply::failure("Another page already waits for a print job")));
    waiting_ = std::move(reply);
    hand_out();
}

JsonReply PrintBatch::done(const rapidjson::Value& args) {
    if (!in_progress_) return JsonReply::failure("No print job is in progress");
    std::optional<std::string> error, page;
    if (args.IsObject()) {
        error = member_text(args, "error");
        page = member_text(args, "page");
    }
    in_progress_ = false;
    report_(batch_report_line(error, page));
    hand_out();
    return JsonReply::success("null");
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
        reply(reply_text(JsonReply::success(job)));
        return;
    }
    if (ended_ && queue_.empty() && !in_progress_) {
        if (waiting_) {
            ReplyFn reply = std::move(*waiting_);
            waiting_.reset();
            reply(reply_text(JsonReply::success("null")));
        }
        if (!finished_sent_ && finished_) {
            finished_sent_ = true;
            finished_();
        }
    }
}

}  // namespace ebelge::shell
