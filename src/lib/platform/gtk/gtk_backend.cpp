// The shell's facilities done with GTK, GLib and WebKit: the bridge's reply, scripts in the
// page, the main loop, the native file dialogs, the system's URL opener, printing and the
// window state.
#include "gtk_backend.hpp"

#include "page_printer.hpp"
#include "page_settler.hpp"

#include <malloc.h>

#include <memory>
#include <utility>
#include <vector>

#include "lib/shell/ascii_json.hpp"
#include "lib/shell/page.hpp"

namespace ebelge::platform {
namespace {

// Keeps WebKit's reply object alive until the answer is ready.
// A command leaves the allocator holding what it used (a signature check builds the whole
// document's tree on a worker thread, the reply's text is copied on its way to the page): once the
// replies of a moment have left, the free pages of every arena go back to the system. One trim
// for the replies of 200 ms, on the main loop.
void return_memory_soon() {
    static guint pending = 0;
    if (pending != 0) return;
    pending = g_timeout_add_full(G_PRIORITY_LOW, 200, [](gpointer) -> gboolean {
        pending = 0;
        malloc_trim(0);
        return G_SOURCE_REMOVE;
    }, nullptr, nullptr);
}

struct PendingReply {
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
    ~PendingReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

void delete_text(gpointer text) { delete static_cast<std::string*>(text); }

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
    static_cast<GtkBackend*>(data)->on_message(message, reply);
    return TRUE;
}

gboolean run_task(gpointer data) {
    std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    (*task)();
    return G_SOURCE_REMOVE;
}

void add_filters(GtkFileChooser* chooser, const std::vector<shell::FileFilter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& ext : filter.extensions) {
            gtk_file_filter_add_pattern(gtk_filter, shell::any_case_pattern(ext).c_str());
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    }
}

template <class Done>
struct DialogRun {
    Done done;
};

void on_open_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<DialogRun<shell::PathsChosen>> run(static_cast<DialogRun<shell::PathsChosen>*>(data));
    if (response != GTK_RESPONSE_ACCEPT) {
        run->done(std::nullopt);  // cancelled, closed or Escape
    } else {
        std::vector<std::string> paths;
        GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
        for (GSList* item = files; item; item = item->next) {
            gchar* path = g_file_get_path(G_FILE(item->data));
            if (path) paths.emplace_back(path);
            g_free(path);
        }
        g_slist_free_full(files, g_object_unref);
        run->done(std::move(paths));
    }
    g_object_unref(dialog);
}

void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<DialogRun<shell::PathChosen>> run(static_cast<DialogRun<shell::PathChosen>*>(data));
    gchar* path = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
    if (path) {
        run->done(std::string(path));
    } else {
        run->done(std::nullopt);  // cancelled, closed or Escape
    }
    g_free(path);
    g_object_unref(dialog);
}

// The user's documents folder; the home folder where the system names none.
std::string documents_folder() {
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    return documents ? documents : g_get_home_dir();
}

}  // namespace

void GtkBackend::install_bridge_impl(shell::MessageHandler handler, std::string_view start_script) {
    bridge_ = std::move(handler);
    start_script_ = std::string(start_script);
}

void GtkBackend::on_message(JSCValue* message, WebKitScriptMessageReply* reply) {
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
    shell::ReplyFn answer = [pending](dispatch::JsonReply result) {
        // In ASCII, WebKit keeps the text one byte per character from here to the page's parse:
        // half the copy, the transfer and the memory of a text with any other character. The
        // text is written once, from the host's value, and JavaScriptCore reads it from there.
        auto* text = new std::string(shell::ascii_reply_text(result));
        result = {};
        GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(), delete_text, text);
        JSCValue* value = jsc_value_new_string_from_bytes(pending->context, bytes);
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(pending->reply, value);
        g_object_unref(value);
        return_memory_soon();
    };
    if (!jsc_value_is_string(message)) {
        bridge_({}, std::move(answer));  // not a text: refused as an invalid message
        return;
    }
    gchar* text = jsc_value_to_string(message);
    const std::string copy(text);
    g_free(text);
    bridge_(copy, std::move(answer));
}

void GtkBackend::evaluate_script_impl(const std::string& script) {
    if (!view_) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void GtkBackend::run_on_main_impl(std::function<void()> task) {
    g_main_context_invoke(nullptr, run_task, new std::function<void()>(std::move(task)));
}

void GtkBackend::open_file_dialog_impl(const shell::OpenDialogRequest& request, shell::PathsChosen done) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new("Dosya Aç", window_, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    add_filters(chooser, request.filters);
    g_signal_connect(dialog, "response", G_CALLBACK(on_open_response),
                     new DialogRun<shell::PathsChosen>{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkBackend::save_file_dialog_impl(const shell::SaveDialogRequest& request, shell::PathChosen done) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new("Kaydet", window_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (request.folder != shell::SaveDialogRequest::Folder::Unset) {
        const std::string folder = request.folder == shell::SaveDialogRequest::Folder::Documents
                                       ? documents_folder()
                                       : request.folder_path;
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());  // a missing folder leaves GTK's choice
    }
    if (!request.default_name.empty()) gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
    add_filters(chooser, request.filters);
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response),
                     new DialogRun<shell::PathChosen>{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

Result<Done> GtkBackend::open_url_impl(const std::string& url) {
    GError* error = nullptr;
    GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(window_)));
    const gboolean opened = g_app_info_launch_default_for_uri(url.c_str(), G_APP_LAUNCH_CONTEXT(launch), &error);
    g_object_unref(launch);
    if (!opened) {
        const std::string message = error ? error->message : "no handler";
        g_clear_error(&error);
        return HostError{ErrorCode::IoError, "Failed to open " + url + ": " + message};
    }
    return Done{};
}

void GtkBackend::print_impl(const shell::PrintRequest& request, shell::Printed done) {
    print_page(view_, window_, request, std::move(done));
}

shell::WindowState GtkBackend::window_state_impl() const {
    return gtk_window_is_maximized(window_) ? shell::WindowState::Maximized : shell::WindowState::Normal;
}

void GtkBackend::set_window_state_impl(shell::WindowState state) {
    if (state == shell::WindowState::Maximized) {
        gtk_window_maximize(window_);
    } else {
        gtk_window_unmaximize(window_);
    }
}

void GtkBackend::connect_bridge(WebKitUserContentManager* manager) {
    g_signal_connect(manager, "script-message-with-reply-received::telvaro", G_CALLBACK(on_script_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, shell::kBridgeName, nullptr);
    WebKitUserScript* script =
        webkit_user_script_new(start_script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

void GtkBackend::settle_page_impl(const std::string& html, shell::Settled done) {
    ::ebelge::platform::settle_page(html, [done = std::move(done)](bool ok, std::string text) {
        if (ok) return done(std::move(text));
        done(HostError{ErrorCode::Unsupported, std::move(text)});
    });
}

}  // namespace ebelge::platform
