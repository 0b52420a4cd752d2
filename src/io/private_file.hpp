#pragma once
// Writing one file into a private folder: complete or not at all, readable by this user only.
#include <string>
#include <string_view>

#include "model/host_error.hpp"

namespace ebelge {

// Writes `bytes` to a hidden temporary file in the folder open at `folder_fd` (mode 0600) and
// renames it over `name` once everything is written; a failure leaves no file. `name` must be
// one plain file name (no "/"); a symbolic link already there is replaced, never followed.
Result<Done> write_private_file(int folder_fd, const std::string& name, std::string_view bytes);

}  // namespace ebelge
