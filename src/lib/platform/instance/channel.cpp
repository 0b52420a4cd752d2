/*
 * Gives each user one primary process, chosen by a file lock, and a socket on which it receives
 * messages from later starts. private_channel_paths supplies the paths and acquire_instance
 * settles the role. A primary can carry its two descriptors through exec with pass_across_exec,
 * and take_inherited_instance checks and reclaims them; a later start uses send_to_running
 * instead. The receiver pairs accept_same_user with read_available, where the sender's close marks
 * the end of a message. The lock must be held before the socket file is replaced.
 */
#include "channel.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "io/posix_file.hpp"
#include "io/private_folder.hpp"

namespace ebelge::platform::instance {
namespace {

constexpr const char* kAppId = "com.telvaro.ebelge";

// The path must fit with its terminating null, so on Linux, where the field has 108 bytes, 107
// characters pass and 108 are refused.
bool fill_address(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

Result<ChannelPaths> private_channel_paths() {
    std::string dir;
    const std::string runtime = env_or_empty("XDG_RUNTIME_DIR");
    // A relative value is ignored, as it would lead copies started in different folders to
    // different channels.
    if (!runtime.empty() && runtime.front() == '/') {
        dir = runtime + "/telvaro-ebelge";
    } else {
        std::string tmp = env_or_empty("TMPDIR");
        if (tmp.empty() || tmp.front() != '/') tmp = "/tmp";
        // The temporary folder is shared between users, so the user id keeps their channels apart:
        // user 1000 gets "/tmp/telvaro-ebelge-1000" by default.
        dir = tmp + "/telvaro-ebelge-" + std::to_string(::geteuid());
    }
    // An existing folder is normal after an earlier run. mkdir says nothing about its owner or
    // mode, so the check below decides whether it may be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        return HostError{ErrorCode::IoError, dir + ": " + os_error_text(error)};
    }
    if (auto checked = check_private_folder(dir); !checked) return std::move(checked).take_error();

    ChannelPaths paths{dir, dir + "/" + kAppId + ".lock", dir + "/" + kAppId + ".sock"};
    sockaddr_un probe;
    // The filled address is thrown away; this only finds an overlong path early, before a lock is
    // taken for it.
    if (!fill_address(paths.socket, probe)) {
        return HostError{ErrorCode::IoError, paths.socket + ": path too long for a socket"};
    }
    return paths;
}

Instance acquire_instance(const ChannelPaths& paths) {
    Instance instance;
    // O_NOFOLLOW refuses a symbolic link in place of the lock file. Nothing here deletes the file:
    // with a new one under the same name, two copies could each lock a different file.
    const int lock_fd = ::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) return instance;
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        const int lock_error = errno;  // close() may change errno
        ::close(lock_fd);
        // Only EWOULDBLOCK means that another copy holds the lock. Other errors say nothing about
        // a running copy, so there is nobody to hand over to.
        instance.role = lock_error == EWOULDBLOCK ? Role::Secondary : Role::Independent;
        return instance;
    }
    instance.role = Role::Primary;
    instance.lock_fd = lock_fd;

    // We hold the lock, so any socket file left behind belongs to a copy that is gone.
    ::unlink(paths.socket.c_str());
    sockaddr_un addr;
    if (!fill_address(paths.socket, addr)) return instance;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return instance;
    // bind creates the socket file and fails if the name exists, hence the unlink above. On
    // failure the instance stays primary with its lock, and listen_fd remains -1.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return instance;
    }
    instance.listen_fd = fd;
    return instance;
}

namespace {

bool set_close_on_exec(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFD, on ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC)) == 0;
}

// The channel's lock file, on which this process (this open file) holds the exclusive lock:
// taking it again through the same open file succeeds, while another holder would refuse.
bool is_held_lock(int fd, const std::string& path) {
    struct stat st{};
    struct stat named{};
    // Device and inode show that the descriptor and the path are the same file. The lock is tried
    // last, so an unrelated file is never locked.
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
           st.st_dev == named.st_dev && st.st_ino == named.st_ino && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// A socket listening at the channel's path.
bool is_listening_socket(int fd, const std::string& path) {
    int listening = 0;
    socklen_t len = sizeof listening;
    sockaddr_un addr{};
    socklen_t addr_len = sizeof addr;
    // SO_ACCEPTCONN is 1 only after listen, so a connected or merely bound socket is refused.
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || listening != 1) return false;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &addr_len) != 0 || addr.sun_family != AF_UNIX) return false;
    return std::strncmp(addr.sun_path, path.c_str(), sizeof addr.sun_path) == 0;
}

bool parse_fd(std::string_view text, int& fd) {
    // Nine digits at most keep the sum below within an int: 999999999 fits, while ten digits could
    // overflow. Signs and spaces fail the digit test.
    if (text.empty() || text.size() > 9) return false;
    fd = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        fd = fd * 10 + (c - '0');
    }
    return fd > 2;  // never the standard streams
}

}  // namespace

bool pass_across_exec(const Instance& primary) {
    if (primary.role != Role::Primary || primary.lock_fd < 0 || primary.listen_fd < 0) return false;
    const std::string value = std::to_string(primary.lock_fd) + "," + std::to_string(primary.listen_fd);
    if (!set_close_on_exec(primary.lock_fd, false) || !set_close_on_exec(primary.listen_fd, false) ||
        ::setenv(kInheritedInstanceVariable, value.c_str(), 1) != 0) {
        // Undoes a half-finished change, so that a failed call does not leak either descriptor
        // into the next program.
        set_close_on_exec(primary.lock_fd, true);
        set_close_on_exec(primary.listen_fd, true);
        return false;
    }
    return true;
}

std::optional<Instance> take_inherited_instance(const ChannelPaths& paths) {
    const char* raw = std::getenv(kInheritedInstanceVariable);
    if (!raw) return std::nullopt;
    // Copied first, because unsetenv may invalidate the pointer from getenv.
    const std::string value = raw;
    ::unsetenv(kInheritedInstanceVariable);
    Instance instance;
    const std::size_t comma = value.find(',');
    int lock_fd = -1;
    int listen_fd = -1;
    // Expects a form such as "3,4". The tests run left to right, so the descriptors are examined
    // only once both numbers have parsed and differ; any failure returns the default Independent
    // role.
    if (comma == std::string::npos || !parse_fd(std::string_view(value).substr(0, comma), lock_fd) ||
        !parse_fd(std::string_view(value).substr(comma + 1), listen_fd) || lock_fd == listen_fd ||
        !is_held_lock(lock_fd, paths.lock) || !is_listening_socket(listen_fd, paths.socket)) {
        return instance;
    }
    set_close_on_exec(lock_fd, true);
    set_close_on_exec(listen_fd, true);
    const int flags = ::fcntl(listen_fd, F_GETFL);
    // Without O_NONBLOCK, accept_same_user would wait inside the event loop once no connection is
    // pending.
    if (flags >= 0) ::fcntl(listen_fd, F_SETFL, flags | O_NONBLOCK);
    instance.role = Role::Primary;
    instance.lock_fd = lock_fd;
    instance.listen_fd = listen_fd;
    return instance;
}

bool send_to_running(const std::string& socket_path, const std::string& message,
                     std::chrono::milliseconds retry_for) {
    sockaddr_un addr;
    if (!fill_address(socket_path, addr)) return false;
    const auto deadline = std::chrono::steady_clock::now() + retry_for;
    for (;;) {
        // Each attempt gets a new socket, since POSIX leaves a socket's state unspecified after a
        // failed connect.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            std::size_t sent = 0;
            while (sent < message.size()) {
                // send may take only part of the message, so the loop continues from `sent`.
                // MSG_NOSIGNAL turns a vanished reader into an error instead of a fatal SIGPIPE.
                const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(fd);
            // Once connected there is no retry: a message cut short returns false even if time
            // remains.
            return sent == message.size();
        }
        ::close(fd);
        // Tested after the attempt, so even a zero `retry_for` tries once. With 1000 ms and pauses
        // of 50 ms, about twenty attempts fit.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int accept_same_user(int listen_fd) {
    for (;;) {
        const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        // The kernel supplies the peer's user id. After a mismatch the loop goes on to the next
        // pending connection, so one foreign peer does not hide a valid one behind it.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid()) {
            return fd;
        }
        ::close(fd);
    }
}

ReadState read_available(int fd, std::string& buffer, std::size_t limit) {
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            // Checked before appending, so the buffer never passes the limit: with a limit of 100
            // and 90 bytes held, 10 more fit and 11 give TooLarge.
            if (buffer.size() + static_cast<std::size_t>(n) > limit) return ReadState::TooLarge;
            buffer.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return ReadState::Complete;
        if (errno == EINTR) continue;
        // The socket is drained for now; the caller keeps the buffer and passes it in again when
        // more arrives.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadState::NeedMore;
        return ReadState::Failed;
    }
}

}  // namespace ebelge::platform::instance
