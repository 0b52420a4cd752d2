#pragma once
// The one rule for a folder that only this user may use (the extraction folder, the
// single-instance channel): a real folder, not a symbolic link, owned by this user, with no
// access at all for group or others.
#include <sys/stat.h>

#include <optional>
#include <string>

#include "io/posix_file.hpp"
#include "model/host_error.hpp"

namespace ebelge {

// Why the folder described by `st` (from lstat, or fstat of a descriptor opened with
// O_NOFOLLOW) breaks the rule: "it is a symbolic link", "it is not a folder", "it belongs to
// another user" or "others can reach it". nullopt when it keeps it.
std::optional<std::string> private_folder_problem(const struct stat& st);

// The rule checked with lstat at `path`: "IO_ERROR" "<path> is not a private folder of this
// user: <why>", or the system's error when nothing can be read there.
Result<Done> check_private_folder(const std::string& path);

// Opens the folder `name` relative to `at_fd` (AT_FDCWD for a path) without following a link
// and checks the rule on what was opened, so the folder cannot be swapped between the check and
// its use. Refusals read "<shown> is not a private folder of this user: <why>".
Result<UniqueFd> open_private_folder(int at_fd, const std::string& name, const std::string& shown);

}  // namespace ebelge
