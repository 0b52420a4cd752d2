#pragma once
// The GTK 3 + WebKitGTK backend of the window: the one window "main" and its web view, and what
// only GTK and WebKit can do for the portable shell (lib/shell). Lives for the whole process;
// everything here is touched on the GTK main thread only, except run_on_main.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "lib/shell/backend.hpp"
#include "lib/shell/shell.hpp"
#include "model/host_error.hpp"

namespace ebelge::platform {

class GtkBackend final : public shell::Backend {
public:
    // Builds the window "main" with its web view and starts loading the interface. The shell's
    // attach() must have run, so the bridge and the scheme are in place before the first load.
    Result<Done> create_window(shell::Shell& shell, bool automation);
    // The headless batch mode's window: offscreen, with storage of its own that ends with it, no
    // message boxes, and the interface's batch page.
    Result<Done> create_batch_window(shell::Shell& shell);

    GtkWindow* window() const { return window_; }
    WebKitWebView* view() const { return view_; }
    shell::Shell& shell() const { return *shell_; }
    bool automation() const { return automation_; }
    bool batch() const { return batch_; }

    // Called by WebKit's handlers (window.cpp, scheme.cpp).
    void on_message(JSCValue* message, WebKitScriptMessageReply* reply);
    void serve(WebKitURISchemeRequest* request);

protected:
    void install_bridge_impl(shell::MessageHandler handler, std::string_view start_script) override;
    void register_scheme_impl(shell::SchemeHandler handler) override;
    void evaluate_script_impl(const std::string& script) override;
    void run_on_main_impl(std::function<void()> task) override;
    void open_file_dialog_impl(const shell::OpenDialogRequest& request, shell::PathsChosen done) override;
    void save_file_dialog_impl(const shell::SaveDialogRequest& request, shell::PathChosen done) override;
    Result<Done> open_url_impl(const std::string& url) override;
    void print_impl(const shell::PrintRequest& request, shell::Printed done) override;
    void settle_page_impl(const std::string& html, shell::Settled done) override;
    shell::WindowState window_state_impl() const override;
    void set_window_state_impl(shell::WindowState state) override;

private:
    // The bridge's handler and start script in the view's content manager; the app scheme in
    // its web context.
    void connect_bridge(WebKitUserContentManager* manager);
    void connect_scheme(WebKitWebContext* context);

    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    shell::Shell* shell_ = nullptr;
    bool automation_ = false;
    bool batch_ = false;
    shell::MessageHandler bridge_;
    std::string start_script_;
    shell::SchemeHandler scheme_;
};

// Shows a modal native message box; used for the page's alert and for fatal errors.
void show_message_box(GtkWindow* parent, GtkMessageType type, const std::string& text);

// Reports files dropped on the web view to the shell ("file-drop"), with full paths.
void install_file_drop(GtkBackend& backend);

// Receives hand-offs from later copies on the listening socket, on the main loop.
void listen_for_handoffs(GtkBackend& backend, int listen_fd);

}  // namespace ebelge::platform
