#pragma once
// Small POSIX helpers for the input layer: an owned descriptor, the system's error text, and
// opening a document or archive so that anything but a regular file is refused at once.
#include <cstdint>
#include <string>
#include <utility>

#include "model/host_error.hpp"

namespace ebelge {

// An open file descriptor, closed when the owner goes away.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// The system's description of an error number followed by " (os error N)",
// e.g. "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// "IO_ERROR" with os_error_text.
HostError io_error(int error_number);

struct RegularFile {
    UniqueFd fd;
    std::uint64_t size = 0;  // at the time of opening
};

// Opens a path for reading without blocking and without becoming a controlling terminal.
// A folder gives "Is a directory (os error 21)"; a FIFO, socket or device is refused with
// "Not a regular file" before a byte is read, so it can neither block nor stream forever.
Result<RegularFile> open_regular_file(const std::string& path);

// Reads from the descriptor's current position to the end of the file.
// `expected_size` only sizes the buffer.
Result<std::string> read_to_end(int fd, std::uint64_t expected_size);

// Reads from the descriptor's current position into `buffer` until the file ends or the buffer
// is full; the number of bytes read.
Result<std::size_t> read_into(int fd, char* buffer, std::size_t capacity);

}  // namespace ebelge
