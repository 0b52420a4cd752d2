// Every operation the page may call: the four document commands, then the host transform
// that stands in for the web view's XSLT processor where the engine no longer has one.
#include "lib/dispatch/dispatcher.hpp"
#include "model/json_writer.hpp"
#include "transform/helper_pool.hpp"

namespace ebelge::dispatch {

OperationRegistry host_operations() {
    OperationRegistry registry = document_operations();
    registry.add("transform_xslt", [](const Arguments& args) -> JsonReply {
        auto xml = args.string("xml");
        if (!xml.ok()) return JsonReply::failure(xml.error());
        auto xslt = args.string("xslt");
        if (!xslt.ok()) return JsonReply::failure(xslt.error());
        // An optional ticket, for cancel_transform.
        std::string ticket;
        if (args.object().IsObject() && args.object().HasMember("ticket")) {
            auto given = args.string("ticket");
            if (!given.ok()) return JsonReply::failure(given.error());
            ticket = std::move(given.value());
        }
        // The transform runs in a helper process, within the pool's limits; the page as a JSON string.
        const transform::TransformResult page =
            transform::apply_stylesheet_bounded(xml.value(), xslt.value(), {}, {}, transform::find_transform_helper(), ticket);
        if (!page) return JsonReply::failure(page.error());
        return JsonReply::success(json_string(page.value()));
    });
    // Answered at once on the caller's thread, never queued behind the transforms it stops.
    registry.add(
        "cancel_transform",
        [](const Arguments& args) -> JsonReply {
            auto ticket = args.string("ticket");
            if (!ticket.ok()) return JsonReply::failure(ticket.error());
            transform::cancel_transform(ticket.value());
            return JsonReply::success("null");
        },
        Immediacy::immediate);
    add_document_list_operations(registry);
    add_relation_operations(registry);
    add_layout_operations(registry);
    return registry;
}

}  // namespace ebelge::dispatch
