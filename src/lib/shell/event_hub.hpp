#pragma once
// The two host events the page listens to: "open-files" and "file-drop", each a JSON array of
// paths. Paths for "open-files" are held until the page has subscribed, so a path that arrives
// before the interface is ready (the start-up list, an early hand-off) still reaches it once.
#include <functional>
#include <string>
#include <vector>

namespace ebelge::shell {

class EventHub {
public:
    // `run_script` evaluates a script in the top page.
    explicit EventHub(std::function<void(const std::string&)> run_script) : run_script_(std::move(run_script)) {}

    // "open-files" or "file-drop"; false for any other name.
    bool subscribe(const std::string& event);
    bool unsubscribe(const std::string& event);
    // A new page replaces the old one: its subscriptions are gone until it makes its own.
    void page_replaced();

    void emit_open_files(const std::vector<std::string>& paths);
    void emit_file_drop(const std::vector<std::string>& paths);

private:
    void send(const char* event, const std::vector<std::string>& paths);

    std::function<void(const std::string&)> run_script_;
    bool open_files_subscribed_ = false;
    bool file_drop_subscribed_ = false;
    std::vector<std::vector<std::string>> held_open_files_;
};

// A JSON array of paths; invalid UTF-8 in a path becomes U+FFFD.
std::string paths_to_json(const std::vector<std::string>& paths);

// The script that hands one event to the page's transport (the window event "telvaro-host-event").
std::string host_event_script(const char* event, const std::vector<std::string>& paths);

}  // namespace ebelge::shell
