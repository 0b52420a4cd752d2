#pragma once
// What the web views share: the settings every view starts from, and the rules of a view that
// shows one page of outside markup (a page to settle or to print): nothing stored, nothing
// played, and no navigation after the markup's own load.
#include <webkit2/webkit2.h>

namespace ebelge::platform {

// A web context of its own: its pages run in their own web process, with no storage on disk, no
// scheme of ours and no script message handler.
WebKitWebContext* new_lone_page_context();

// No developer tools, no windows opened by scripts, no file access from file addresses.
WebKitSettings* hardened_settings();

// hardened_settings, with scripts as asked and no page cache, storage, media or WebGL.
WebKitSettings* lone_page_settings(bool scripts);

// The decide-policy answer of a lone page: responses are taken; the markup's own load
// (about:blank, not a link, not a user's gesture) goes ahead while `loading`; all else is ignored.
gboolean decide_lone_page(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, bool loading);

}  // namespace ebelge::platform
