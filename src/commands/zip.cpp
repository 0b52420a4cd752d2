// extract_from_zip: unpacks the archive's XML entries and answers their paths.
#include "commands/commands.hpp"
#include "io/zip_extractor.hpp"

namespace ebelge::commands {

Result<std::vector<std::filesystem::path>> extract_from_zip(const std::string& file_path) {
    auto extracted = ebelge::extract_from_zip(file_path);
    if (!extracted) return std::move(extracted).take_error();
    std::vector<std::filesystem::path> paths;
    paths.reserve(extracted.value().size());
    for (std::string& path : extracted.value()) paths.emplace_back(std::move(path));
    return paths;
}

}  // namespace ebelge::commands
