/*
 * Expands command line operands into the list of documents to read, opening archives that are
 * recognised by their first four bytes.
 */
#include "cli/inputs.hpp"

#include <cstdio>
#include <cstring>

#include "commands/commands.hpp"

namespace ebelge::cli {

bool is_archive(const std::string& path) {
    // A local file header, or the end record of an archive with no entries.
    char magic[4] = {};
    // A file that cannot be opened or is shorter than four bytes is no archive, so it goes on as a
    // plain document.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    const bool read = std::fread(magic, 1, 4, file) == 4;
    std::fclose(file);
    return read && (std::memcmp(magic, "PK\x03\x04", 4) == 0 || std::memcmp(magic, "PK\x05\x06", 4) == 0);
}

std::vector<Input> expand_inputs(const std::vector<std::string>& operands) {
    std::vector<Input> inputs;
    for (const std::string& operand : operands) {
        if (!is_archive(operand)) {
            inputs.push_back({operand, operand, {}});
            continue;
        }
        const auto extracted = commands::extract_from_zip(operand);
        if (!extracted) {
            // A failed archive keeps its place as one input with `error` set, and the operands
            // after it are still expanded.
            inputs.push_back({operand, operand, extracted.error().text()});
            continue;
        }
        for (const auto& path : extracted.value()) {
            // Entry a.xml of faturalar.zip is read from its extracted path but labelled
            // "faturalar.zip!a.xml".
            inputs.push_back({path.string(), operand + "!" + path.filename().string(), {}});
        }
    }
    return inputs;
}

}  // namespace ebelge::cli
