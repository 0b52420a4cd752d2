#pragma once
// Settles an official page whose scripts draw part of it (QR codes): the page runs once in a
// web view of its own, in a separate web process with no bridge, no network and no
// navigation, and its markup is taken back with every canvas turned into an image.
#include <string>

#include "host_calls.hpp"

namespace ebelge::platform {

// The page's scripts have this long after its load event.
inline constexpr unsigned kSettleTimeoutMs = 2000;

// Answers `done` once, on the GTK main thread: the settled markup as a JSON string, or a
// failure text when the page failed to load, its scripts ran past the time limit, or what
// came back was not a string under the size cap.
void settle_page(const std::string& html, CallDone done);

}  // namespace ebelge::platform
