/*
 * Replaces a file in one step by writing a temporary sibling and renaming it over the target.
 * create() settles the real target and opens the sibling, write() may then be called repeatedly,
 * and commit() flushes, closes and renames in that order. done_ marks the object as finished:
 * after a commit, a discard or a move out of it, the destructor leaves the file system alone. A
 * failed write or commit discards the temporary file before it reports the error.
 */
#include "io/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

namespace ebelge {
namespace {

HostError cannot_write(const std::string& target, const std::string& why) {
    return HostError{ErrorCode::IoError, "Cannot write " + target + ": " + why};
}

std::string random_suffix() {
    static constexpr char hex[] = "0123456789abcdef";
    std::random_device device;
    std::string suffix;
    for (int i = 0; i < 3; ++i) {
        unsigned value = device();
        for (int k = 0; k < 4; ++k, value >>= 4) suffix.push_back(hex[value & 0xF]);
    }
    return suffix;
}

}  // namespace

HostError AtomicFile::failure(int error_number) const { return cannot_write(target_, os_error_text(error_number)); }

Result<AtomicFile> AtomicFile::create(const std::string& requested) {
    if (requested.empty() || requested.back() == '/') return cannot_write(requested, "not a file name");
    std::string target = requested;
    struct stat st{};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Write where the link points, and keep the link.
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved) != nullptr) {
            target = resolved;
        } else if (errno != ENOENT) {
            return cannot_write(requested, os_error_text(errno));
        }
    }
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return cannot_write(requested, S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file");
    } else if (errno != ENOENT) {
        return cannot_write(requested, os_error_text(errno));
    }

    // The temporary file goes into the target's own folder because rename cannot cross file
    // systems. A bare name gives an empty folder string, which means the current folder.
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0;; ++attempt) {
        std::string temp = folder + "." + name + ".tmp-" + random_suffix();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return AtomicFile(target, std::move(temp), UniqueFd(fd));
        // A name that is already taken is retried with a fresh suffix, up to 17 tries in all;
        // other errors end the loop at once.
        if (errno != EEXIST || attempt == 16) return cannot_write(requested, os_error_text(errno));
    }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
    if (done_ || temp_path_.empty()) return;
    done_ = true;
    fd_ = UniqueFd();
    ::unlink(temp_path_.c_str());
}

Result<bool> AtomicFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because the close and unlink inside discard() can overwrite errno.
            const int error = errno;
            discard();
            return failure(error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

Result<bool> AtomicFile::commit() {
    if (done_) return cannot_write(target_, "already finished");
    // A library may have replaced the file at temp_path(): flush what is there now.
    UniqueFd written(::open(temp_path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // The data must be flushed before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (!written.valid() || ::fsync(written.get()) != 0) {
        const int error = errno;
        discard();
        return failure(error);
    }
    written = UniqueFd();
    // release() gives up ownership first, so discard() cannot close the same descriptor number a
    // second time. An interrupted close is not counted as a failure.
    if (::close(fd_.release()) != 0 && errno != EINTR) {
        const int error = errno;
        discard();
        return failure(error);
    }
    if (::rename(temp_path_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        discard();
        return failure(error);
    }
    done_ = true;
    return true;
}

}  // namespace ebelge
