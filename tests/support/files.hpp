#pragma once
// Whole files in and out, as bytes, for the tests' own work folders.
#include <filesystem>
#include <string>

namespace ebelge::testing {

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Replaces the file's bytes with `bytes`.
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace ebelge::testing
