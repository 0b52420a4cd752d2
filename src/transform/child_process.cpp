/*
 * Starts a program with its standard streams tied to descriptors held here, and sees to it that
 * the process is waited for. spawn() makes the stream ends, hands the child its own and keeps the
 * rest in a ChildProcess, whose pid_ is above zero while a child is still to be reaped. Moving
 * passes that duty on; the destructor meets it with kill() and then reap(). With a socket, input_
 * and output_ hold the same number, so closing code treats them as one.
 */
#include "transform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace ebelge::transform {
namespace {

// Our environment, with the given NAME=value entries put over it.
std::vector<std::string> child_environment(const std::vector<std::string>& over) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        bool replaced = false;
        for (const std::string& o : over) {
            // Names are compared with their '=' included: "PATH=/bin" yields "PATH=", which an
            // override of "PATHEXT=x" does not match.
            if (text.substr(0, text.find('=') + 1) == std::string_view(o).substr(0, o.find('=') + 1)) replaced = true;
        }
        if (!replaced) env.emplace_back(text);
    }
    env.insert(env.end(), over.begin(), over.end());
    return env;
}

// The pointers reach into `texts`, which must outlive them unchanged. The null at the end is the
// terminator posix_spawn expects.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

void close_all(std::initializer_list<int> fds) {
    for (int fd : fds) {
        if (fd >= 0) ::close(fd);
    }
}

HostError no_descriptors() { return {ErrorCode::IoError, std::strerror(errno)}; }

void set_non_blocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

Result<ChildProcess> ChildProcess::spawn(const SpawnOptions& options) {
    // Ours and theirs: the child's stdin, stdout and stderr ends are closed here once it has them.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (options.wiring == SpawnOptions::Wiring::socket) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return no_descriptors();
        in[0] = pair[1];
        in[1] = pair[0];
    } else {
        if (::pipe2(in, O_CLOEXEC) != 0) return no_descriptors();
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            // Taken before the closes, which may overwrite errno. `err` needs no closing, as its
            // pipe is the last one tried.
            const HostError error = no_descriptors();
            close_all({in[0], in[1], out[0], out[1]});
            return error;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    // With the socket out[1] is still -1, so the one end serves as both stdin and stdout, and
    // stderr stays the one inherited from us.
    posix_spawn_file_actions_adddup2(&actions, out[1] >= 0 ? out[1] : in[0], STDOUT_FILENO);
    if (err[1] >= 0) posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.own_group) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group numbered like the child's pid, which lets kill() address it as
        // -pid_.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    std::vector<std::string> argv_texts = options.argv;
    std::vector<std::string> env_texts;
    auto argv = pointers(argv_texts);
    std::vector<char*> envp;
    if (!options.environment.empty()) {
        env_texts = child_environment(options.environment);
        envp = pointers(env_texts);
    }
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv_texts.front().c_str(), &actions, &attributes, argv.data(),
                                     envp.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // If our copy of out[1] stayed open, reading the child's output would never reach its end.
    close_all({in[0], out[1], err[1]});
    if (failed != 0) {
        close_all({in[1], out[0], err[0]});
        return HostError{ErrorCode::Unsupported, std::strerror(failed)};
    }
    ChildProcess child;
    child.pid_ = pid;
    child.own_group_ = options.own_group;
    child.input_ = in[1];
    child.output_ = out[0] >= 0 ? out[0] : in[1];
    child.errors_ = err[0];
    set_non_blocking(child.output_);
    if (child.errors_ >= 0) set_non_blocking(child.errors_);
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      own_group_(other.own_group_),
      input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)),
      errors_(std::exchange(other.errors_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        if (running()) {
            kill();
            reap();
        }
        close_descriptors();
        pid_ = std::exchange(other.pid_, -1);
        own_group_ = other.own_group_;
        input_ = std::exchange(other.input_, -1);
        output_ = std::exchange(other.output_, -1);
        errors_ = std::exchange(other.errors_, -1);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (running()) {
        kill();
        reap();
    }
    close_descriptors();
}

void ChildProcess::close_descriptors() {
    // A shared socket is closed once, through input_ below; a second close could hit a number
    // already reused by another thread.
    if (output_ >= 0 && output_ != input_) ::close(output_);
    close_all({input_, errors_});
    input_ = output_ = errors_ = -1;
}

void ChildProcess::close_input() {
    // The socket also carries the child's output, so it stays open here.
    if (input_ < 0 || input_ == output_) return;
    ::close(input_);
    input_ = -1;
}

void ChildProcess::kill() {
    // The guard matters: with pid_ at -1, kill() would signal every process we have permission
    // for.
    if (pid_ > 0) ::kill(own_group_ ? -pid_ : pid_, SIGKILL);
}

int ChildProcess::reap() {
    // Closing first keeps a child that is blocked on writing to us from holding up the wait below.
    close_descriptors();
    int status = 0;
    if (pid_ <= 0) return status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

int ChildProcess::reap_by(Clock::time_point deadline) {
    close_input();
    int status = 0;
    if (pid_ <= 0) return status;
    // Zero means the child still runs. Nothing reads its output here, so a child blocked on a full
    // pipe lasts until the deadline.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill();
            return reap();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    close_descriptors();
    return status;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

Polled poll_once(pollfd* watch, std::size_t count, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Polled::deadline_passed;
    // With 2500 ms left this waits 1000, with 300 left it waits 300. An interrupted wait counts as
    // idle, so the caller simply loops.
    const int ready = ::poll(watch, count, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return Polled::failed;
    return ready > 0 ? Polled::ready : Polled::idle;
}

}  // namespace ebelge::transform
