/*
 * Web contexts, settings and views for showing one page of markup apart from the main interface.
 * Settings are layered, the lone page's being built on the common ones, and they go into a view
 * that sits in an offscreen window. Loading then wires the owner's callbacks to that view before
 * handing it the markup. The policy decision at the end is stateless: the owner calls it from its
 * own callback and says whether the load is still under way.
 */
#include "lone_page.hpp"

#include "commands/official_page.hpp"

namespace ebelge::platform {
namespace {

// A null answer to WebKit's "create" signal means no view is made, so a page's request for a new
// window comes to nothing.
GtkWidget* no_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

WebKitWebContext* new_viewer_context(WebKitWebsiteDataManager* data) {
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    // The context holds its own reference to the manager, so the caller's is dropped here; callers
    // must not use `data` afterwards unless they kept another.
    g_object_unref(data);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

WebKitWebContext* new_ephemeral_context() { return new_viewer_context(webkit_website_data_manager_new_ephemeral()); }

WebKitSettings* hardened_settings() {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    return settings;
}

WebKitSettings* lone_page_settings(bool scripts) {
    WebKitSettings* settings = hardened_settings();
    webkit_settings_set_enable_javascript(settings, scripts);
    // With `scripts` false, script elements and event attributes are also dropped while the markup
    // is parsed, besides nothing being run.
    webkit_settings_set_enable_javascript_markup(settings, scripts);
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_enable_html5_local_storage(settings, FALSE);
    webkit_settings_set_enable_html5_database(settings, FALSE);
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_auto_load_images(settings, TRUE);
    return settings;
}

LoneView new_lone_view(WebKitWebContext* context, bool scripts) {
    WebKitSettings* settings = lone_page_settings(scripts);
    LoneView lone;
    lone.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    g_object_unref(settings);
    lone.holder = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(lone.holder), 1000, 1400);
    // The container takes the view's floating reference, so destroying `holder` releases the view
    // too; `lone.view` is a borrowed pointer.
    gtk_container_add(GTK_CONTAINER(lone.holder), GTK_WIDGET(lone.view));
    gtk_widget_show_all(lone.holder);
    return lone;
}

void load_lone_page(WebKitWebView* view, const std::string& html, const LonePageCalls& calls, gpointer data) {
    // Handlers go on before the load starts, since the load's own first navigation already needs
    // an answer from `decide_policy`. All four carry the same `data`, so one disconnect by `data`
    // removes them together.
    g_signal_connect(view, "decide-policy", G_CALLBACK(calls.decide_policy), data);
    g_signal_connect(view, "create", G_CALLBACK(no_new_view), data);
    g_signal_connect(view, "load-changed", G_CALLBACK(calls.load_changed), data);
    g_signal_connect(view, "load-failed", G_CALLBACK(calls.load_failed), data);
    const std::string page = commands::with_settle_policy(html);
    webkit_web_view_load_html(view, page.c_str(), "about:blank");
}

// Every path returns TRUE, which keeps WebKit's default handling from deciding again. For example,
// about:blank of type OTHER passes while `loading` is true, but is ignored once it is false; a
// clicked link is ignored in both cases, as is a request for a new window.
gboolean decide_lone_page(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, bool loading) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && loading) {
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (g_strcmp0(uri, "about:blank") == 0 &&
            webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER &&
            !webkit_navigation_action_is_user_gesture(action)) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace ebelge::platform
