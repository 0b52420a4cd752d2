#pragma once
// Writing a file so that its path holds either what was there before or the complete new
// content, never a part: the bytes go to a temporary file in the same folder, which is renamed
// over the target only once everything is written and flushed.
#include <string>
#include <string_view>
#include <utility>

#include "io/posix_file.hpp"
#include "model/host_error.hpp"

namespace ebelge {

class AtomicFile {
public:
    // Opens a new temporary file beside `target` (".<name>.tmp-<random>", mode 0666 less the
    // umask). The target may be missing or a regular file (a symbolic link is followed);
    // anything else, or a folder we cannot create files in, is "IO_ERROR"
    // "Cannot write <target>: <reason>".
    static Result<AtomicFile> create(const std::string& target);

    AtomicFile(AtomicFile&& other) noexcept
        : target_(std::move(other.target_)), temp_path_(std::move(other.temp_path_)), fd_(std::move(other.fd_)),
          done_(std::exchange(other.done_, true)) {}
    AtomicFile& operator=(AtomicFile&&) noexcept = delete;
    ~AtomicFile();  // removes the temporary file unless committed

    const std::string& target() const { return target_; }
    const std::string& temp_path() const { return temp_path_; }
    int fd() const { return fd_.get(); }

    // Writes all of `bytes` at the current position.
    Result<bool> write(std::string_view bytes);

    // Flushes the temporary file (whatever wrote it: this object or a library given temp_path())
    // and renames it over the target. On failure the temporary file is removed.
    Result<bool> commit();

    // Removes the temporary file now.
    void discard();

    // "Cannot write <target>: <os error text>"
    HostError failure(int error_number) const;

private:
    AtomicFile(std::string target, std::string temp_path, UniqueFd fd)
        : target_(std::move(target)), temp_path_(std::move(temp_path)), fd_(std::move(fd)) {}

    std::string target_;
    std::string temp_path_;
    UniqueFd fd_;
    bool done_ = false;
};

}  // namespace ebelge
