#include "host_calls.hpp"

#include <glib.h>

#include <memory>
#include <utility>

#include "lib/dispatch/command_service.hpp"

namespace ebelge::platform {
namespace {

dispatch::CommandService& service() {
    // The four document commands and the host transform the official view falls back to.
    static dispatch::CommandService instance(dispatch::host_operations());
    return instance;
}

struct Completion {
    CallDone done;
    Reply reply;
};

gboolean deliver_on_main(gpointer data) {
    std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
    completion->done(completion->reply.ok, std::move(completion->reply.json));
    return G_SOURCE_REMOVE;
}

}  // namespace

bool is_document_command(std::string_view name) {
    return service().dispatcher().registry().find(name) != nullptr;
}

void call_document_command(const std::string& name, const std::string& args_json, CallDone done) {
    auto shared_done = std::make_shared<CallDone>(std::move(done));
    service().call(name, args_json, [shared_done](Reply reply) {
        // On a worker thread: hand the reply to the GTK main thread, which answers the page.
        auto* completion = new Completion{std::move(*shared_done), std::move(reply)};
        g_main_context_invoke(nullptr, deliver_on_main, completion);
    });
}

}  // namespace ebelge::platform
