#pragma once
// The page's fixed surroundings, the same in every window system: its origin, the page rules
// every response carries, the window's names and sizes, and the scripts the host puts in it.
#include <string_view>

namespace ebelge::shell {

inline constexpr const char* kAppScheme = "app";
inline constexpr const char* kAppHost = "main";
inline constexpr const char* kStartUri = "app://main/index.html";
// The headless batch mode's page: the interface's print batch, no window chrome.
inline constexpr const char* kPrintBatchUri = "app://main/index.html#print-batch";

// The page rules every response carries. They match the entry page's own meta tag; the bridge
// needs no addition, since script message handlers and user scripts are not fetches or page
// scripts.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; frame-src blob:; style-src 'self' 'unsafe-inline'; img-src 'self' blob: data:";

inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kWindowTitle = "Telvaro e-Belge Görüntüleyici";
inline constexpr const char* kProgramName = "telvaro-ebelge";
inline constexpr const char* kApplicationId = "com.telvaro.ebelge";
inline constexpr int kWindowWidth = 1200;
inline constexpr int kWindowHeight = 800;
inline constexpr int kWindowMinWidth = 800;
inline constexpr int kWindowMinHeight = 600;

// The name of the page's message handler: window.webkit.messageHandlers.telvaro.
inline constexpr const char* kBridgeName = "telvaro";

// The link rule, run at the start of the top page: a primary click (no Meta or Alt, not handled
// by the page) on a link that opens a new browsing context or is clicked with Ctrl or Shift, to
// an http, https, mailto or tel address, is cancelled and the address goes to the system's opener.
extern const std::string_view kLinkRuleScript;

// Sent on Ctrl/Cmd+F when the key reached the window: the official view's frame is sandboxed
// without scripts, so whether a key press inside it reaches the page's listener depends on the
// engine. When the focus is in a frame, the page gets "open-search" (opening the search bar
// twice is harmless); elsewhere the page's own shortcut handles the key.
extern const std::string_view kSearchFromFrameScript;

// The same for Ctrl/Cmd+P ("print-request") and Ctrl/Cmd+Shift+S ("save-pdf-request"). The page
// runs one print job at a time, so a request that also arrived through the frame starts nothing.
extern const std::string_view kPrintFromFrameScript;
extern const std::string_view kSavePdfFromFrameScript;

}  // namespace ebelge::shell
