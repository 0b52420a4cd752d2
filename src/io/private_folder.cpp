#include "io/private_folder.hpp"

#include <unistd.h>

#include <cerrno>

#include "io/posix_file.hpp"

namespace ebelge {

std::optional<std::string> private_folder_problem(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    if ((st.st_mode & 077) != 0) return "others can reach it";
    return std::nullopt;
}

Result<Done> check_private_folder(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        const int error = errno;
        return HostError{ErrorCode::IoError, path + ": " + os_error_text(error)};
    }
    if (const auto problem = private_folder_problem(st)) {
        return HostError{ErrorCode::IoError, path + " is not a private folder of this user: " + *problem};
    }
    return Done{};
}

}  // namespace ebelge
