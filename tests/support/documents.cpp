/*
 * Locates the tests' documents: fixtures under a folder fixed at build time, and an optional
 * corpus whose folder is looked up once and then kept.
 */
#include "support/documents.hpp"

#include <algorithm>
#include <cstdlib>

namespace ebelge::testing {

namespace fs = std::filesystem;

namespace {

fs::path configured_corpus() {
    const char* set = std::getenv("TELVARO_EBELGE_CORPUS");
    // A variable set to nothing counts as unset.
    return (set && *set) ? fs::path(set) : fs::path(EBELGE_CORPUS_DIR);
}

}  // namespace

std::string fixture(const std::string& name) { return (fs::path(EBELGE_FIXTURES_DIR) / name).string(); }

fs::path corpus_dir() {
    static const fs::path found = [] {
        const fs::path dir = configured_corpus();
        std::error_code ec;
        // A folder without .xml files counts as no corpus, so tests skip instead of passing on
        // nothing.
        return fs::is_directory(dir, ec) && !xml_files(dir).empty() ? dir : fs::path();
    }();
    return found;
}

std::string corpus_file(const std::string& name) { return (corpus_dir() / name).string(); }

std::string no_corpus() {
    return "no corpus of real documents at " + configured_corpus().string() +
           " (set TELVARO_EBELGE_CORPUS to one): skipped";
}

std::vector<fs::path> xml_files(const fs::path& folder) {
    std::vector<fs::path> paths;
    std::error_code ec;
    // With `ec`, a folder that cannot be opened gives an empty list, not an exception.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".xml") paths.push_back(entry.path());
    }
    // Directory order is unspecified.
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace ebelge::testing
