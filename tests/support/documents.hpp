#pragma once
// Where the tests find documents: the project's own fixtures, and the optional corpus of real
// documents (TELVARO_EBELGE_CORPUS, else ../shared/corpus beside the repository).
#include <filesystem>
#include <string>
#include <vector>

namespace ebelge::testing {

// A file in tests/fixtures.
std::string fixture(const std::string& name);

// The corpus folder, or an empty path when there is none.
std::filesystem::path corpus_dir();

// A file in the corpus (only meaningful when corpus_dir() is not empty).
std::string corpus_file(const std::string& name);

// The one line a test prints when it is skipped for want of the corpus.
std::string no_corpus();

// The .xml files of a folder, sorted.
std::vector<std::filesystem::path> xml_files(const std::filesystem::path& folder);

}  // namespace ebelge::testing

// Skips the current test, saying why, when there is no corpus.
#define EBELGE_NEEDS_CORPUS() \
    if (::ebelge::testing::corpus_dir().empty()) GTEST_SKIP() << ::ebelge::testing::no_corpus()
