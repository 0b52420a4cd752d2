#include "transform/helper_pool.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "transform/child_process.hpp"
#include "transform/helper_protocol.hpp"

namespace ebelge::transform {
namespace {

std::string mib(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 30) && bytes % (std::size_t{1} << 30) == 0) {
        return std::to_string(bytes >> 30) + " GiB";
    }
    return std::to_string(bytes >> 20) + " MiB";
}

std::string cpu_limit_text(unsigned seconds) {
    return "XSLT transform failed: CPU time limit of " + std::to_string(seconds) + " s reached";
}
std::string memory_limit_text(std::size_t bytes) {
    return "XSLT transform failed: memory limit of " + mib(bytes) + " reached";
}
std::string output_limit_text(std::size_t bytes) {
    return "XSLT transform failed: output limit of " + mib(bytes) + " reached";
}

// ---------------------------------------------------------------------------------------
// The asking side.

Result<ChildProcess> spawn_helper(const std::string& helper) {
    auto child = ChildProcess::spawn({{helper}, {}, SpawnOptions::Wiring::socket, false});
    if (child) return child;
    const HostError& error = child.error();
    if (error.code == ErrorCode::IoError) return transform_failure("XSLT transform failed: no socket for the helper: " + error.message);
    return transform_failure("XSLT transform failed: the helper " + helper + " could not start: " + error.message);
}

enum class Exchange { done, too_large, timed_out, broken };

// Sends `request` and reads one framed answer (kind, length, text) into `answer`, within
// `deadline`. The text may be at most `text_cap` bytes.
Exchange exchange(int fd, const std::string& request, std::string& answer, std::size_t text_cap,
                  Clock::time_point deadline) {
    std::size_t sent = 0;
    std::size_t wanted = wire::kAnswerHead;  // the frame's head; then the text's length is known
    char buffer[1 << 16];
    for (;;) {
        pollfd watch{fd, static_cast<short>(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0};
        const Polled polled = poll_once(&watch, 1, deadline);
        if (polled == Polled::deadline_passed) return Exchange::timed_out;
        if (polled == Polled::failed) return Exchange::broken;
        if (polled == Polled::idle) continue;
        if ((watch.revents & POLLOUT) && sent < request.size()) {
            ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                sent = request.size();  // the helper stopped reading; its answer or its end says why
            }
        }
        if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, wanted - answer.size()), 0);
            if (n == 0) return Exchange::broken;
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return Exchange::broken;
            }
            answer.append(buffer, static_cast<std::size_t>(n));
            if (answer.size() == wire::kAnswerHead && wanted == wire::kAnswerHead) {
                const std::uint64_t length = wire::get_length(answer.data() + 1);
                if (length > text_cap) return Exchange::too_large;
                wanted = wire::kAnswerHead + length;
            }
            if (answer.size() == wanted) return Exchange::done;
        }
    }
}

// Helpers that answered their last request and wait for the next, so that a page does not
// pay for starting a process and loading libxslt. One that failed or ran out is never reused.
struct Idle {
    std::string helper;
    ChildProcess child;
};
std::mutex idle_mutex;
std::vector<Idle> idle_helpers;
constexpr std::size_t kMaxIdle = 2;

Result<ChildProcess> take_helper(const std::string& helper) {
    {
        std::lock_guard lock(idle_mutex);
        for (auto it = idle_helpers.begin(); it != idle_helpers.end(); ++it) {
            if (it->helper != helper) continue;
            ChildProcess ready = std::move(it->child);
            idle_helpers.erase(it);
            return ready;
        }
    }
    return spawn_helper(helper);
}

void give_back(const std::string& helper, ChildProcess child) {
    std::lock_guard lock(idle_mutex);
    if (idle_helpers.size() < kMaxIdle) idle_helpers.push_back({helper, std::move(child)});
    // else the child goes with this scope: killed and reaped
}

// Transforms that may be cancelled, by ticket: the helper running each, and the tickets
// cancelled before their transform began.
std::mutex tickets_mutex;
std::map<std::string, pid_t> running_tickets;
std::map<std::string, bool> cancelled_running;
std::deque<std::string> cancelled_early;
constexpr std::size_t kMaxEarlyCancels = 64;

// Registers `pid` as running `ticket`; false when the ticket was cancelled already.
bool begin_ticket(const std::string& ticket, pid_t pid) {
    if (ticket.empty()) return true;
    std::lock_guard lock(tickets_mutex);
    for (auto it = cancelled_early.begin(); it != cancelled_early.end(); ++it) {
        if (*it != ticket) continue;
        cancelled_early.erase(it);
        return false;
    }
    running_tickets[ticket] = pid;
    return true;
}

// Ends the registration; true when the ticket was cancelled while it ran (its helper is then
// killed or about to be).
bool end_ticket(const std::string& ticket) {
    if (ticket.empty()) return false;
    std::lock_guard lock(tickets_mutex);
    running_tickets.erase(ticket);
    return cancelled_running.erase(ticket) > 0;
}

}  // namespace

const std::string_view kTransformCancelled = "XSLT transform cancelled";

void cancel_transform(const std::string& ticket) {
    if (ticket.empty()) return;
    std::lock_guard lock(tickets_mutex);
    if (auto it = running_tickets.find(ticket); it != running_tickets.end()) {
        // The helper is reaped only after its ticket ends, so the pid is still this helper's.
        ::kill(it->second, SIGKILL);
        cancelled_running[ticket] = true;
        return;
    }
    cancelled_early.push_back(ticket);
    if (cancelled_early.size() > kMaxEarlyCancels) cancelled_early.pop_front();
}

std::string find_transform_helper() {
    if (const char* given = std::getenv("TELVARO_EBELGE_XSLT_HELPER"); given != nullptr && *given != '\0') {
        return given;
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    for (const auto& candidate : {self.parent_path() / "telvaro-ebelge-xslt",
                                  self.parent_path() / ".." / "libexec" / "telvaro-ebelge" / "telvaro-ebelge-xslt"}) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

TransformResult apply_stylesheet_bounded(std::string_view xml, std::string_view xslt, const ProcessLimits& process,
                                         const TransformLimits& steps, const std::string& helper,
                                         const std::string& ticket) {
    if (helper.empty()) return transform_failure("XSLT transform failed: the transform helper telvaro-ebelge-xslt is missing");
    std::string request;
    request.reserve(wire::kHeaderFields * 8 + xml.size() + xslt.size());
    for (std::uint64_t field : {std::uint64_t{xml.size()}, std::uint64_t{xslt.size()}, std::uint64_t{process.cpu_seconds},
                                std::uint64_t{process.memory_bytes}, std::uint64_t{process.output_bytes},
                                static_cast<std::uint64_t>(std::max(0, steps.max_template_depth)),
                                static_cast<std::uint64_t>(std::max(0, steps.max_template_vars)),
                                std::uint64_t{steps.max_instructions}, std::uint64_t{steps.max_xpath_steps}}) {
        wire::put_length(request, field);
    }
    request.append(xml);
    request.append(xslt);

    // A helper kept from before may have gone (ended by hand, or the system); one new try then.
    for (int attempt = 0;; ++attempt) {
        Result<ChildProcess> taken = take_helper(helper);
        if (!taken) return std::move(taken).take_error();
        ChildProcess child = std::move(taken).value();
        if (!begin_ticket(ticket, child.pid())) {
            give_back(helper, std::move(child));
            return transform_failure(std::string(kTransformCancelled));
        }
        // CPU time is the helper's real bound; the wall clock only catches a helper that waits.
        const auto deadline = Clock::now() + std::chrono::seconds(2 * process.cpu_seconds + 10);
        std::string answer;
        const std::size_t cap = process.output_bytes > 0 ? process.output_bytes : std::numeric_limits<std::size_t>::max() / 2;
        const Exchange outcome = exchange(child.output(), request, answer, cap, deadline);
        if (end_ticket(ticket)) {
            child.kill();
            child.reap();
            return transform_failure(std::string(kTransformCancelled));
        }
        if (outcome == Exchange::done && answer.front() == wire::kOk) {
            give_back(helper, std::move(child));
            return answer.substr(wire::kAnswerHead);
        }
        if (outcome == Exchange::done && answer.front() == wire::kFailed) {
            give_back(helper, std::move(child));  // an ordinary failure: the helper is as good as before
            return transform_failure(answer.substr(wire::kAnswerHead));
        }
        // Anything else: this helper is done. Its exit says what happened.
        if (outcome != Exchange::broken) child.kill();
        const int status = child.reap();
        if (outcome == Exchange::too_large) return transform_failure(output_limit_text(process.output_bytes));
        if (outcome == Exchange::timed_out) return transform_failure(cpu_limit_text(process.cpu_seconds));
        if (!answer.empty() && answer.front() == wire::kOutOfMemory)
            return transform_failure(memory_limit_text(process.memory_bytes));
        if (!answer.empty() && answer.front() == wire::kTooLarge) return transform_failure(output_limit_text(process.output_bytes));
        if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
            return transform_failure(cpu_limit_text(process.cpu_seconds));
        }
        if (answer.empty() && attempt == 0 && WIFEXITED(status)) continue;  // a kept helper that had ended
        if (WIFSIGNALED(status)) {
            return transform_failure("XSLT transform failed: the transform stopped unexpectedly (signal " +
                                     std::to_string(WTERMSIG(status)) + ")");
        }
        return transform_failure("XSLT transform failed: the transform helper gave no answer (exit status " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    }
}

}  // namespace ebelge::transform
