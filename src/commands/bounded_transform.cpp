#include "commands/bounded_transform.hpp"

#include <fcntl.h>
#include <libxml/xmlmemory.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    static const char answer[] = {kOutOfMemory};
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, answer, 1);
    std::_Exit(3);
}

bool read_exactly(int fd, char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

unsigned long long number_after(int argc, char** argv, const char* name, unsigned long long fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return std::strtoull(argv[i + 1], nullptr, 10);
    }
    return fallback;
}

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

// Sends `request` and reads the answer until the helper closes its end, within `deadline`.
Exchange exchange(int fd, const std::string& request, std::string& answer, std::size_t answer_cap,
                  std::chrono::steady_clock::time_point deadline) {
    std::size_t sent = 0;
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
                if (sent == request.size()) ::shutdown(fd, SHUT_WR);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                sent = request.size();  // the helper stopped reading; its answer or status says why
            }
        }
        if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n == 0) return Exchange::done;
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return errno == ECONNRESET ? Exchange::done : Exchange::broken;
            }
            answer.append(buffer, static_cast<std::size_t>(n));
            if (answer.size() > answer_cap) return Exchange::too_large;
        }
    }
}

}  // namespace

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
                                         const TransformLimits& steps, const std::string& helper) {
    if (helper.empty()) return {false, "XSLT transform failed: the transform helper telvaro-ebelge-xslt is missing"};
    const std::vector<std::string> args = {
        "--cpu",          std::to_string(process.cpu_seconds),
        "--memory",       std::to_string(process.memory_bytes),
        "--output",       std::to_string(process.output_bytes),
        "--depth",        std::to_string(steps.max_template_depth),
        "--vars",         std::to_string(steps.max_template_vars),
        "--instructions", std::to_string(steps.max_instructions),
        "--xpath-steps",  std::to_string(steps.max_xpath_steps),
    };
    Spawned child = spawn_helper(helper, args);
    if (child.pid < 0) return {false, child.error};

    std::string request;
    request.reserve(16 + xml.size() + xslt.size());
    put_length(request, xml.size());
    put_length(request, xslt.size());
    request.append(xml);
    request.append(xslt);

    // CPU time is the helper's real bound; the wall clock only catches a helper that waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2 * process.cpu_seconds + 10);
    std::string answer;
    const Exchange outcome = exchange(child.socket, request, answer, process.output_bytes + 1, deadline);
    ::close(child.socket);
    if (outcome != Exchange::done) ::kill(child.pid, SIGKILL);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }

    if (outcome == Exchange::too_large) return {false, output_limit_text(process.output_bytes)};
    if (outcome == Exchange::timed_out) return {false, cpu_limit_text(process.cpu_seconds)};
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGXCPU || (sig == SIGKILL && outcome == Exchange::done)) return {false, cpu_limit_text(process.cpu_seconds)};
        if (!answer.empty() && answer.front() == kOutOfMemory) return {false, memory_limit_text(process.memory_bytes)};
        return {false, "XSLT transform failed: the transform stopped unexpectedly (signal " + std::to_string(sig) + ")"};
    }
    if (answer.empty()) {
        return {false, "XSLT transform failed: the transform helper gave no answer (exit status " +
                           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")"};
    }
    switch (answer.front()) {
        case kOk: return {true, answer.substr(1)};
        case kFailed: return {false, answer.substr(1)};
        case kOutOfMemory: return {false, memory_limit_text(process.memory_bytes)};
        case kTooLarge: return {false, output_limit_text(process.output_bytes)};
        default: return {false, "XSLT transform failed: the transform helper answered out of turn"};
    }
}

int serve_transform_request(int argc, char** argv, int in, int out) {
    ProcessLimits process;
    process.cpu_seconds = static_cast<unsigned>(number_after(argc, argv, "--cpu", process.cpu_seconds));
    process.memory_bytes = number_after(argc, argv, "--memory", process.memory_bytes);
    process.output_bytes = number_after(argc, argv, "--output", process.output_bytes);
    TransformLimits steps;
    steps.max_template_depth = static_cast<int>(number_after(argc, argv, "--depth", steps.max_template_depth));
    steps.max_template_vars = static_cast<int>(number_after(argc, argv, "--vars", steps.max_template_vars));
    steps.max_instructions = number_after(argc, argv, "--instructions", steps.max_instructions);
    steps.max_xpath_steps = number_after(argc, argv, "--xpath-steps", steps.max_xpath_steps);

    if (process.cpu_seconds > 0) {
        rlimit cpu{process.cpu_seconds, process.cpu_seconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
    }
    if (process.memory_bytes > 0 && memory_limit_applies()) {
        rlimit memory{process.memory_bytes, process.memory_bytes};
        ::setrlimit(RLIMIT_AS, &memory);
    }
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // Every allocation of libxml2 and libxslt goes through these, so running out is seen.
    xmlMemSetup(std::free, counting_malloc, counting_realloc, counting_strdup);
    std::set_new_handler(on_new_failure);

    char lengths[16];
    if (!read_exactly(in, lengths, sizeof lengths)) return 2;
    const std::uint64_t xml_size = get_length(lengths);
    const std::uint64_t xslt_size = get_length(lengths + 8);
    std::string xml(xml_size, '\0');
    std::string xslt(xslt_size, '\0');
    if (!read_exactly(in, xml.data(), xml.size()) || !read_exactly(in, xslt.data(), xslt.size())) return 2;

    TransformResult result = apply_stylesheet(xml, xslt, steps);
    xml = std::string();
    xslt = std::string();
    if (out_of_memory) {
        const char answer = kOutOfMemory;
        return write_all(out, &answer, 1) ? 0 : 2;
    }
    if (result.ok && process.output_bytes > 0 && result.text.size() > process.output_bytes) {
        const char answer = kTooLarge;
        return write_all(out, &answer, 1) ? 0 : 2;
    }
    const char kind = result.ok ? kOk : kFailed;
    return write_all(out, &kind, 1) && write_all(out, result.text.data(), result.text.size()) ? 0 : 2;
}

}  // namespace ebelge::commands
