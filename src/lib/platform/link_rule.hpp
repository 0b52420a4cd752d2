#pragma once
#include <webkit2/webkit2.h>

namespace ebelge::platform {

// Adds the link rule to the top page: a primary click (no Meta or Alt, not handled by the page)
// on a link that opens a new browsing context or is clicked with Ctrl or Shift, to an http,
// https, mailto or tel address, is cancelled and the address goes to the system's opener.
void install_link_rule(WebKitUserContentManager* manager);

}  // namespace ebelge::platform
