#pragma once
// Our own origin, app://main/, serving the embedded interface from memory.
#include <webkit2/webkit2.h>

namespace ebelge::platform {

inline constexpr const char* kAppScheme = "app";
inline constexpr const char* kAppHost = "main";
inline constexpr const char* kStartUri = "app://main/index.html";

// The page rules every response carries. They match the entry page's own meta tag; the bridge
// needs no addition, since WebKit's message handlers and user scripts are not fetches or page
// scripts.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; frame-src blob:; style-src 'self' 'unsafe-inline'; img-src 'self' blob: data:";

void register_app_scheme(WebKitWebContext* context);

// True for addresses of our own origin (app://main/...).
bool is_own_uri(const char* uri);

}  // namespace ebelge::platform
