/*
 * Adds a script that sends link clicks meant for a new tab or window to the host as an "open_url"
 * message. A primary-button click counts when the target is _blank or Ctrl or Shift is held; other
 * clicks keep their usual effect. The script cancels the default action only after the scheme has
 * passed its list.
 */
#include "link_rule.hpp"

namespace ebelge::platform {
namespace {

// Registered on the window in the bubbling phase, so the page's own handlers run first.
constexpr const char* kLinkRuleScript = R"JS((() => {
  const allowed = new Set(["http:", "https:", "mailto:", "tel:"]);
  window.addEventListener("click", (event) => {
    if (event.button !== 0 || event.metaKey || event.altKey || event.defaultPrevented) return;
    const link = event.composedPath().find(
      (node) => node instanceof Element && (node.localName === "a" || node.localName === "area") && node.hasAttribute("href"));
    if (!link) return;
    const newContext = (link.getAttribute("target") || "").toLowerCase() === "_blank";
    if (!newContext && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href, document.baseURI); } catch { return; }
    if (!allowed.has(url.protocol)) return;
    event.preventDefault();
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.telvaro;
    if (handler) handler.postMessage(JSON.stringify({ cmd: "open_url", args: { url: url.href } })).catch(() => {});
  }, false);
})();)JS";

}  // namespace

void install_link_rule(WebKitUserContentManager* manager) {
    // Injection at document start puts the listener in place before the page's own scripts run.
    WebKitUserScript* script =
        webkit_user_script_new(kLinkRuleScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager holds its own reference, so the one from creation is dropped.
    webkit_user_script_unref(script);
}

}  // namespace ebelge::platform
