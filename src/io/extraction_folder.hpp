#pragma once
// The private folder that archive entries are extracted into.
#include <cstddef>
#include <string>
#include <string_view>

#include "io/posix_file.hpp"
#include "model/host_error.hpp"

namespace ebelge {

// Names the environment variable that moves the folder elsewhere (tests, or a user's choice).
inline constexpr const char* kExtractDirVariable = "TELVARO_EBELGE_EXTRACT_DIR";

// An open extraction folder that belongs to this user and that nobody else can write.
// Files are created relative to its descriptor, so the folder cannot be swapped underneath.
class ExtractionFolder {
public:
    // Where extraction goes unless told otherwise: $TELVARO_EBELGE_EXTRACT_DIR when set;
    // else $XDG_RUNTIME_DIR/telvaro_ebelge when that names a private directory of this user;
    // else <system temp dir>/telvaro_ebelge-<uid>. A shared temporary folder would let another
    // local user plant links or files for us to overwrite.
    static std::string default_path();

    // Creates the folder (mode 0700, with missing parents) if nothing is there, then opens it
    // without following a symbolic link and checks it by the private-folder rule
    // (io/private_folder.hpp): owned by this user, no access for group or others. Anything
    // else is "IO_ERROR".
    static Result<ExtractionFolder> open(const std::string& path);

    const std::string& path() const { return path_; }
    int fd() const { return fd_.get(); }

    // The subfolder for one archive: `name` (see archive_folder_name) created in this folder if
    // missing, opened without following a link and held to the same checks. Its time stamp is
    // renewed, so it counts as in use from now on.
    Result<ExtractionFolder> open_subfolder(const std::string& name) const;

private:
    ExtractionFolder(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    std::string path_;
    UniqueFd fd_;
};

// The subfolder name of an archive: 32 lower-case hex digits of a BLAKE2b digest (128 bits) of
// the archive's bytes, read from `fd` (from its start, whatever its position). The same bytes
// always give the same name; different archives, different names.
Result<std::string> archive_folder_name(int fd);

// True for names archive_folder_name can give.
bool is_archive_folder_name(std::string_view name);

// What the viewer does at start: removes, in the extraction folder at `path`, the archive
// subfolders (and files left by older versions at its top level) not used for `max_age_seconds`
// (a week by default). Nothing else is touched and no link is followed. Returns how many
// subfolders and files were removed; failures are skipped.
inline constexpr long long kStaleExtractionSeconds = 7LL * 24 * 60 * 60;
std::size_t remove_stale_extractions(const std::string& path, long long max_age_seconds = kStaleExtractionSeconds);

}  // namespace ebelge
