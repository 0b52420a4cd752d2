#pragma once
// Single instance per user: a lock (flock) and a Unix-domain socket in a private per-user folder.
// Plain POSIX (Linux and macOS): the window side hooks the listening socket into its own event
// loop and gives each message to the shell (lib/shell/handoff.hpp).
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "model/host_error.hpp"

namespace ebelge::platform::instance {

struct ChannelPaths {
    std::string dir;     // private: owned by this user, mode 0700, not a symbolic link
    std::string lock;    // <dir>/<app id>.lock
    std::string socket;  // <dir>/<app id>.sock
};

// $XDG_RUNTIME_DIR/telvaro-ebelge when XDG_RUNTIME_DIR is set, otherwise
// <tmp>/telvaro-ebelge-<uid>. The folder is created with mode 0700 and checked by the
// private-folder rule (io/private_folder.hpp); a folder that breaks it is refused.
Result<ChannelPaths> private_channel_paths();

enum class Role {
    Primary,      // holds the lock; listen_fd receives hand-offs (or is -1 if the socket failed)
    Secondary,    // another copy holds the lock: hand off and exit
    Independent,  // no usable lock: run on our own, with no channel
};

struct Instance {
    Role role = Role::Independent;
    int lock_fd = -1;    // kept open (and locked) for the life of the primary
    int listen_fd = -1;  // non-blocking, close-on-exec
};

// Takes the lock; as primary removes a stale socket and listens on a fresh one.
Instance acquire_instance(const ChannelPaths& paths);

// The launcher (telvaro-ebelge) takes the lock and the socket, then becomes the window program
// with exec; both descriptors cross the exec, named in this variable as "<lock fd>,<listen fd>".
inline constexpr const char* kInheritedInstanceVariable = "TELVARO_EBELGE_INSTANCE_FDS";

// Lets a primary's descriptors survive exec and names them in the environment. false (and
// nothing changed) when the instance is not a primary with both descriptors.
bool pass_across_exec(const Instance& primary);

// The primary a launcher passed across exec, taken back: close-on-exec again, and the variable
// removed so that no child sees it. Anything else in the variable (descriptors that are not this
// channel's lock file, held by this process, and its listening socket) gives Role::Independent
// and closes nothing; no variable gives std::nullopt.
std::optional<Instance> take_inherited_instance(const ChannelPaths& paths);

// Connects to the running copy, retrying for `retry_for`, and sends the whole message.
// false when no channel answered in time (the caller then starts on its own).
bool send_to_running(const std::string& socket_path, const std::string& message,
                     std::chrono::milliseconds retry_for);

// Accepts one pending connection. Returns its fd (non-blocking, close-on-exec) only when the
// peer runs as this same user; other peers are closed at once. -1 when there is nothing to take.
int accept_same_user(int listen_fd);

enum class ReadState { NeedMore, Complete, TooLarge, Failed };

// Reads what is available on a non-blocking socket into `buffer`; Complete at end of stream.
// TooLarge as soon as the buffer would pass `limit`, so a flood never grows memory unbounded.
ReadState read_available(int fd, std::string& buffer, std::size_t limit);

}  // namespace ebelge::platform::instance
