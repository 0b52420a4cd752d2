/*
 * Turns lists of paths into scripts that raise a window event in the page, and decides whether
 * each list is sent, held or dropped. One subscription flag per event gates the emit functions:
 * with the flag off, open-files lists are queued until the next subscribe sends them in arrival
 * order, while file-drop lists are lost. Sending goes through send, which passes a finished script
 * to the callback given at construction.
 */
#include "lib/shell/event_hub.hpp"

#include "io/text_decoders.hpp"
#include "model/json_writer.hpp"

namespace ebelge::shell {

std::string paths_to_json(const std::vector<std::string>& paths) {
    std::vector<std::string> valid;
    valid.reserve(paths.size());
    for (const auto& path : paths) valid.push_back(decode_utf8_lossy(path));
    return json_string_array(valid);
}

std::string host_event_script(const char* event, const std::vector<std::string>& paths) {
    return std::string("window.dispatchEvent(new CustomEvent('telvaro-host-event',{detail:{event:'") + event +
           "',paths:" + paths_to_json(paths) + "}}));";
}

bool EventHub::subscribe(const std::string& event) {
    if (event == "file-drop") {
        file_drop_subscribed_ = true;
    } else if (event == "open-files") {
        open_files_subscribed_ = true;
        // The queue is moved out and cleared before sending, so a list goes out once even if
        // running a script leads back into this hub.
        auto held = std::move(held_open_files_);
        held_open_files_.clear();
        for (const auto& paths : held) send("open-files", paths);
    } else {
        return false;
    }
    return true;
}

bool EventHub::unsubscribe(const std::string& event) {
    if (event == "file-drop") {
        file_drop_subscribed_ = false;
    } else if (event == "open-files") {
        open_files_subscribed_ = false;
    } else {
        return false;
    }
    return true;
}

void EventHub::page_replaced() {
    // Held lists stay queued here, since they have not reached a page yet.
    open_files_subscribed_ = false;
    file_drop_subscribed_ = false;
}

void EventHub::emit_open_files(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    if (open_files_subscribed_) {
        send("open-files", paths);
    } else {
        held_open_files_.push_back(paths);
    }
}

void EventHub::emit_file_drop(const std::vector<std::string>& paths) {
    if (paths.empty() || !file_drop_subscribed_) return;
    send("file-drop", paths);
}

void EventHub::send(const char* event, const std::vector<std::string>& paths) {
    run_script_(host_event_script(event, paths));
}

}  // namespace ebelge::shell
