// Every operation the page may call: the four document commands, then the host transform
// that stands in for the web view's XSLT processor where the engine no longer has one.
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
        return commands::transform_xslt(xml.value(), xslt.value());
    });
    add_document_list_operations(registry);
    return registry;
}

}  // namespace ebelge::dispatch
