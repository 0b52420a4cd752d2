#include "commands/read_documents.hpp"

#include <exception>

#include <sys/stat.h>

#include "commands/commands.hpp"

namespace ebelge::commands {

namespace {

// The file's size, 0 when it cannot be had (read_document then says why).
std::size_t file_size(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<std::size_t>(st.st_size);
}

DocumentReading read_one(const std::string& path) {
    try {
        return {read_document(path), std::nullopt};
    } catch (const std::exception& error) {
        return {{}, std::string(error.what())};
    } catch (...) {
        return {{}, std::string()};
    }
}

}  // namespace

std::vector<DocumentReading> read_documents(std::span<const std::string> paths, ReadingBounds bounds) {
    std::vector<DocumentReading> readings;
    std::size_t bytes = 0;
    for (const std::string& path : paths) {
        if (!readings.empty()) {
            if (readings.size() >= bounds.max_documents || bytes >= bounds.max_reply_bytes) break;
            // A large file waits for the next call, so that it never joins others in one answer.
            if (file_size(path) > bounds.max_reply_bytes - bytes) break;
        }
        readings.push_back(read_one(path));
        bytes += readings.back().json.size();
    }
    return readings;
}

}  // namespace ebelge::commands
