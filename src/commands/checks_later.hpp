#pragma once
// Checks left for later: the window's read_document answers with the document at once and leaves
// what its checks still need here (the tree, whose lines are gone, and the checker that saw every
// line as it was parsed); the window's check_document then finishes them from it. The file is
// neither read nor parsed a second time, and the document's first paint never waits for the
// document-level rules, the sums and the identities.
//
// Entries are keyed by path and the file's modification time and size when it was read: a file
// changed since is checked afresh. Few and small: an entry is taken by the call that finishes it,
// and the oldest give way when there are too many or their texts too large (their documents are
// then checked afresh, read once more).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "checks/document_checker.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::commands {

// A file as it was when read: an entry serves only the same path with the same stamp.
struct FileStamp {
    std::int64_t modified_ns = 0;
    std::uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at `path` now; nothing when it cannot be had.
std::optional<FileStamp> stamp_of(const std::string& path);

// What one document's checks still need. The tree keeps the text it was parsed from (its own
// buffer, or `text` when it was loaded from a decoded text).
struct UnfinishedChecks {
    std::string text;
    xml::Document tree;
    checks::DocumentChecker checker{checks::CheckOptions{}, /*drop_lines=*/true};

    checks::CheckReport finish() { return checker.finish(tree); }
};

class ChecksLater {
public:
    explicit ChecksLater(std::size_t max_entries = 32, std::size_t max_text_bytes = std::size_t(256) << 20);

    void put(std::string path, FileStamp stamp, std::unique_ptr<UnfinishedChecks> unfinished);
    // The entry of `path` with `stamp`, taken out; nullptr when there is none. An entry of the
    // same path with another stamp is dropped.
    std::unique_ptr<UnfinishedChecks> take(const std::string& path, FileStamp stamp);

    std::size_t size() const;

private:
    struct Entry {
        std::string path;
        FileStamp stamp;
        std::unique_ptr<UnfinishedChecks> unfinished;
        std::size_t bytes = 0;
    };
    void drop_oldest_locked();

    const std::size_t max_entries_;
    const std::size_t max_text_bytes_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // oldest first
    std::size_t bytes_ = 0;
};

}  // namespace ebelge::commands
