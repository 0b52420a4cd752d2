/*
 * Queues the driver's job lines and gives them to the page one at a time, reporting each outcome
 * in the order the lines came. job_line, input_ended, next and done record what happened and then
 * call hand_out, the one place that takes entries off the queue and decides what follows. They
 * share the queue, the waiting reply and the flags without a lock, so calls must not overlap.
 */
#include "lib/shell/print_batch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/shell/protocol.hpp"
#include "model/json_writer.hpp"

namespace ebelge::shell {
namespace {

std::optional<std::string> member_text(const rapidjson::Value& object, const char* key) {
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsString()) return std::nullopt;
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

// A "report" job's markup, written by the driver for this job alone.
Result<std::string> read_markup(const std::string& path) {
    const auto failure = [&](int error) {
        return HostError{ErrorCode::IoError, "Cannot read the report page " + path + ": " + std::strerror(error)};
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    std::string markup;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Kept before close, which may set errno itself.
            const int error = errno;
            ::close(fd);
            return failure(error);
        }
        if (got == 0) break;
        markup.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return markup;
}

}  // namespace

void PrintBatch::job_line(std::string_view line) {
    if (line.empty()) return;
    auto job = read_print_job(line);
    // Reports keep the lines' order: a refused line is answered when its turn comes.
    if (!job) {
        queue_.push_back(Queued{std::nullopt, job.error().message, {}});
    } else if (job.value().view == "report") {
        // Read as the line arrives; a failed read is queued like a refused line, so its report
        // keeps its place.
        auto markup = read_markup(job.value().file);
        if (markup) {
            queue_.push_back(Queued{std::move(job.value()), {}, std::move(markup.value())});
        } else {
            queue_.push_back(Queued{std::nullopt, markup.error().message, {}});
        }
    } else {
        queue_.push_back(Queued{std::move(job.value()), {}, {}});
    }
    hand_out();
}

void PrintBatch::input_ended() {
    ended_ = true;
    hand_out();
}

void PrintBatch::next(ReplyFn reply) {
    // Only one reply can wait, so the earlier one is answered with a failure before it is
    // replaced.
    if (waiting_) (*waiting_)(JsonReply::failure("Another page already waits for a print job"));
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
    // Cleared before hand_out, which gives out nothing while a job is in progress. The report goes
    // first because hand_out may report refused lines queued behind this job.
    in_progress_ = false;
    report_(batch_report_line(error, page));
    hand_out();
    return JsonReply::success("null");
}

// With a refused line, job A and another refused line queued and a page waiting, the first is
// reported and A handed out; the last is reported only after done is called for A.
void PrintBatch::hand_out() {
    // A refused line's turn: reported without reaching the page.
    while (!in_progress_ && !queue_.empty() && !queue_.front().job) {
        report_(batch_report_line(queue_.front().refusal));
        queue_.pop_front();
    }
    if (waiting_ && !in_progress_ && !queue_.empty()) {
        // Moved out and cleared before the call, so that a new request made from within the reply
        // finds no stale one waiting.
        ReplyFn reply = std::move(*waiting_);
        waiting_.reset();
        in_progress_ = true;
        std::string job = print_job_json(*queue_.front().job);
        if (queue_.front().job->view == "report") {
            // Takes off the closing brace so that html can be added as the object's last member.
            job.pop_back();
            job += ",\"html\":" + json_string(queue_.front().markup) + "}";
        }
        queue_.pop_front();
        reply(JsonReply::success(job));
        return;
    }
    // The end waits for the job in progress, whose done call comes back here. A request made after
    // that gets null at once, but finished_ runs a single time.
    if (ended_ && queue_.empty() && !in_progress_) {
        if (waiting_) {
            ReplyFn reply = std::move(*waiting_);
            waiting_.reset();
            reply(JsonReply::success("null"));
        }
        if (!finished_sent_ && finished_) {
            finished_sent_ = true;
            finished_();
        }
    }
}

}  // namespace ebelge::shell
