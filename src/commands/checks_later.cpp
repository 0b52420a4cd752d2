/*
 * Keeps unfinished checks in arrival order, one entry per path, evicting from the front when over
 * a limit, with one mutex guarding the list and its running byte total.
 */
#include "commands/checks_later.hpp"

#include <sys/stat.h>

namespace ebelge::commands {

std::optional<FileStamp> stamp_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2000000005.
    return FileStamp{static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                     static_cast<std::uint64_t>(st.st_size)};
}

ChecksLater::ChecksLater(std::size_t max_entries, std::size_t max_text_bytes)
    : max_entries_(max_entries == 0 ? 1 : max_entries), max_text_bytes_(max_text_bytes) {}

void ChecksLater::put(std::string path, FileStamp stamp, std::unique_ptr<UnfinishedChecks> unfinished) {
    if (!unfinished) return;
    // Measured before the move below empties the pointer, and stored so that removal subtracts
    // exactly what was added.
    const std::size_t bytes = unfinished->tree.text().size();
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->path != path) continue;
        bytes_ -= it->bytes;
        entries_.erase(it);
        break;
    }
    entries_.push_back({std::move(path), stamp, std::move(unfinished), bytes});
    // With a 100-byte limit, adding 50 to entries of 60 and 30 makes 140; dropping the 60 leaves
    // 80 and stops.
    bytes_ += bytes;
    // The newest stays even when it alone is over the limit: it is taken in a moment.
    while (entries_.size() > 1 && (entries_.size() > max_entries_ || bytes_ > max_text_bytes_)) drop_oldest_locked();
}

std::unique_ptr<UnfinishedChecks> ChecksLater::take(const std::string& path, FileStamp stamp) {
    std::unique_ptr<UnfinishedChecks> found;
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->path != path) continue;
            if (it->stamp == stamp) found = std::move(it->unfinished);
            bytes_ -= it->bytes;
            entries_.erase(it);
            break;
        }
    }
    return found;  // a stale entry is let go here, outside the lock
}

std::size_t ChecksLater::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

// The caller holds mutex_ and guarantees a non-empty list; the bytes are subtracted first because
// popping destroys the entry.
void ChecksLater::drop_oldest_locked() {
    bytes_ -= entries_.front().bytes;
    entries_.pop_front();
}

}  // namespace ebelge::commands
