#include "page_settler.hpp"

#include "lone_page.hpp"

#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

#include "commands/official_page.hpp"

namespace ebelge::platform {
namespace {

// Scripts that draw on load (or just after, from a timer or an image's onload) have this long
// once the load has finished.
constexpr unsigned kAfterLoadMs = 150;
constexpr const char* kSettleWorld = "telvaro-settle";

// The texts travel as they are; the shell makes the reply.
std::string json_string(const char* text, std::size_t size) { return std::string(text, size); }

// A context of its own: its pages run in their own web process, with no storage on disk,
// no custom scheme and no script message handler.
WebKitWebContext* settle_context() {
    static WebKitWebContext* context = new_ephemeral_context();
    return context;
}

// Starting a web process and loading the page (its scripts run while it loads) has this long;
// after the load event the page's scripts have kSettleTimeoutMs more to draw.
constexpr unsigned kLoadTimeoutMs = 8000;

struct Settling {
    SettleDone done;
    GtkWidget* holder = nullptr;  // an offscreen window, so the page has a size to lay out in
    WebKitWebView* view = nullptr;
    guint timeout = 0;
    bool committed = false;
    guint after_load = 0;
    bool loaded_once = false;
    bool answered = false;
};

void finish(Settling* s, bool ok, std::string json) {
    if (s->answered) return;
    s->answered = true;
    if (s->timeout) g_source_remove(s->timeout);
    if (s->after_load) g_source_remove(s->after_load);
    s->timeout = s->after_load = 0;
    SettleDone done = std::move(s->done);
    // A page still running (an endless script) ends with its process.
    if (!ok) webkit_web_view_terminate_web_process(s->view);
    g_signal_handlers_disconnect_matched(s->view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, s);
    gtk_widget_destroy(s->holder);
    s->holder = nullptr;
    done(ok, std::move(json));
    // The record goes once no callback of the view can reach it any more.
    g_idle_add([](gpointer data) -> gboolean { delete static_cast<Settling*>(data); return G_SOURCE_REMOVE; }, s);
}

void on_serialised(GObject* view, GAsyncResult* result, gpointer data) {
    auto* s = static_cast<Settling*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (s->answered) {
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        return;
    }
    if (!value) {
        std::string reason = std::string("the page could not be read back: ") + (error ? error->message : "no value");
        if (error) g_error_free(error);
        return finish(s, false, json_string(reason.data(), reason.size()));
    }
    if (!jsc_value_is_string(value)) {
        g_object_unref(value);
        return finish(s, false, json_string("the page came back as something other than text", 47));
    }
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    g_object_unref(value);
    gsize size = 0;
    const char* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // The bytes end with the string's terminating zero.
    if (size > 0 && text[size - 1] == '\0') --size;
    std::string reply;
    bool ok = size <= commands::kMaxSettledBytes;
    if (ok) {
        reply = json_string(text ? text : "", size);
    } else {
        const std::string reason = "the settled page is larger than the size cap";
        reply = json_string(reason.data(), reason.size());
    }
    g_bytes_unref(bytes);
    finish(s, ok, std::move(reply));
}

gboolean serialise(gpointer data) {
    auto* s = static_cast<Settling*>(data);
    s->after_load = 0;
    const std::string_view script = commands::kSettleSerializer;
    webkit_web_view_evaluate_javascript(s->view, script.data(), static_cast<gssize>(script.size()), kSettleWorld,
                                        nullptr, nullptr, on_serialised, s);
    return G_SOURCE_REMOVE;
}

gboolean on_timeout(gpointer data);

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* s = static_cast<Settling*>(data);
    if (s->answered) return;
    if (event == WEBKIT_LOAD_COMMITTED) s->committed = true;
    if (event != WEBKIT_LOAD_FINISHED || s->loaded_once) return;
    s->loaded_once = true;
    if (s->timeout) g_source_remove(s->timeout);
    s->timeout = g_timeout_add(kSettleTimeoutMs, on_timeout, s);
    s->after_load = g_timeout_add(kAfterLoadMs, serialise, s);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    auto* s = static_cast<Settling*>(data);
    if (!s->loaded_once) {
        const std::string reason = std::string("the page did not load: ") + error->message;
        finish(s, false, json_string(reason.data(), reason.size()));
    }
    return TRUE;
}

gboolean on_timeout(gpointer data) {
    auto* s = static_cast<Settling*>(data);
    s->timeout = 0;
    const std::string reason = s->loaded_once ? "the page's scripts did not finish within 2 s of its load"
                                              : "the page did not load within 8 s";
    finish(s, false, json_string(reason.data(), reason.size()));
    return G_SOURCE_REMOVE;
}

// The page loads once; anything it starts afterwards (a link, a form, location changes, a new
// window) goes nowhere.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    return decide_lone_page(decision, type, !static_cast<Settling*>(data)->loaded_once);
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    // alert, confirm and prompt answer at once, as if dismissed.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM ||
        webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    }
    return TRUE;
}

gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

// A view made ahead, its web process started on an empty page, so that the next page does
// not wait for one. Each page still gets a view (and a process) of its own.
struct Spare : LoneView {
    bool ready = false;
};
Spare spare;

void on_spare_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED || view != spare.view) return;
    spare.ready = true;
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_spare_loaded), nullptr);
}

gboolean make_spare(gpointer) {
    if (spare.view) return G_SOURCE_REMOVE;
    spare = Spare{new_lone_view(settle_context(), true), false};
    g_signal_connect(spare.view, "load-changed", G_CALLBACK(on_spare_loaded), nullptr);
    webkit_web_view_load_html(spare.view, "", "about:blank");
    return G_SOURCE_REMOVE;
}

}  // namespace

void settle_page(const std::string& html, SettleDone done) {
    auto* s = new Settling{std::move(done)};
    if (spare.view && spare.ready) {
        s->holder = spare.holder;
        s->view = spare.view;
        spare = Spare{};
    } else {
        const LoneView lone = new_lone_view(settle_context(), true);
        s->holder = lone.holder;
        s->view = lone.view;
    }
    g_idle_add(make_spare, nullptr);

    // Scripts run here: their dialogs and permission requests are answered too.
    g_signal_connect(s->view, "script-dialog", G_CALLBACK(on_script_dialog), s);
    g_signal_connect(s->view, "permission-request", G_CALLBACK(on_permission), s);
    s->timeout = g_timeout_add(kLoadTimeoutMs, on_timeout, s);
    load_lone_page(s->view, html, {on_decide_policy, on_load_changed, on_load_failed}, s);
}

}  // namespace ebelge::platform
