// extract_from_zip: unpacks the archive's XML entries and replies with their paths.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "commands/commands.hpp"
#include "io/zip_extractor.hpp"

namespace ebelge::commands {

Reply extract_from_zip(const std::string& file_path) {
    const auto extracted = ebelge::extract_from_zip(file_path);
    if (!extracted) return Reply::failure(extracted.error().text());

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    for (const std::string& path : extracted.value()) {
        writer.String(path.data(), static_cast<rapidjson::SizeType>(path.size()));
    }
    writer.EndArray();
    return Reply::success(std::string(buffer.GetString(), buffer.GetSize()));
}

}  // namespace ebelge::commands
