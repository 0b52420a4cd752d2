#pragma once
// The viewer's one window and what hangs off it. Lives for the whole process; everything here
// is touched on the GTK main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "event_hub.hpp"

namespace ebelge::platform {

inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kWindowTitle = "Telvaro e-Belge Görüntüleyici";
inline constexpr const char* kProgramName = "telvaro-ebelge";
inline constexpr const char* kApplicationId = "com.telvaro.ebelge";

struct App {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    EventHub events;
    bool automation = false;  // WebDriver may drive the view (TELVARO_EBELGE_AUTOMATION=1 only)
};

// Builds the window "main" with its web view and starts loading the interface.
// false (with `error`) when the web view cannot be made.
bool create_main_window(App& app, std::string& error);

// Shows a modal native message box; used for the page's alert and for fatal errors.
void show_message_box(GtkWindow* parent, GtkMessageType type, const std::string& text);

// Installs the bridge (script message handler with reply) and the link rule in the page.
void install_bridge(App& app, WebKitUserContentManager* manager);

// Reports files dropped on the web view to the page as "file-drop", with full paths.
void install_file_drop(App& app);

// Receives hand-offs from later copies on the listening socket, on the main loop.
void listen_for_handoffs(App& app, int listen_fd);

}  // namespace ebelge::platform
