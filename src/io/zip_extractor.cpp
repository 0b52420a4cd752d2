#include "io/zip_extractor.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>

#include "io/entry_name.hpp"
#include "io/extraction_folder.hpp"
#include "io/posix_file.hpp"
#include "io/text_decoders.hpp"

namespace ebelge {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

struct OpenArchive {
    Archive archive;
    std::uint64_t size = 0;   // bytes of the archive file
    std::string folder_name;  // its own subfolder, named from a digest of its bytes
};

HostError zip_error(std::string message) { return HostError{ErrorCode::ZipError, std::move(message)}; }
HostError invalid_archive(const std::string& detail) { return zip_error("invalid Zip archive: " + detail); }
HostError unsupported_archive(const std::string& detail) { return zip_error("unsupported Zip archive: " + detail); }
HostError password_required() { return unsupported_archive("Password required to decrypt file"); }
HostError method_not_supported() { return unsupported_archive("Compression method not supported"); }

int system_error_or(const zip_error_t* error, int fallback) {
    const int number = zip_error_code_system(error);
    return number > 0 ? number : fallback;
}

// A failure of the reader while it reads the archive's structure: "ZIP_ERROR".
HostError structure_error(zip_error_t* error, const char* malformed_detail) {
    switch (zip_error_code_zip(error)) {
        case ZIP_ER_NOZIP: return invalid_archive(malformed_detail);
        case ZIP_ER_INCONS: return invalid_archive("Inconsistent archive structure");
        case ZIP_ER_EOF: return invalid_archive("Unexpected end of archive");
        case ZIP_ER_MULTIDISK: return unsupported_archive("Multi-disk archives are not supported");
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_ENCRNOTSUPP: return password_required();
        case ZIP_ER_COMPNOTSUPP: return method_not_supported();
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL:
        case ZIP_ER_OPEN: return zip_error("i/o error: " + os_error_text(system_error_or(error, EIO)));
        case ZIP_ER_MEMORY: return zip_error("i/o error: " + os_error_text(ENOMEM));
        default: return invalid_archive(zip_error_strerror(error));
    }
}

// A failure while reading an entry's data: "IO_ERROR" with the reader's sentence.
HostError data_error(zip_error_t* error) {
    switch (zip_error_code_zip(error)) {
        case ZIP_ER_CRC: return HostError{ErrorCode::IoError, "Invalid checksum"};
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA: return HostError{ErrorCode::IoError, "Corrupt deflate stream"};
        case ZIP_ER_INCONS: return HostError{ErrorCode::IoError, "Entry data does not match its declared size"};
        case ZIP_ER_EOF: return HostError{ErrorCode::IoError, "Unexpected end of entry data"};
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL: return io_error(system_error_or(error, EIO));
        case ZIP_ER_MEMORY: return io_error(ENOMEM);
        default: return HostError{ErrorCode::IoError, zip_error_strerror(error)};
    }
}

// A size in the largest binary unit that states it exactly: "1 GiB", "100 KiB", "1500 bytes".
std::string size_text(std::uint64_t bytes) {
    static constexpr const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    while (bytes != 0 && bytes % 1024 == 0 && unit + 1 < std::size(units)) bytes /= 1024, ++unit;
    return std::to_string(bytes) + " " + units[unit];
}

HostError entry_limit_exceeded(const std::string& name, const ExtractionLimits& limits) {
    std::string limit = size_text(limits.max_entry_bytes);
    if (limits.max_ratio != 0) {
        limit += ", or " + std::to_string(limits.max_ratio) + " times its compressed size above " +
                 size_text(limits.ratio_floor);
    }
    return zip_error("Entry " + name + " expands beyond the extraction limit (" + limit + ")");
}

HostError archive_limit_exceeded(const ExtractionLimits& limits) {
    return zip_error("Archive expands beyond the extraction limit (" + std::to_string(limits.max_ratio) +
                     " times its size above " + size_text(limits.ratio_floor) + ")");
}

Result<OpenArchive> open_archive(const std::string& path) {
    auto file = open_regular_file(path);
    if (!file) return std::move(file).take_error();
    // An empty file is no archive (the reader would take it for an empty one).
    if (file.value().size == 0) return invalid_archive("Could not find EOCD");

    const std::uint64_t size = file.value().size;
    auto folder_name = archive_folder_name(file.value().fd.get());
    if (!folder_name) return std::move(folder_name).take_error();
    FILE* stream = ::fdopen(file.value().fd.get(), "rb");
    if (stream == nullptr) return io_error(errno);
    file.value().fd.release();  // now owned by the stream

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
    if (source == nullptr) {
        std::fclose(stream);
        HostError failure = structure_error(&error, "Could not find EOCD");
        zip_error_fini(&error);
        return failure;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        HostError failure = structure_error(&error, "Could not find EOCD");
        zip_error_fini(&error);
        return failure;
    }
    zip_error_fini(&error);
    return OpenArchive{Archive(archive), size, std::move(folder_name).value()};
}

// The name as text: UTF-8 when flagged or given in a Unicode path field, else code page 437
// (the reader's guess also takes unflagged names that are valid UTF-8 as UTF-8). The reader's
// guess lets some invalid sequences through (overlong forms such as C1 9F); such a name is read
// by the letter of the format instead, and made valid whatever happens, since it becomes a file
// name, a path in the reply and part of error texts.
std::string entry_name_of(zip_t* archive, zip_uint64_t index) {
    if (const char* name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS)) {
        if (is_valid_utf8(name)) return name;
        if (const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT)) return decode_utf8_lossy(strict);
        return decode_utf8_lossy(name);
    }
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    return raw ? decode_utf8_lossy(raw) : std::string();
}

// Opens the entry's raw data and reads its first byte: this finds the local header and checks
// that the data lies where it says, without decompressing anything.
Result<bool> probe_entry(zip_t* archive, zip_uint64_t index) {
    Entry raw(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
    if (!raw) return structure_error(zip_get_error(archive), "Invalid local file header");
    char first;
    if (zip_fread(raw.get(), &first, 1) < 0) {
        zip_error_t* error = zip_file_get_error(raw.get());
        const int code = zip_error_code_zip(error);
        if ((code == ZIP_ER_READ || code == ZIP_ER_SEEK) && zip_error_code_system(error) > 0) {
            return zip_error("i/o error: " + os_error_text(zip_error_code_system(error)));
        }
        return invalid_archive("Invalid local file header");
    }
    return true;
}

// Writes all bytes; "failed to write whole buffer" when the file stops taking them.
Result<bool> write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return io_error(errno);
        }
        if (n == 0) return HostError{ErrorCode::IoError, "failed to write whole buffer"};
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A hidden, uniquely named file in the folder; removed unless it was renamed into place.
class TemporaryFile {
public:
    static Result<TemporaryFile> create(int folder_fd) {
        for (int attempt = 0; attempt < 16; ++attempt) {
            unsigned long long nonce = 0;
            if (::getrandom(&nonce, sizeof nonce, 0) != static_cast<ssize_t>(sizeof nonce)) {
                nonce = (static_cast<unsigned long long>(::getpid()) << 32) ^ reinterpret_cast<std::uintptr_t>(&nonce) ^
                        static_cast<unsigned long long>(attempt);
            }
            char name[64];
            std::snprintf(name, sizeof name, ".telvaro-%016llx.part", nonce);
            const int fd = ::openat(folder_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) return TemporaryFile(folder_fd, name, UniqueFd(fd));
            if (errno != EEXIST) return io_error(errno);
        }
        return io_error(EEXIST);
    }

    TemporaryFile(TemporaryFile&& other) noexcept
        : folder_fd_(other.folder_fd_), name_(std::move(other.name_)), fd_(std::move(other.fd_)),
          live_(std::exchange(other.live_, false)) {}
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile() {
        if (live_) ::unlinkat(folder_fd_, name_.c_str(), 0);
    }

    int fd() const { return fd_.get(); }

    // Closes the file and renames it over `final_name` (a link there is replaced, not followed).
    Result<bool> commit(const std::string& final_name) {
        const int fd = fd_.release();
        if (::close(fd) != 0 && errno != EINTR) return io_error(errno);
        if (::renameat(folder_fd_, name_.c_str(), folder_fd_, final_name.c_str()) != 0) return io_error(errno);
        live_ = false;
        return true;
    }

private:
    TemporaryFile(int folder_fd, std::string name, UniqueFd fd)
        : folder_fd_(folder_fd), name_(std::move(name)), fd_(std::move(fd)) {}
    int folder_fd_;
    std::string name_;
    UniqueFd fd_;
    bool live_ = true;
};

// Bytes written by one call, against the size of the archive: overlapping entries that share
// one compressed stream must not multiply a small file into a full disk.
struct OutputBudget {
    std::uint64_t archive_size = 0;
    std::uint64_t written = 0;

    bool exceeded(const ExtractionLimits& limits) const {
        return limits.max_ratio != 0 && written > limits.ratio_floor && written / limits.max_ratio > archive_size;
    }
};

bool entry_over_limits(std::uint64_t size, std::uint64_t compressed, const ExtractionLimits& limits) {
    if (size > limits.max_entry_bytes) return true;
    return limits.max_ratio != 0 && size > limits.ratio_floor &&
           size / limits.max_ratio > compressed;
}

// Streams one entry to a temporary file and renames it into place after the CRC-32 matched.
Result<bool> extract_entry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, int folder_fd,
                           const std::string& file_name, const ExtractionLimits& limits, OutputBudget& budget) {
    const std::uint64_t declared = stat.size;
    const std::uint64_t compressed = stat.comp_size;
    if (entry_over_limits(declared, compressed, limits)) return entry_limit_exceeded(file_name, limits);

    Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry) return structure_error(zip_get_error(archive), "Invalid local file header");

    auto temporary = TemporaryFile::create(folder_fd);
    if (!temporary) return std::move(temporary).take_error();

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
    if (!buffer) return io_error(ENOMEM);
    std::uint64_t produced = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer.get(), kChunk);
        if (n < 0) return data_error(zip_file_get_error(entry.get()));
        if (n == 0) break;  // end of data; the reader has checked the CRC-32 by now
        produced += static_cast<std::uint64_t>(n);
        budget.written += static_cast<std::uint64_t>(n);
        if (produced > declared) {
            return HostError{ErrorCode::IoError, "Entry data is larger than its declared size"};
        }
        if (entry_over_limits(produced, compressed, limits)) return entry_limit_exceeded(file_name, limits);
        if (budget.exceeded(limits)) {
            return archive_limit_exceeded(limits);
        }
        auto written = write_all(temporary.value().fd(), buffer.get(), static_cast<std::size_t>(n));
        if (!written) return std::move(written).take_error();
    }
    return temporary.value().commit(file_name);
}

Result<std::vector<std::string>> extract_all(zip_t* archive, std::uint64_t archive_size, const std::string& folder_name,
                                             const ZipExtractOptions& options) {
    auto private_folder =
        ExtractionFolder::open(options.folder.empty() ? ExtractionFolder::default_path() : options.folder);
    if (!private_folder) return std::move(private_folder).take_error();
    // Each archive in a folder of its own: archives with the same entry names never meet.
    auto folder = private_folder.value().open_subfolder(folder_name);
    if (!folder) return std::move(folder).take_error();

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<std::string> paths;
    FileNameAllocator names;
    OutputBudget budget{archive_size, 0};
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count < 0 ? 0 : count); ++index) {
        // Open every entry before its name is looked at.
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0) {  // the name is read below
            return structure_error(zip_get_error(archive), "Invalid central directory entry");
        }
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            return password_required();
        }
        if (auto opened = probe_entry(archive, index); !opened) return std::move(opened).take_error();
        if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) return method_not_supported();

        const std::string name = entry_name_of(archive, index);
        if (!is_xml_entry_name(name)) continue;

        const std::string file_name = names.claim(flattened_file_name(name, index));
        auto extracted = extract_entry(archive, index, stat, folder.value().fd(), file_name, options.limits, budget);
        if (!extracted) return std::move(extracted).take_error();
        paths.push_back(folder.value().path() + "/" + file_name);
    }
    if (paths.empty()) return HostError{ErrorCode::NotFound, "No XML files found in the ZIP archive"};
    return paths;
}

}  // namespace

Result<std::vector<std::string>> extract_from_zip(const std::string& archive_path, const ZipExtractOptions& options) {
    try {
        auto opened = open_archive(archive_path);
        if (!opened) return std::move(opened).take_error();
        return extract_all(opened.value().archive.get(), opened.value().size, opened.value().folder_name, options);
    } catch (const std::bad_alloc&) {
        return io_error(ENOMEM);
    }
}

}  // namespace ebelge
