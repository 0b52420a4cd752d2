// extract_from_zip: unpacks the archive's XML entries and replies with their paths.
#include "commands/commands.hpp"
#include "io/zip_extractor.hpp"
#include "model/json_writer.hpp"

namespace ebelge::commands {

Reply extract_from_zip(const std::string& file_path) {
    const auto extracted = ebelge::extract_from_zip(file_path);
    if (!extracted) return Reply::failure(extracted.error());
    return Reply::success(json_string_array(extracted.value()));
}

}  // namespace ebelge::commands
