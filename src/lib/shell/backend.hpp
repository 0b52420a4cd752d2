#pragma once
// The one small interface a window system implements: what only the window system can do.
// As in webview's engine_base, each public call forwards to the backend's *_impl, after the
// checks that are the same everywhere; the portable logic (class Shell) calls nothing else.
// A backend for another system (WebView2, WKWebView) implements these *_impl; see docs/PORTING.md.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/shell/assets.hpp"
#include "lib/shell/dialogs.hpp"
#include "lib/shell/navigation.hpp"
#include "model/host_error.hpp"

namespace ebelge::shell {

// Answers one bridge message: the reply text {"ok":…,"value":…} resolves the page's postMessage
// promise. Called once, on the main thread.
using ReplyFn = std::function<void(const std::string& reply_text)>;
// One message text from the page, with its reply.
using MessageHandler = std::function<void(std::string_view message, ReplyFn reply)>;
// The response for an address of our own scheme; nullopt answers "not found".
using SchemeHandler = std::function<std::optional<AssetResponse>(std::string_view uri)>;
// The open dialog's answer: the chosen paths, or nullopt when the user cancelled.
using PathsChosen = std::function<void(std::optional<std::vector<std::string>>)>;
// The save dialog's answer: the chosen absolute path, or nullopt when the user cancelled.
using PathChosen = std::function<void(std::optional<std::string>)>;
using Finished = std::function<void(Result<Done>)>;

// What to print. Printing arrives with the print command; the facility is declared here so
// each backend has its place for it.
struct PrintRequest {
    std::string title;  // the job's name
};

enum class WindowState { Normal, Maximized };

class Backend {
public:
    virtual ~Backend() = default;

    // reply: the page's message channel with a reply per message (`kBridgeName`), and a script
    // run at the start of every top page (the link rule). Before the page loads.
    void install_bridge(MessageHandler handler, std::string_view start_script) {
        install_bridge_impl(std::move(handler), start_script);
    }
    // register scheme: our own origin (`kAppScheme`), answered from memory. Before the page loads.
    void register_scheme(SchemeHandler handler) { register_scheme_impl(std::move(handler)); }
    // evaluate script: runs `script` in the top page, without waiting for a result.
    void evaluate_script(const std::string& script) { evaluate_script_impl(script); }
    // run on main thread: callable from any thread; `task` runs later on the window's thread.
    void run_on_main(std::function<void()> task) { run_on_main_impl(std::move(task)); }
    // file dialogs, modal to the window; `done` runs on the main thread.
    void open_file_dialog(const OpenDialogRequest& request, PathsChosen done) {
        open_file_dialog_impl(request, std::move(done));
    }
    // The save dialog asks before replacing an existing file.
    void save_file_dialog(const SaveDialogRequest& request, PathChosen done) {
        save_file_dialog_impl(request, std::move(done));
    }
    // open URL: hands an address to the system's opener; only openable addresses reach it.
    Result<Done> open_url(const std::string& url) {
        if (!is_openable_url(url)) {
            return HostError{ErrorCode::InvalidArguments, "Not allowed to open this address: " + url};
        }
        return open_url_impl(url);
    }
    // print: the page as it is shown, through the system's print dialog.
    void print(const PrintRequest& request, Finished done) { print_impl(request, std::move(done)); }
    // window state.
    WindowState window_state() const { return window_state_impl(); }
    void set_window_state(WindowState state) { set_window_state_impl(state); }

protected:
    virtual void install_bridge_impl(MessageHandler handler, std::string_view start_script) = 0;
    virtual void register_scheme_impl(SchemeHandler handler) = 0;
    virtual void evaluate_script_impl(const std::string& script) = 0;
    virtual void run_on_main_impl(std::function<void()> task) = 0;
    virtual void open_file_dialog_impl(const OpenDialogRequest& request, PathsChosen done) = 0;
    virtual void save_file_dialog_impl(const SaveDialogRequest& request, PathChosen done) = 0;
    virtual Result<Done> open_url_impl(const std::string& url) = 0;
    // Printing lands with the print command; until a backend has it, the page is told so.
    virtual void print_impl(const PrintRequest&, Finished done) {
        done(HostError{ErrorCode::Unsupported, "Printing is not available in this window"});
    }
    virtual WindowState window_state_impl() const = 0;
    virtual void set_window_state_impl(WindowState state) = 0;
};

}  // namespace ebelge::shell
