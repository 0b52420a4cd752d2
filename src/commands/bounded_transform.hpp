#pragma once
// Runs a document's stylesheet in a helper process (telvaro-ebelge-xslt) under CPU-time,
// memory and output limits, so that a stylesheet that loops, grows without end or crashes
// libxslt costs one failed page and never the program that asked.
#include <cstddef>
#include <string>
#include <string_view>

#include "commands/transform.hpp"

namespace ebelge::commands {

struct ProcessLimits {
    unsigned cpu_seconds = 10;                        // CPU time of the helper
    std::size_t memory_bytes = std::size_t{1} << 30;  // address space of the helper (1 GiB)
    std::size_t output_bytes = std::size_t{256} << 20;  // serialised page (256 MiB)
};

// The helper's executable: $TELVARO_EBELGE_XSLT_HELPER, else telvaro-ebelge-xslt next to
// the running program, else in ../libexec/telvaro-ebelge/ from it. Empty when none is found.
std::string find_transform_helper();

// Applies `xslt` to `xml` in a helper process. A helper that answered is kept for the next
// page (up to two wait); one that hit a limit, crashed or ran out of memory ends with it.
// A failure text names the limit that ended the transform: "CPU time limit", "memory limit"
// or "output limit". A non-empty `ticket` names the transform for cancel_transform (one
// transform at a time per ticket).
TransformResult apply_stylesheet_bounded(std::string_view xml, std::string_view xslt,
                                         const ProcessLimits& process = {},
                                         const TransformLimits& steps = {},
                                         const std::string& helper = find_transform_helper(),
                                         const std::string& ticket = {});

// The failure text of a cancelled transform.
extern const std::string_view kTransformCancelled;

// Stops the transform running under `ticket`: its helper is killed at once and the transform
// answers kTransformCancelled, so its worker is free again. A ticket not running yet is
// remembered (the last few), and its transform is refused when it starts. Never blocks.
void cancel_transform(const std::string& ticket);

// The helper's side: answers requests from `in` on `out`, one after another, each within the
// limits it carries, until `in` ends. Returns the exit status.
int serve_transform_request(int in, int out);

}  // namespace ebelge::commands
