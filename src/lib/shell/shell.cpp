#include "lib/shell/shell.hpp"

#include <memory>
#include <utility>

#include "lib/shell/page.hpp"
#include "lib/shell/protocol.hpp"

namespace ebelge::shell {

Shell::Shell(Backend& backend, std::span<const Asset> assets)
    : backend_(backend),
      assets_(assets),
      events_([&backend](const std::string& script) { backend.evaluate_script(script); }),
      // The document commands and the host transform the official view falls back to. The
      // workers give way to the page: keys and clicks are answered while a batch is read.
      service_(dispatch::host_operations(), 0, dispatch::WorkerPriority::background),
      shown_(dispatch::host_operations(), 1, dispatch::WorkerPriority::normal) {}

void Shell::attach() {
    backend_.install_bridge([this](std::string_view message, ReplyFn reply) { receive(message, std::move(reply)); },
                            kLinkRuleScript);
    backend_.register_scheme([this](std::string_view uri) { return serve_asset(assets_, uri); });
}

bool Shell::handoff_received(const std::string& message) {
    auto handoff = decode_handoff(message);
    if (!handoff) return false;
    open_from(*handoff);  // at once; the window is not raised
    return true;
}

// The read of a document the window shows at once ({checks: "later"}; a batch's later documents
// come in groups through read_documents): the user waits for it.
bool Shell::is_shown_document_read(const BridgeCall& call) {
    return call.name == "read_document" && dispatch::leaves_checks_for_later(*call.args);
}

bool Shell::is_document_command(std::string_view name) const {
    return service_.dispatcher().registry().find(name) != nullptr;
}

void Shell::call_document_command(BridgeCall call, ReplyFn reply) {
    auto shared = std::make_shared<ReplyFn>(std::move(reply));
    Backend& backend = backend_;
    // The parsed message goes to the command as it is; `args` points into it (or to the shared
    // empty object), and moving the document leaves its members where they are.
    dispatch::CommandService& service = is_shown_document_read(call) ? shown_ : service_;
    auto message = std::make_shared<const rapidjson::Document>(std::move(call.message));
    service.call(std::move(call.name), std::move(message), call.args, [shared, &backend](JsonReply result) {
        // On a worker thread: the page is answered on the main thread.
        backend.run_on_main([shared, result = std::move(result)]() mutable { (*shared)(std::move(result)); });
    });
}

}  // namespace ebelge::shell
