#pragma once
// The helper pool: runs a document's stylesheet in a helper process (telvaro-ebelge-xslt) under CPU-time,
// memory and output limits, so that a stylesheet that loops, grows without end or crashes
// libxslt costs one failed page and never the program that asked.
#include <cstddef>
#include <string>
#include <string_view>

#include "transform/engine.hpp"
#include "transform/helper_protocol.hpp"

namespace ebelge::transform {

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

}  // namespace ebelge::transform
