/*
 * Opens files and reads them through descriptors that close themselves, turning errno values into
 * the errors callers return. The size found by open_regular_file can go to read_to_end as a first
 * guess for its buffer, while read_into fills memory the caller owns. Both readers retry after
 * EINTR and count what has arrived, since one read may return less than asked.
 */
#include "io/posix_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace ebelge {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its dead number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

std::string os_error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r: thread-safe, returns the text (which may or may not live in buffer).
    const char* text = ::strerror_r(error_number, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

HostError io_error(int error_number) {
    return HostError{ErrorCode::IoError, os_error_text(error_number)};
}

Result<RegularFile> open_regular_file(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return io_error(errno);
    // Owned before the checks below, so each early return closes it.
    UniqueFd owned(fd);

    struct stat st{};
    // Asks the descriptor, not the path, so type and size describe the file actually opened.
    if (::fstat(fd, &st) != 0) return io_error(errno);
    if (S_ISDIR(st.st_mode)) return io_error(EISDIR);
    if (!S_ISREG(st.st_mode)) return HostError{ErrorCode::IoError, "Not a regular file"};
    return RegularFile{std::move(owned), static_cast<std::uint64_t>(st.st_size)};
}

// A count below `capacity` means the file ended; a full buffer does not tell whether more follows.
Result<std::size_t> read_into(int fd, char* buffer, std::size_t capacity) {
    std::size_t filled = 0;
    while (filled < capacity) {
        const ssize_t n = ::read(fd, buffer + filled, capacity - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return io_error(errno);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

Result<std::string> read_to_end(int fd, std::uint64_t expected_size) {
    try {
        std::string bytes;
        // One spare byte so that a file of the expected size ends with a read of 0, not a regrow.
        std::size_t capacity = static_cast<std::size_t>(expected_size) + 1;
        if (capacity < 4096) capacity = 4096;
        bytes.resize(capacity);
        std::size_t filled = 0;
        for (;;) {
            // Reached when the file is longer than expected: for 10000 the buffer holds 10001
            // bytes, and filling them all doubles it to 20002.
            if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
            const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            if (n < 0) {
                if (errno == EINTR) continue;
                return io_error(errno);
            }
            if (n == 0) break;
            filled += static_cast<std::size_t>(n);
        }
        bytes.resize(filled);
        return bytes;
    } catch (const std::bad_alloc&) {
        return io_error(ENOMEM);
    } catch (const std::length_error&) {
        return io_error(EFBIG);
    }
}

}  // namespace ebelge
