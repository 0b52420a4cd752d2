/*
 * Hands the paths of opened and dropped files to the page as DOM events, by running a script in
 * the web view. Opened files that arrive while the page is not subscribed are held and replayed in
 * order once it subscribes; drops in that state are discarded. Both routes end in send, which
 * writes the paths as JSON.
 */
#include "event_hub.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace ebelge::platform {

std::string paths_to_json(const std::vector<std::string>& paths) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    for (const auto& path : paths) {
        // File names on Linux may hold any bytes, so invalid UTF-8 is replaced before it reaches
        // the JSON writer.
        gchar* valid = g_utf8_make_valid(path.c_str(), static_cast<gssize>(path.size()));
        writer.String(valid);
        g_free(valid);
    }
    writer.EndArray();
    return buffer.GetString();
}

void EventHub::subscribe(const std::string& event) {
    if (event == "file-drop") {
        file_drop_subscribed_ = true;
    } else if (event == "open-files") {
        open_files_subscribed_ = true;
        // The held batches are taken out before sending, so subscribing again does not repeat
        // them.
        auto held = std::move(held_open_files_);
        held_open_files_.clear();
        for (const auto& paths : held) send("open-files", paths);
    }
}

void EventHub::unsubscribe(const std::string& event) {
    if (event == "file-drop") file_drop_subscribed_ = false;
    if (event == "open-files") open_files_subscribed_ = false;
}

void EventHub::page_replaced() {
    // A new page has no listeners yet, so opened files are held again until it subscribes.
    open_files_subscribed_ = false;
    file_drop_subscribed_ = false;
}

void EventHub::emit_open_files(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    if (open_files_subscribed_) {
        send("open-files", paths);
    } else {
        // Each call stays its own batch: two calls before subscription become two events.
        held_open_files_.push_back(paths);
    }
}

void EventHub::emit_file_drop(const std::vector<std::string>& paths) {
    if (paths.empty() || !file_drop_subscribed_) return;
    send("file-drop", paths);
}

void EventHub::send(const char* event, const std::vector<std::string>& paths) {
    if (!view_) return;
    // The page's transport listens for this window event and hands the paths to its listeners.
    const std::string script = std::string("window.dispatchEvent(new CustomEvent('telvaro-host-event',"
                                           "{detail:{event:'") +
                               event + "',paths:" + paths_to_json(paths) + "}}));";
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

}  // namespace ebelge::platform
