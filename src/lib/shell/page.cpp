/*
 * Holds the JavaScript that the host runs in the page. The link rule installs a click listener
 * that cancels qualifying clicks and posts an open_url message with the resolved address to the
 * bridge handler, when there is one. The other scripts run once per request and dispatch a custom
 * event on the document if an iframe has the focus; otherwise they do nothing.
 */
#include "lib/shell/page.hpp"

namespace ebelge::shell {

// Registered on the window in the bubbling phase, so the page's own handlers run first.
const std::string_view kLinkRuleScript = R"JS((() => {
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

// While the focus is inside a frame, the outer document's activeElement is the iframe element
// itself, so the test needs no access to the frame's content.
const std::string_view kSearchFromFrameScript =
    "(() => { const el = document.activeElement;"
    " if (el && el.localName === 'iframe') document.dispatchEvent(new CustomEvent('open-search')); })();";

const std::string_view kPrintFromFrameScript =
    "(() => { const el = document.activeElement;"
    " if (el && el.localName === 'iframe') document.dispatchEvent(new CustomEvent('print-request')); })();";

const std::string_view kSavePdfFromFrameScript =
    "(() => { const el = document.activeElement;"
    " if (el && el.localName === 'iframe') document.dispatchEvent(new CustomEvent('save-pdf-request')); })();";

}  // namespace ebelge::shell
