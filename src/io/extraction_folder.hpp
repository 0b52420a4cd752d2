#pragma once
// The private folder that archive entries are extracted into.
#include <string>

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

private:
    ExtractionFolder(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    std::string path_;
    UniqueFd fd_;
};

}  // namespace ebelge
