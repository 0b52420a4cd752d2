/*
 * Applies one privacy rule to stat data, whether taken from a path or from an opened folder.
 * check_private_folder only reports on the path at that moment, whereas open_private_folder
 * returns the descriptor it checked.
 */
#include "io/private_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ebelge {
namespace {

HostError not_private(const std::string& shown, const std::string& why) {
    return HostError{ErrorCode::IoError, shown + " is not a private folder of this user: " + why};
}

}  // namespace

std::optional<std::string> private_folder_problem(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    // Any group or other bit is enough to refuse: 0750 leaves 050, while 0700 leaves 0.
    if ((st.st_mode & 077) != 0) return "others can reach it";
    return std::nullopt;
}

Result<Done> check_private_folder(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        // Saved first, as building the message may change errno.
        const int error = errno;
        return HostError{ErrorCode::IoError, path + ": " + os_error_text(error)};
    }
    if (const auto problem = private_folder_problem(st)) return not_private(path, *problem);
    return Done{};
}

Result<UniqueFd> open_private_folder(int at_fd, const std::string& name, const std::string& shown) {
    const int fd = ::openat(at_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // These two errors can mean a link or a non-folder, so a second look picks the wording.
        // The fallback text covers an entry that passes the rule by then; the open has still
        // failed.
        if (error != ELOOP && error != ENOTDIR) return io_error(error);
        struct stat link{};
        if (::fstatat(at_fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) return io_error(errno);
        return not_private(shown, private_folder_problem(link).value_or("it is not a folder"));
    }
    UniqueFd owned(fd);
    struct stat st{};
    if (::fstat(fd, &st) != 0) return io_error(errno);
    if (const auto problem = private_folder_problem(st)) return not_private(shown, *problem);
    return owned;
}

}  // namespace ebelge
