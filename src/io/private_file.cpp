/*
 * Writes a file under a random temporary name and renames it into place, so the final name never
 * shows half-written content. Both names are relative to the same folder descriptor, which the
 * caller keeps open.
 */
#include "io/private_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "io/posix_file.hpp"

namespace ebelge {

Result<Done> write_private_file(int folder_fd, const std::string& name, std::string_view bytes) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        return HostError{ErrorCode::InvalidArguments, "Not a plain file name: " + name};
    }
    std::string temporary;
    UniqueFd fd;
    for (int attempt = 0; attempt < 16 && !fd.valid(); ++attempt) {
        unsigned long long nonce = 0;
        if (::getrandom(&nonce, sizeof nonce, 0) != static_cast<ssize_t>(sizeof nonce)) {
            // The shift leaves the low 20 bits of the process number's part zero, so attempts 0 to
            // 15 give different names.
            nonce = (static_cast<unsigned long long>(::getpid()) << 20) ^ static_cast<unsigned long long>(attempt);
        }
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, ".telvaro-%016llx.part", nonce);
        temporary = buffer;
        // O_EXCL refuses a name that exists, even as a link; only that clash is retried.
        fd = UniqueFd(::openat(folder_fd, buffer, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid() && errno != EEXIST) return io_error(errno);
    }
    if (!fd.valid()) return io_error(EEXIST);
    auto fail = [&](int error) -> HostError {
        ::unlinkat(folder_fd, temporary.c_str(), 0);
        return io_error(error);
    };
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 counts as a full disk, otherwise the loop could spin.
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // Closed before the rename because close can report a late write error; release() keeps the
    // destructor from closing again.
    if (::close(fd.release()) != 0 && errno != EINTR) return fail(errno);
    if (::renameat(folder_fd, temporary.c_str(), folder_fd, name.c_str()) != 0) return fail(errno);
    return Done{};
}

}  // namespace ebelge
