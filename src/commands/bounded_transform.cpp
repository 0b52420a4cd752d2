#include "commands/bounded_transform.hpp"

#include <fcntl.h>
#include <libxml/xmlmemory.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

extern char** environ;

namespace ebelge::commands {
namespace {

constexpr char kOk = 'O';
constexpr char kFailed = 'F';
constexpr char kOutOfMemory = 'M';
constexpr char kTooLarge = 'L';
// A request: xml length, xslt length, CPU seconds, memory bytes, output bytes, template depth,
// template variables, instructions, XPath steps; 8 little-endian bytes each. Then the texts.
// An answer: its kind, the text's length (8 bytes), the text.
constexpr std::size_t kHeaderFields = 9;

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
// The helper's side.

bool out_of_memory = false;

void* counting_malloc(std::size_t size) {
    void* p = std::malloc(size);
    if (p == nullptr) out_of_memory = true;
    return p;
}
void* counting_realloc(void* old, std::size_t size) {
    void* p = std::realloc(old, size);
    if (p == nullptr && size != 0) out_of_memory = true;
    return p;
}
char* counting_strdup(const char* text) {
    char* p = ::strdup(text);
    if (p == nullptr) out_of_memory = true;
    return p;
}

void on_new_failure() {
    static const char answer[9] = {kOutOfMemory};
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, answer, sizeof answer);
    std::_Exit(3);
}

// Moves all `size` bytes through `io` (::read or ::write), going on after interruptions; false
// when the other side ends or fails first.
template <typename Buffer, typename Io>
bool transfer_all(int fd, Buffer* data, std::size_t size, Io io) {
    while (size > 0) {
        ssize_t n = io(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_exactly(int fd, char* data, std::size_t size) { return transfer_all(fd, data, size, ::read); }

bool write_all(int fd, const char* data, std::size_t size) { return transfer_all(fd, data, size, ::write); }

// The two lengths are sent first, as 8 little-endian bytes each.
void put_length(std::string& frame, std::uint64_t length) {
    for (int i = 0; i < 8; ++i) frame.push_back(static_cast<char>((length >> (8 * i)) & 0xff));
}
std::uint64_t get_length(const char* bytes) {
    std::uint64_t length = 0;
    for (int i = 7; i >= 0; --i) length = (length << 8) | static_cast<unsigned char>(bytes[i]);
    return length;
}

bool memory_limit_applies() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;  // the sanitizers reserve far more address space than any limit allows
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

// ---------------------------------------------------------------------------------------
// The asking side.

struct Spawned {
    pid_t pid = -1;
    int socket = -1;
    std::string error;
};

Spawned spawn_helper(const std::string& helper, const std::vector<std::string>& args) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return {-1, -1, std::string("XSLT transform failed: no socket for the helper: ") + std::strerror(errno)};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(helper.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    if (failed != 0) {
        ::close(pair[0]);
        return {-1, -1, "XSLT transform failed: the helper " + helper + " could not start: " + std::strerror(failed)};
    }
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    return {pid, pair[0], {}};
}

enum class Exchange { done, too_large, timed_out, broken };

// Sends `request` and reads one framed answer (kind, length, text) into `answer`, within
// `deadline`. The text may be at most `text_cap` bytes.
Exchange exchange(int fd, const std::string& request, std::string& answer, std::size_t text_cap,
                  std::chrono::steady_clock::time_point deadline) {
    std::size_t sent = 0;
    std::size_t wanted = 9;  // the frame's head; then the text's length is known
    char buffer[1 << 16];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Exchange::timed_out;
        pollfd watch{fd, static_cast<short>(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) return Exchange::broken;
        if (ready <= 0) continue;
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
            if (answer.size() == 9 && wanted == 9) {
                const std::uint64_t length = get_length(answer.data() + 1);
                if (length > text_cap) return Exchange::too_large;
                wanted = 9 + length;
            }
            if (answer.size() == wanted) return Exchange::done;
        }
    }
}

// Helpers that answered their last request and wait for the next, so that a page does not
// pay for starting a process and loading libxslt. One that failed or ran out is never reused.
struct Idle {
    std::string helper;
    pid_t pid;
    int socket;
};
std::mutex idle_mutex;
std::vector<Idle> idle_helpers;
constexpr std::size_t kMaxIdle = 2;

Spawned take_helper(const std::string& helper) {
    {
        std::lock_guard lock(idle_mutex);
        for (auto it = idle_helpers.begin(); it != idle_helpers.end(); ++it) {
            if (it->helper != helper) continue;
            Spawned ready{it->pid, it->socket, {}};
            idle_helpers.erase(it);
            return ready;
        }
    }
    return spawn_helper(helper, {});
}

void end_helper(const Spawned& child) {
    ::close(child.socket);
    ::kill(child.pid, SIGKILL);
    while (::waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void give_back(const std::string& helper, const Spawned& child) {
    {
        std::lock_guard lock(idle_mutex);
        if (idle_helpers.size() < kMaxIdle) {
            idle_helpers.push_back({helper, child.pid, child.socket});
            return;
        }
    }
    end_helper(child);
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
    request.reserve(kHeaderFields * 8 + xml.size() + xslt.size());
    for (std::uint64_t field : {std::uint64_t{xml.size()}, std::uint64_t{xslt.size()}, std::uint64_t{process.cpu_seconds},
                                std::uint64_t{process.memory_bytes}, std::uint64_t{process.output_bytes},
                                static_cast<std::uint64_t>(std::max(0, steps.max_template_depth)),
                                static_cast<std::uint64_t>(std::max(0, steps.max_template_vars)),
                                std::uint64_t{steps.max_instructions}, std::uint64_t{steps.max_xpath_steps}}) {
        put_length(request, field);
    }
    request.append(xml);
    request.append(xslt);

    // A helper kept from before may have gone (ended by hand, or the system); one new try then.
    for (int attempt = 0;; ++attempt) {
        Spawned child = take_helper(helper);
        if (child.pid < 0) return transform_failure(child.error);
        if (!begin_ticket(ticket, child.pid)) {
            give_back(helper, child);
            return transform_failure(std::string(kTransformCancelled));
        }
        // CPU time is the helper's real bound; the wall clock only catches a helper that waits.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2 * process.cpu_seconds + 10);
        std::string answer;
        const std::size_t cap = process.output_bytes > 0 ? process.output_bytes : std::numeric_limits<std::size_t>::max() / 2;
        const Exchange outcome = exchange(child.socket, request, answer, cap, deadline);
        if (end_ticket(ticket)) {
            end_helper(child);
            return transform_failure(std::string(kTransformCancelled));
        }
        if (outcome == Exchange::done && answer.front() == kOk) {
            give_back(helper, child);
            return answer.substr(9);
        }
        if (outcome == Exchange::done && answer.front() == kFailed) {
            give_back(helper, child);  // an ordinary failure: the helper is as good as before
            return transform_failure(answer.substr(9));
        }
        // Anything else: this helper is done. Its exit says what happened.
        ::close(child.socket);
        if (outcome != Exchange::broken) ::kill(child.pid, SIGKILL);
        int status = 0;
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (outcome == Exchange::too_large) return transform_failure(output_limit_text(process.output_bytes));
        if (outcome == Exchange::timed_out) return transform_failure(cpu_limit_text(process.cpu_seconds));
        if (!answer.empty() && answer.front() == kOutOfMemory)
            return transform_failure(memory_limit_text(process.memory_bytes));
        if (!answer.empty() && answer.front() == kTooLarge) return transform_failure(output_limit_text(process.output_bytes));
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

int serve_transform_request(int in, int out) {
    // The hard limits stay open so that each request may set its own soft ones.
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // Every allocation of libxml2 and libxslt goes through these, so running out is seen.
    xmlMemSetup(std::free, counting_malloc, counting_realloc, counting_strdup);
    std::set_new_handler(on_new_failure);
    // The heap stays with the helper between pages: giving it back to the system and faulting
    // it in again would cost more than the transform of a small page.
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);

    for (;;) {
        char header[kHeaderFields * 8];
        if (!read_exactly(in, header, sizeof header)) return 0;  // the asking side is done with us
        std::uint64_t field[kHeaderFields];
        for (std::size_t i = 0; i < kHeaderFields; ++i) field[i] = get_length(header + 8 * i);
        ProcessLimits process;
        process.cpu_seconds = static_cast<unsigned>(field[2]);
        process.memory_bytes = field[3];
        process.output_bytes = field[4];
        TransformLimits steps;
        steps.max_template_depth = static_cast<int>(field[5]);
        steps.max_template_vars = static_cast<int>(field[6]);
        steps.max_instructions = field[7];
        steps.max_xpath_steps = field[8];

        // CPU time counts over the process's life: the limit is what is used so far plus this
        // request's share.
        rusage used{};
        ::getrusage(RUSAGE_SELF, &used);
        const rlim_t spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1);
        rlimit cpu{process.cpu_seconds > 0 ? spent + process.cpu_seconds : RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (memory_limit_applies()) {
            rlimit memory{process.memory_bytes > 0 ? process.memory_bytes : RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_AS, &memory);
        }

        std::string xml(field[0], '\0');
        std::string xslt(field[1], '\0');
        if (!read_exactly(in, xml.data(), xml.size()) || !read_exactly(in, xslt.data(), xslt.size())) return 2;
        out_of_memory = false;
        TransformResult result = apply_stylesheet(xml, xslt, steps);
        xml = std::string();
        xslt = std::string();
        char kind = result ? kOk : kFailed;
        std::string text = result ? std::move(result).value() : std::move(result).take_error().message;
        if (out_of_memory) {
            kind = kOutOfMemory;
        } else if (kind == kOk && process.output_bytes > 0 && text.size() > process.output_bytes) {
            kind = kTooLarge;
        }
        if (kind == kOutOfMemory || kind == kTooLarge) text.clear();
        std::string frame(1, kind);
        put_length(frame, text.size());
        if (!write_all(out, frame.data(), frame.size()) || !write_all(out, text.data(), text.size())) return 2;
        if (kind == kOutOfMemory) return 3;  // libxml2 may be left half-way: no further requests
    }
}

}  // namespace ebelge::commands
