#pragma once
// One child process of the host's: started with its standard streams wired to us, watched with a
// deadline, stopped at once when asked, and always reaped. The transform helpers and the CLI's
// PDF viewers are both run through it. Plain POSIX.
#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "model/host_error.hpp"

namespace ebelge::transform {

using Clock = std::chrono::steady_clock;

struct SpawnOptions {
    std::vector<std::string> argv;        // argv[0]: the program's path
    std::vector<std::string> environment;  // NAME=value entries put over ours
    // One duplex socket on its stdin and stdout (a helper answering requests), or a pipe each,
    // its stderr too (a program whose output is read line by line).
    enum class Wiring { socket, pipes } wiring = Wiring::socket;
    bool own_group = false;  // a process group of its own: kill() ends its own children with it
};

class ChildProcess {
public:
    // The child, or why it could not start: an IoError with the system's text when no socket or
    // pipe could be made, an Unsupported one with it when the program could not be run.
    static Result<ChildProcess> spawn(const SpawnOptions& options);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();  // kill() and reap() when still running

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int input() const { return input_; }    // our end of its stdin (the socket with Wiring::socket)
    int output() const { return output_; }  // our end of its stdout, non-blocking (the same socket)
    int errors() const { return errors_; }  // its stderr, non-blocking; -1 with Wiring::socket

    void close_input();   // no more to say: the child sees its input end (pipes only)
    void kill();          // SIGKILL, to its group with own_group; it is reaped by reap()
    int reap();           // waits for its end; its wait status. Every descriptor is closed.
    // Waits until `deadline` for it to end by itself, then kills it; its wait status.
    int reap_by(Clock::time_point deadline);

private:
    ChildProcess() = default;
    void close_descriptors();

    pid_t pid_ = -1;
    bool own_group_ = false;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
};

// Writes all of `bytes` to a blocking `fd`; false when the other side has gone.
bool write_all(int fd, std::string_view bytes);

// One wait of poll() on `watch`, for at most a second and never past `deadline`, so that a
// caller looping on it may look at anything else it waits for between two.
enum class Polled { ready, idle, deadline_passed, failed };
Polled poll_once(pollfd* watch, std::size_t count, Clock::time_point deadline);

}  // namespace ebelge::transform
