/*
 * Provides the private folders that extracted files go to and clears out those that have aged.
 * open() creates the main folder if needed and keeps a descriptor on it; open_subfolder() works
 * relative to that descriptor and takes names of the form archive_folder_name() derives from an
 * archive's bytes, so the same archive leads to the same subfolder. Opening a subfolder renews its
 * modification time, which is what remove_stale_extractions() judges age by.
 */
#include "io/extraction_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "io/private_folder.hpp"

namespace ebelge {
namespace {

namespace fs = std::filesystem;

std::string shown(const std::string& path) { return "Extraction folder " + path; }

// mkdir -p with mode 0700 for every folder it creates.
int make_folders(const fs::path& path) {
    fs::path partial;
    for (const auto& part : path) {
        partial /= part;
        // Paths that already exist are passed over with their permissions unchanged; the first
        // other error stops the walk.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

}  // namespace

std::string ExtractionFolder::default_path() {
    if (const char* chosen = std::getenv(kExtractDirVariable); chosen != nullptr && *chosen != '\0') {
        std::error_code ec;
        // A relative choice is resolved against the current folder; if that fails, it is returned
        // as given.
        const fs::path absolute = fs::absolute(chosen, ec);
        return ec ? std::string(chosen) : absolute.lexically_normal().string();
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        struct stat st{};
        // A runtime folder that is missing or fails the privacy check is passed over, and the
        // temporary folder below serves instead.
        if (::stat(runtime, &st) == 0 && !private_folder_problem(st)) {
            return (fs::path(runtime) / "telvaro_ebelge").string();
        }
    }
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec || !temp.is_absolute()) temp = "/tmp";
    // The effective user id gives users who share one temporary folder different names.
    return (temp / ("telvaro_ebelge-" + std::to_string(::geteuid()))).string();
}

Result<ExtractionFolder> ExtractionFolder::open(const std::string& requested) {
    if (requested.empty()) return io_error(ENOENT);
    // Normalising "a/./b/" gives "a/b/", and the loop below then drops the last slash; a lone "/"
    // is kept.
    std::string path = fs::path(requested).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // ENOENT means a parent is missing, and only then is the whole chain made. EEXIST does not
    // settle what is there, so open_private_folder still has to accept it.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        if (errno != ENOENT) return io_error(errno);
        if (const int error = make_folders(path); error != 0) return io_error(error);
    }

    auto opened = open_private_folder(AT_FDCWD, path, shown(path));
    if (!opened) return std::move(opened).take_error();
    return ExtractionFolder(std::move(path), std::move(opened).value());
}

}  // namespace ebelge

namespace ebelge {
namespace {

bool is_stale(const struct stat& st, long long max_age_seconds) {
    // The limit itself is not yet stale: with 60, an entry aged 60 seconds stays and one aged 61
    // is stale.
    return static_cast<long long>(::time(nullptr)) - static_cast<long long>(st.st_mtime) > max_age_seconds;
}

// Removes the regular files of one archive subfolder (it holds nothing else), then the folder.
bool remove_archive_folder(int parent_fd, const char* name) {
    // O_NOFOLLOW refuses a symbolic link standing in the folder's place, so nothing is deleted
    // through it.
    const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // On success dir owns fd and closedir closes it; only on failure is fd closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        ::unlinkat(fd, entry->d_name, 0);  // a folder in there (not ours) fails and keeps this one
    }
    ::closedir(dir);
    // This works only on an empty folder, so anything that could not be unlinked keeps the folder
    // in place and out of the count.
    return ::unlinkat(parent_fd, name, AT_REMOVEDIR) == 0;
}

}  // namespace

Result<ExtractionFolder> ExtractionFolder::open_subfolder(const std::string& name) const {
    // Only 32 lower-case hex digits pass, which keeps slashes and ".." out of the calls below.
    if (!is_archive_folder_name(name)) return HostError{ErrorCode::IoError, "Invalid extraction subfolder name " + name};
    const std::string path = path_ + "/" + name;
    if (::mkdirat(fd_.get(), name.c_str(), 0700) != 0 && errno != EEXIST) return io_error(errno);
    auto opened = open_private_folder(fd_.get(), name, shown(path));
    if (!opened) return std::move(opened).take_error();
    ::futimens(opened.value().get(), nullptr);  // in use now: not stale for another week
    return ExtractionFolder(path, std::move(opened).value());
}

Result<std::string> archive_folder_name(int fd) {
    if (sodium_init() < 0) return HostError{ErrorCode::IoError, "cannot start the digest library"};
    crypto_generichash_state state;
    constexpr std::size_t digest_bytes = 16;
    crypto_generichash_init(&state, nullptr, 0, digest_bytes);
    unsigned char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        // pread works from its own offset, so the descriptor's file position stays where the
        // caller had it.
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return io_error(errno);
        }
        if (n == 0) break;
        crypto_generichash_update(&state, buffer, static_cast<unsigned long long>(n));
        offset += n;
    }
    unsigned char digest[digest_bytes];
    crypto_generichash_final(&state, digest, digest_bytes);
    // Sixteen digest bytes become 32 lower-case hex digits plus the closing zero, the form
    // is_archive_folder_name() accepts.
    char hex[digest_bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, digest_bytes);
    return std::string(hex);
}

bool is_archive_folder_name(std::string_view name) {
    return name.size() == 32 &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::size_t remove_stale_extractions(const std::string& path, long long max_age_seconds) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat self{};
    if (::fstat(fd, &self) != 0 || private_folder_problem(self)) {
        ::close(fd);
        return 0;  // not our private folder: not ours to clean
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return 0;
    }
    // Names are gathered first and removed afterwards, so the folder does not change while readdir
    // walks it.
    std::vector<std::string> stale_folders, stale_files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st{};
        // A symbolic link is examined itself, not what it points to; being neither a folder nor a
        // regular file, it is left alone. An entry that vanished in the meantime is skipped.
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !is_stale(st, max_age_seconds)) continue;
        if (S_ISDIR(st.st_mode) && is_archive_folder_name(name)) {
            stale_folders.emplace_back(name);
        } else if (S_ISREG(st.st_mode)) {
            stale_files.emplace_back(name);  // the flat layout of older versions, or a leftover part
        }
    }
    std::size_t removed = 0;
    // An archive folder counts as one, however many files it held.
    for (const auto& name : stale_folders) removed += remove_archive_folder(fd, name.c_str()) ? 1 : 0;
    for (const auto& name : stale_files) removed += ::unlinkat(fd, name.c_str(), 0) == 0 ? 1 : 0;
    ::closedir(dir);  // closes fd
    return removed;
}

}  // namespace ebelge
