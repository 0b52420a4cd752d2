// Every operation the page may call: the four document commands, then the host transform
// that stands in for the web view's XSLT processor where the engine no longer has one.
#include "commands/bounded_transform.hpp"
#include "commands/transform.hpp"
#include "lib/dispatch/dispatcher.hpp"

namespace ebelge::dispatch {

OperationRegistry host_operations() {
    OperationRegistry registry = document_operations();
    registry.add("transform_xslt", [](const Arguments& args) -> Reply {
        auto xml = args.string("xml");
        if (!xml.ok()) return Reply::failure(xml.error());
        auto xslt = args.string("xslt");
        if (!xslt.ok()) return Reply::failure(xslt.error());
        // An optional ticket, for cancel_transform.
        std::string ticket;
        if (args.object().IsObject() && args.object().HasMember("ticket")) {
            auto given = args.string("ticket");
            if (!given.ok()) return Reply::failure(given.error());
            ticket = std::move(given.value());
        }
        return commands::transform_xslt(xml.value(), xslt.value(), ticket);
    });
    // Answered at once on the caller's thread, never queued behind the transforms it stops.
    registry.add(
        "cancel_transform",
        [](const Arguments& args) -> Reply {
            auto ticket = args.string("ticket");
            if (!ticket.ok()) return Reply::failure(ticket.error());
            commands::cancel_transform(ticket.value());
            return Reply::success("null");
        },
        Immediacy::immediate);
    add_document_list_operations(registry);
    add_layout_operations(registry);
    return registry;
}

}  // namespace ebelge::dispatch
