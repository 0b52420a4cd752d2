// The window "main": fixed settings, the web view with its own origin, page rules and storage.
#include <gdk/gdkkeysyms.h>

#include <string>

#include "gtk_backend.hpp"
#include "lib/shell/navigation.hpp"
#include "lib/shell/page.hpp"
#include "lone_page.hpp"

namespace ebelge::platform {
namespace {

using namespace ebelge::shell;

// Returning TRUE tells WebKit the decision was made here, so every handled case first calls use or
// ignore. Other decision types return FALSE and fall to WebKit's default handling.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitURIRequest* request = webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(nav));
            // Only our own origin, and the in-memory pages the official view frames, may load.
            const char* uri = webkit_uri_request_get_uri(request);
            // A missing address counts as refused: the null test comes first, so
            // is_allowed_navigation never sees a null pointer.
            if (uri && is_allowed_navigation(uri)) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            // No second window ever: outside links reach the system's opener through the link rule.
            webkit_policy_decision_ignore(decision);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (webkit_response_policy_decision_is_mime_type_supported(response)) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);  // never download
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// When a page closes itself, the window is destroyed. Its "destroy" signal is tied to
// gtk_main_quit in create_window, so this ends the main loop as well.
void on_close(WebKitWebView*, gpointer data) {
    gtk_widget_destroy(GTK_WIDGET(static_cast<GtkBackend*>(data)->window()));
}

// Returning null gives WebKit no view to put a new window in, so a script's request to open one
// yields nothing.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

// TRUE means the dialog has been dealt with. Outside batch mode only alerts are shown here;
// confirm, prompt and before-unload dialogs return FALSE and get WebKit's own dialog.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    if (static_cast<GtkBackend*>(data)->batch()) return TRUE;  // nobody to answer it
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) return FALSE;
    show_message_box(static_cast<GtkBackend*>(data)->window(), GTK_MESSAGE_INFO,
                     webkit_script_dialog_get_message(dialog));
    return TRUE;
}

// Setting the level emits the same notification again. The nested call finds 1.0 and does nothing,
// so the test is what stops the recursion. For example, a change to 1.1 is set back to 1.0, and
// the second pass ends there.
void on_zoom_changed(GObject* view, GParamSpec*, gpointer) {
    // Page zoom stays at 100 %, whatever keys or gestures try.
    if (webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view)) != 1.0) {
        webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), 1.0);
    }
}

// Covers the main row and the keypad. The equal key is listed because many layouts type plus as
// Shift with that key, so Ctrl and that key may arrive as either value.
bool is_zoom_key(guint keyval) {
    switch (keyval) {
        case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_minus: case GDK_KEY_0:
        case GDK_KEY_KP_Add: case GDK_KEY_KP_Subtract: case GDK_KEY_KP_0:
            return true;
        default:
            return false;
    }
}

// Runs on the view's key presses before the page gets them. Each path returns FALSE, so the page
// still receives the key even when a shortcut script has been started here.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    // The mask drops lock states such as Num Lock. Ctrl+P with Num Lock on therefore still leaves
    // only the Control bit and passes the tests below.
    const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
    const bool mod = (mods & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
    if (!mod) return FALSE;
    if (is_zoom_key(event->keyval)) return FALSE;  // left to the page; zoom itself is pinned
    auto* backend = static_cast<GtkBackend*>(data);
    // Plain means neither Shift nor Alt (GDK_MOD1_MASK) is held. Ctrl+P qualifies, while
    // Ctrl+Shift+P matches no branch and just goes on to the page.
    const bool plain = !(mods & (GDK_SHIFT_MASK | GDK_MOD1_MASK));
    if (event->keyval == GDK_KEY_f && plain) {
        backend->evaluate_script(std::string(kSearchFromFrameScript));
    } else if (event->keyval == GDK_KEY_p && plain) {
        backend->evaluate_script(std::string(kPrintFromFrameScript));
    } else if ((event->keyval == GDK_KEY_S || event->keyval == GDK_KEY_s) && (mods & GDK_SHIFT_MASK) &&
               !(mods & GDK_MOD1_MASK)) {
        // Both letter cases are accepted above because Shift gives the capital, while Shift
        // together with Caps Lock can give the small letter.
        backend->evaluate_script(std::string(kSavePdfFromFrameScript));
    }
    return FALSE;
}

// Commit is the moment the new document takes the old one's place, so the shell is told then and
// not when loading starts or finishes. It happens on the first load and on reloads too.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkBackend*>(data)->shell().page_replaced();
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
    // Refused navigations also end here; only our own page failing to load is worth a line.
    if (uri && is_own_uri(uri)) g_printerr("telvaro-ebelge: cannot load %s: %s\n", uri, error->message);
    return FALSE;
}

gboolean on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return FALSE;  // our own doing, on the way out
    g_printerr("telvaro-ebelge: the web view stopped unexpectedly\n");
    // A batch run has an offscreen window and no user, so a message box would wait forever. The
    // main loop is ended at once instead.
    if (static_cast<GtkBackend*>(data)->batch()) {
        gtk_main_quit();
        return TRUE;
    }
    // The box blocks until it is dismissed, so the user can read the reason before the main loop
    // is told to end.
    show_message_box(static_cast<GtkBackend*>(data)->window(), GTK_MESSAGE_ERROR, "The web view stopped unexpectedly. The program will close.");
    gtk_main_quit();
    return TRUE;
}

// A driver that asks for a view is handed the window's existing one. That view must have been
// created with "is-controlled-by-automation" set, which create_window does when automation is on.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<GtkBackend*>(data)->view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, kProgramName);
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    // The session holds its own reference to the info, so the one made here is released.
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

WebKitWebContext* make_web_context(bool batch) {
    // Batch viewers run side by side: each keeps its storage in memory.
    if (batch) return new_ephemeral_context();
    // localStorage and the rest of the view's own data live in the user's data folder.
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), kProgramName, nullptr);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), kProgramName, nullptr);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
    // The data manager copied both paths while it was being constructed, so the strings can be
    // freed now.
    g_free(data_dir);
    g_free(cache_dir);
    return new_viewer_context(data);
}

// Turns on one of WebKit's features by its identifier; a WebKit without it is left as it is.
void enable_feature(WebKitSettings* settings, const char* identifier) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        // g_strcmp0 accepts null strings. If no identifier matches, the loop simply ends with the
        // settings unchanged.
        if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) == 0) {
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
        }
    }
    webkit_feature_list_unref(features);
}

// The caller owns the returned settings; create_window releases them once the view holds its own
// reference.
WebKitSettings* make_settings() {
    WebKitSettings* settings = hardened_settings();
    // The page's looping decorations ask for fewer frames than the display gives (an animation's
    // frameRate, ui/src/shared/theme/motion.ts): every frame costs the web process and the window a repaint.
    enable_feature(settings, "WebAnimationsCustomFrameRate");
    // A swipe would otherwise move through the page history.
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_zoom_text_only(settings, FALSE);
    return settings;
}

}  // namespace

// gtk_dialog_run spins a nested main loop: the caller waits here, yet timers and other callbacks
// still run meanwhile. The "%s" format keeps a percent sign in the text from being read as a
// conversion.
void show_message_box(GtkWindow* parent, GtkMessageType type, const std::string& text) {
    GtkWidget* box = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                            GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), kWindowTitle);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

Result<Done> GtkBackend::create_batch_window(shell::Shell& shell) {
    // Must be set before create_window, which reads it to choose in-memory storage, an offscreen
    // window and the batch address.
    batch_ = true;
    return create_window(shell, false);
}

Result<Done> GtkBackend::create_window(shell::Shell& shell, bool automation) {
    // Stored before anything loads, because on_load_changed reaches the shell through the backend.
    shell_ = &shell;
    automation_ = automation;
    WebKitWebContext* context = make_web_context(batch_);
    // The scheme has to be registered on the context before the first load, or WebKit could not
    // serve addresses that use it.
    connect_scheme(context);
    if (automation_) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
    }
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitSettings* settings = make_settings();
    // The context, content manager and automation flag can only be given at construction, so all
    // three must be ready by now.
    GObject* view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                          "settings", settings, "is-controlled-by-automation",
                                          automation_ ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(context);
    if (!view) {
        g_object_unref(content);
        return HostError{ErrorCode::Unsupported, "the web view could not be created"};
    }
    view_ = WEBKIT_WEB_VIEW(view);
    connect_bridge(content);
    g_object_unref(content);

    // An offscreen window lets the page be laid out and drawn without appearing on the screen.
    GtkWidget* window = batch_ ? gtk_offscreen_window_new() : gtk_window_new(GTK_WINDOW_TOPLEVEL);
    window_ = GTK_WINDOW(window);
    gtk_widget_set_name(window, kWindowLabel);
    gtk_window_set_role(window_, kWindowLabel);
    gtk_window_set_title(window_, kWindowTitle);
    gtk_window_set_icon_name(window_, kProgramName);
    gtk_window_set_default_size(window_, kWindowWidth, kWindowHeight);
    GdkGeometry hints{};
    hints.min_width = kWindowMinWidth;
    hints.min_height = kWindowMinHeight;
    // Only the minimum size is flagged, so GTK ignores the other, zeroed fields of the hints.
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window_, TRUE);
    // The container takes over the view's floating reference. From here the window owns the view,
    // and destroying the window destroys it too.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_));

    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view, "close", G_CALLBACK(on_close), this);
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), this);
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), this);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    install_file_drop(*this);

    // Loading starts only after the handlers are connected, so the very first navigation already
    // passes through on_decide_policy.
    webkit_web_view_load_uri(view_, batch_ ? kPrintBatchUri : kStartUri);
    gtk_widget_show_all(window);
    // Gives the view keyboard focus, so the shortcuts in on_key_press work without a click first.
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return Done{};
}

}  // namespace ebelge::platform
