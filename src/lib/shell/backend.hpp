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

#include "lib/dispatch/json_reply.hpp"
#include "lib/shell/assets.hpp"
#include "lib/shell/dialogs.hpp"
#include "lib/shell/navigation.hpp"
#include "model/host_error.hpp"

namespace ebelge::shell {

// Answers one bridge message: the page reads {"ok":…,"value":…} (`reply_text`). The reply is
// handed over whole, the value's JSON as the host wrote it, so a backend can carry a large one
// its own way without a copy. Called once, on the main thread.
using ReplyFn = std::function<void(dispatch::JsonReply reply)>;
// One message text from the page, with its reply.
using MessageHandler = std::function<void(std::string_view message, ReplyFn reply)>;
// The response for an address of our own scheme; nullopt answers "not found".
using SchemeHandler = std::function<std::optional<AssetResponse>(std::string_view uri)>;
// The open dialog's answer: the chosen paths, or nullopt when the user cancelled.
using PathsChosen = std::function<void(std::optional<std::vector<std::string>>)>;
// The save dialog's answer: the chosen absolute path, or nullopt when the user cancelled.
using PathChosen = std::function<void(std::optional<std::string>)>;
// A page settled by its own scripts: the markup they leave, or why there is none.
using Settled = std::function<void(Result<std::string>)>;

// What to print and where: the window's own page (laid out by its print style sheet) or a page
// given as markup and printed alone; through the system's print dialog or straight to a PDF file.
struct PrintRequest {
    enum class Action { Dialog, Pdf };
    Action action = Action::Dialog;
    std::string path;                 // Pdf: the absolute path of the file to write
    std::optional<std::string> html;  // the page printed alone; nullopt prints the window's page
    std::string title;                // the job's name
};
// The print's end: true when it went out (the dialog was accepted, the PDF is written), false
// when the user cancelled the dialog; or why it failed ("Cannot write <path>: <reason>").
using Printed = std::function<void(Result<bool>)>;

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
    // open file: hands a file this program wrote into its private folder to the system's default
    // application for its kind (never runs it). Only the shell calls it, with a path it made.
    Result<Done> open_private_file(const std::string& path) { return open_url_impl(file_uri(path)); }
    // "file://" and the path, every byte but unreserved ones and "/" percent-encoded.
    static std::string file_uri(const std::string& path) {
        static constexpr char hex[] = "0123456789ABCDEF";
        std::string uri = "file://";
        for (const char c : path) {
            const auto u = static_cast<unsigned char>(c);
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~' || c == '/') {
                uri += c;
            } else {
                uri += '%';
                uri += hex[u >> 4];
                uri += hex[u & 15];
            }
        }
        return uri;
    }
    // print: A4, through the system's print dialog or to a PDF file. A PDF is written beside its
    // target first and put in place only when whole, so a failure leaves no file behind.
    void print(const PrintRequest& request, Printed done) { print_impl(request, std::move(done)); }
    // settle page: runs an official page's scripts once, away from the window (no bridge, no
    // network, no navigation, a time limit), and gives back the markup they leave.
    void settle_page(const std::string& html, Settled done) { settle_page_impl(html, std::move(done)); }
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
    // A backend without printing tells the page so.
    virtual void print_impl(const PrintRequest&, Printed done) {
        done(HostError{ErrorCode::Unsupported, "Printing is not available in this window"});
    }
    // A backend without a separate web engine to run scripts in shows pages unsettled.
    virtual void settle_page_impl(const std::string&, Settled done) {
        done(HostError{ErrorCode::Unsupported, "Page scripts cannot run in this window"});
    }
    virtual WindowState window_state_impl() const = 0;
    virtual void set_window_state_impl(WindowState state) = 0;
};

}  // namespace ebelge::shell
