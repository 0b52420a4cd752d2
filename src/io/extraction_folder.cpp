#include "io/extraction_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "io/private_folder.hpp"

namespace ebelge {
namespace {

namespace fs = std::filesystem;

HostError not_private(const std::string& path, const std::string& why) {
    return HostError{ErrorCode::IoError, "Extraction folder " + path + " is not a private folder of this user: " + why};
}

// mkdir -p with mode 0700 for every folder it creates.
int make_folders(const fs::path& path) {
    fs::path partial;
    for (const auto& part : path) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

}  // namespace

std::string ExtractionFolder::default_path() {
    if (const char* chosen = std::getenv(kExtractDirVariable); chosen != nullptr && *chosen != '\0') {
        std::error_code ec;
        const fs::path absolute = fs::absolute(chosen, ec);
        return ec ? std::string(chosen) : absolute.lexically_normal().string();
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        struct stat st{};
        if (::stat(runtime, &st) == 0 && !private_folder_problem(st)) {
            return (fs::path(runtime) / "telvaro_ebelge").string();
        }
    }
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec || !temp.is_absolute()) temp = "/tmp";
    return (temp / ("telvaro_ebelge-" + std::to_string(::geteuid()))).string();
}

Result<ExtractionFolder> ExtractionFolder::open(const std::string& requested) {
    if (requested.empty()) return io_error(ENOENT);
    std::string path = fs::path(requested).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        if (errno != ENOENT) return io_error(errno);
        if (const int error = make_folders(path); error != 0) return io_error(error);
    }

    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error != ELOOP && error != ENOTDIR) return io_error(error);
        struct stat link{};
        if (::lstat(path.c_str(), &link) != 0) return io_error(errno);
        return not_private(path, private_folder_problem(link).value_or("it is not a folder"));
    }
    UniqueFd owned(fd);
    struct stat st{};
    if (::fstat(fd, &st) != 0) return io_error(errno);
    if (const auto problem = private_folder_problem(st)) return not_private(path, *problem);
    return ExtractionFolder(std::move(path), std::move(owned));
}

}  // namespace ebelge
