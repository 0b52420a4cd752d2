#pragma once
// The window's portable logic over one Backend: the bridge and its permission list, the window
// operations' checks, the app scheme's assets, the host events with open-files held until the
// page listens, and the start-up paths. It knows no window system.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "lib/dispatch/command_service.hpp"
#include "lib/shell/assets.hpp"
#include "lib/shell/backend.hpp"
#include "lib/shell/event_hub.hpp"
#include "lib/shell/handoff.hpp"
#include "lib/shell/print_batch.hpp"
#include "lib/shell/protocol.hpp"

namespace ebelge::shell {

class Shell {
public:
    // `assets` is what our own origin serves (embedded_assets() in the viewer).
    Shell(Backend& backend, std::span<const Asset> assets);
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Installs the bridge and the app scheme in the backend; before the page loads.
    void attach();

    // One message from the page; `reply` is called once, on the main thread.
    void receive(std::string_view message, ReplyFn reply);

    // The page was replaced by a new one (its subscriptions went with it).
    void page_replaced() { events_.page_replaced(); }
    // Files dropped on the window, as full paths.
    void files_dropped(const std::vector<std::string>& paths) { events_.emit_file_drop(paths); }
    // The one road of the start-up paths: the viewer's own command line and every hand-off from
    // a later copy reach the page as "open-files", held until it listens.
    void open_from(const Handoff& handoff) { events_.emit_open_files(handoff_paths(handoff)); }
    // A hand-off message as read from the channel; false (and nothing opened) when malformed.
    bool handoff_received(const std::string& message);

    // The headless batch mode: `report` writes one line to the driver, `finished` runs when the
    // input has ended and the last job is done. Before the page loads.
    void start_print_batch(std::function<void(const std::string&)> report, std::function<void()> finished) {
        batch_.emplace(std::move(report), std::move(finished));
    }
    // The batch's job lines come here; nullptr outside the batch mode.
    PrintBatch* print_batch() { return batch_ ? &*batch_ : nullptr; }

    // The commands the page may send to the dispatcher (the rest of the permission list is the
    // window's own operations).
    bool is_document_command(std::string_view name) const;

private:
    void call_document_command(BridgeCall call, ReplyFn reply);
    static bool is_shown_document_read(const BridgeCall& call);
    void run_window_operation(std::string_view name, const rapidjson::Value& args, ReplyFn reply);

    Backend& backend_;
    std::span<const Asset> assets_;
    EventHub events_;
    std::optional<PrintBatch> batch_;
    // The services last: their workers stop first.
    dispatch::CommandService service_;
    // One worker at the window's own priority for the read of the document shown at once: the
    // others give way to the page, and this one is what the page is waiting for.
    dispatch::CommandService shown_;
};

}  // namespace ebelge::shell
