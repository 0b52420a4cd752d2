#pragma once
// What the web views share: the settings every view starts from, and the rules of a view that
// shows one page of outside markup (a page to settle or to print): nothing stored, nothing
// played, and no navigation after the markup's own load.
#include <webkit2/webkit2.h>

#include <string>

namespace ebelge::platform {

// A web context over `data` (the reference is taken), cached as a document viewer, as every
// context of ours is.
WebKitWebContext* new_viewer_context(WebKitWebsiteDataManager* data);

// A web context of its own that keeps nothing on disk, cached as a document viewer: its pages run
// in their own web process. A lone page's context gets no scheme of ours and no message handler.
WebKitWebContext* new_ephemeral_context();

// No developer tools, no windows opened by scripts, no file access from file addresses.
WebKitSettings* hardened_settings();

// hardened_settings, with scripts as asked and no page cache, storage, media or WebGL.
WebKitSettings* lone_page_settings(bool scripts);

// A view in an offscreen window of its own, so that the page has a size to lay out in; the
// window owns the view.
struct LoneView {
    GtkWidget* holder = nullptr;
    WebKitWebView* view = nullptr;
};
LoneView new_lone_view(WebKitWebContext* context, bool scripts);

// What the owner of one page's load answers, each called with the `data` given to load_lone_page.
struct LonePageCalls {
    gboolean (*decide_policy)(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    void (*load_changed)(WebKitWebView*, WebKitLoadEvent, gpointer);
    gboolean (*load_failed)(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
};

// Connects `calls` to the view (disconnected by the owner through `data`), refuses every new
// view the page asks for, and loads `html` under the settle policy as about:blank.
void load_lone_page(WebKitWebView* view, const std::string& html, const LonePageCalls& calls, gpointer data);

// The decide-policy answer of a lone page: responses are taken; the markup's own load
// (about:blank, not a link, not a user's gesture) goes ahead while `loading`; all else is ignored.
gboolean decide_lone_page(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, bool loading);

}  // namespace ebelge::platform
