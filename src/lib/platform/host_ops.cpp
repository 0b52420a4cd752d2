/*
 * Carries out what the page may ask of its own window: file dialogs, opening an address,
 * maximising and event subscription. run_window_operation picks the handler by name and moves
 * `done` into it; the handler answers with a success flag and a JSON text. A dialog is shown
 * without blocking, so its `done` travels in a heap DialogRun to the response handler, which
 * answers, frees the run and releases the dialog. The other operations, and refused arguments, are
 * answered before the call returns.
 */
#include "host_ops.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>
#include <string>
#include <vector>

#include "event_hub.hpp"
#include "lib/shell/dialogs.hpp"

namespace ebelge::platform {
namespace {

// Keep this list in step with the comparisons in run_window_operation: a name found only here
// passes is_window_operation and is then answered as not found.
constexpr std::array<std::string_view, 6> kWindowOperations = {
    "open_file_dialog", "save_file_dialog", "open_url", "toggle_maximize", "listen_event", "unlisten_event"};

// The writer adds the quotes and escapes, so text holding a quote or backslash still makes one
// valid JSON string: a"b becomes "a\"b".
std::string json_string(const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    return buffer.GetString();
}

// Allocated when a dialog is connected and deleted by its response handler, since the function
// that opened the dialog has returned by then.
struct DialogRun {
    CallDone done;
};

// Cancelling is reported as success with null, so the page can tell it from a failure.
void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* run = static_cast<DialogRun*>(data);
    if (response != GTK_RESPONSE_ACCEPT) {
        run->done(true, "null");  // cancelled, closed or Escape
    } else {
        std::vector<std::string> paths;
        GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
        for (GSList* item = files; item; item = item->next) {
            // A file without a local path gives null here and is left out of the answer; g_free
            // accepts null.
            gchar* path = g_file_get_path(G_FILE(item->data));
            if (path) paths.emplace_back(path);
            g_free(path);
        }
        // The caller owns both the list and the file objects in it, so both are released.
        g_slist_free_full(files, g_object_unref);
        run->done(true, paths_to_json(paths));
    }
    delete run;
    // GTK leaves a native dialog to its creator, so this drops the reference that creation
    // returned.
    g_object_unref(dialog);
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

void open_file_dialog(App& app, const rapidjson::Value& args, CallDone done) {
    const shell::OpenDialogRequest request = shell::read_open_dialog_args(args);
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        "Dosya Aç", app.window, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple);
    // The response handler answers with local paths, so the chooser is kept to files that have
    // one.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    add_filters(chooser, request.filters);
    // From here the run belongs to the response handler; `done` has been moved out and must not be
    // called in this function.
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), new DialogRun{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* run = static_cast<DialogRun*>(data);
    // A null path stands for both a dismissed dialog and an accepted one without a file name, so
    // one test below covers the two.
    gchar* path = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
    if (path) {
        // File names on Linux are plain bytes, while JSON needs UTF-8. A name that is already
        // valid passes through unchanged.
        gchar* valid = g_utf8_make_valid(path, -1);
        run->done(true, json_string(valid));
        g_free(valid);
    } else {
        run->done(true, "null");  // cancelled, closed or Escape
    }
    g_free(path);
    delete run;
    g_object_unref(dialog);
}

// The user's documents folder; the home folder where the system names none.
std::string documents_folder() {
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    return documents ? documents : g_get_home_dir();
}

void save_file_dialog(App& app, const rapidjson::Value& args, CallDone done) {
    auto read = shell::read_save_dialog_args(args);
    // The arguments are checked before a dialog exists, so a refusal leaves nothing to release.
    // Its text is already JSON and is passed on as it is.
    if (!read.request) {
        done(false, std::move(read.refusal.json));
        return;
    }
    const shell::SaveDialogRequest& request = *read.request;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        "Kaydet", app.window, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // GTK asks about replacing an existing file before it reports acceptance, which is why
    // on_save_response makes no such check.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (request.folder != shell::SaveDialogRequest::Folder::Unset) {
        const std::string folder = request.folder == shell::SaveDialogRequest::Folder::Documents
                                       ? documents_folder()
                                       : request.folder_path;
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());  // a missing folder leaves GTK's choice
    }
    if (!request.default_name.empty()) gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
    add_filters(chooser, request.filters);
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), new DialogRun{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void open_url(App& app, const rapidjson::Value& args, CallDone done) {
    if (!args.IsObject() || !args.HasMember("url") || !args["url"].IsString()) {
        done(false, json_string("invalid args `url` for command `open_url`"));
        return;
    }
    const char* url = args["url"].GetString();
    // The scheme is tested again on this side, whatever the page's own script checked, because any
    // caller of the operation reaches this point.
    if (!is_openable_url(url)) {
        done(false, json_string(std::string("Not allowed to open this address: ") + url));
        return;
    }
    GError* error = nullptr;
    // The context ties the started program to the display the window is on. It is a new object
    // owned here, so it is released right after the launch.
    GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(app.window)));
    const gboolean opened = g_app_info_launch_default_for_uri(url, G_APP_LAUNCH_CONTEXT(launch), &error);
    g_object_unref(launch);
    if (!opened) {
        // The message is copied before g_clear_error frees the error that holds it.
        const std::string message = error ? error->message : "no handler";
        g_clear_error(&error);
        done(false, json_string("Failed to open " + std::string(url) + ": " + message));
        return;
    }
    done(true, "null");
}

void toggle_maximize(App& app, CallDone done) {
    if (gtk_window_is_maximized(app.window)) {
        gtk_window_unmaximize(app.window);
    } else {
        gtk_window_maximize(app.window);
    }
    done(true, "null");
}

// Listening and unlistening share one check, so both accept the same two event names; "resize",
// for example, fails with "Unknown event resize".
void change_subscription(App& app, const rapidjson::Value& args, bool subscribe, CallDone done) {
    if (!args.IsObject() || !args.HasMember("event") || !args["event"].IsString()) {
        done(false, json_string("invalid args `event`"));
        return;
    }
    const std::string event = args["event"].GetString();
    if (event != "open-files" && event != "file-drop") {
        done(false, json_string("Unknown event " + event));
        return;
    }
    if (subscribe) {
        app.events.subscribe(event);
    } else {
        app.events.unsubscribe(event);
    }
    done(true, "null");
}

}  // namespace

bool is_window_operation(std::string_view name) {
    for (auto op : kWindowOperations) {
        if (op == name) return true;
    }
    return false;
}

bool is_openable_url(const char* url) {
    if (!url) return false;
    // Parsing needs an absolute address, so text without a scheme yields null and is refused.
    GUri* parsed = g_uri_parse(url, G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return false;
    const char* scheme = g_uri_get_scheme(parsed);
    bool ok = false;
    for (const char* allowed : {"http", "https", "mailto", "tel"}) {
        // Schemes are compared without regard to case, so "HTTPS" passes as "https" does.
        if (scheme && g_ascii_strcasecmp(scheme, allowed) == 0) ok = true;
    }
    // A web address must name a host.
    if (ok && (g_ascii_strncasecmp(scheme, "http", 4) == 0)) {
        // Comparing four letters covers both http and https, as `ok` has already ruled out other
        // schemes; mailto and tel skip this test. The host may be null or empty, and both are
        // refused.
        const char* host = g_uri_get_host(parsed);
        ok = host && *host;
    }
    // The scheme and host point into the parsed address, so it is released only after their last
    // use.
    g_uri_unref(parsed);
    return ok;
}

// Each branch returns, so `done` is moved at most once and is still intact for the final "not
// found" answer.
void run_window_operation(App& app, std::string_view name, const rapidjson::Value& args, CallDone done) {
    if (name == "open_file_dialog") return open_file_dialog(app, args, std::move(done));
    if (name == "save_file_dialog") return save_file_dialog(app, args, std::move(done));
    if (name == "open_url") return open_url(app, args, std::move(done));
    if (name == "toggle_maximize") return toggle_maximize(app, std::move(done));
    if (name == "listen_event") return change_subscription(app, args, true, std::move(done));
    if (name == "unlisten_event") return change_subscription(app, args, false, std::move(done));
    done(false, json_string("Command " + std::string(name) + " not found"));
}

}  // namespace ebelge::platform
