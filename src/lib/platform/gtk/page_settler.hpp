#pragma once
// Settles an official page whose scripts draw part of it (QR codes): the page runs once in a
// web view of its own, in a separate web process with no bridge, no network and no
// navigation, and its markup is taken back with every canvas turned into an image.
#include <functional>
#include <string>

namespace ebelge::platform {

// The page's scripts have this long after its load event.
inline constexpr unsigned kSettleTimeoutMs = 2000;

// Called once, on the GTK main thread: ok and the settled markup, or not ok and why (the page
// failed to load, its scripts ran past the time limit, or what came back was not a string
// under the size cap).
using SettleDone = std::function<void(bool ok, std::string text)>;
void settle_page(const std::string& html, SettleDone done);

}  // namespace ebelge::platform
