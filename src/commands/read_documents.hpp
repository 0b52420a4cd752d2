#pragma once
// read_documents: several files' read_document answers in one call, in order, so that a batch's
// documents cost the window's bridge one round trip for a group instead of one each. A call is
// bounded in documents and in the size of its answers; what it leaves unread, the caller asks for
// again.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ebelge::commands {

struct ReadingBounds {
    std::size_t max_documents = 32;
    // Once the answers so far pass this, no further document is read; nor is one whose file alone
    // would pass what is left of it (it comes first in the next call, on its own).
    std::size_t max_reply_bytes = std::size_t(4) << 20;
};

// One path's answer: read_document's JSON for it (the checks in the reply), or, when reading it
// threw (out of memory, say), the exception's text and no JSON.
struct DocumentReading {
    std::string json;
    std::optional<std::string> exception;
};

// The paths' answers in order, from the first, as many as the bounds allow (at least one when
// `paths` is not empty). A path that cannot be read answers as read_document does for it; one
// path's failure never stops the others.
std::vector<DocumentReading> read_documents(std::span<const std::string> paths, ReadingBounds bounds = {});

}  // namespace ebelge::commands
