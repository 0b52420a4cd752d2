/*
 * Runs a text through an expat session whose handlers keep nothing but an event count and the name
 * of the first element. Scanner writes that name straight into the RootScan owned by scan_root,
 * which then keeps or clears it depending on the parse result.
 */
#include "parser/root_scan.hpp"

#include "parser/expat_session.hpp"

namespace ebelge::xml {
namespace {

struct Scanner : detail::Session {
    RootScan& scan;
    bool seen_root = false;

    explicit Scanner(RootScan& s) : scan(s) {
        XML_SetStartElementHandler(parser, on_start);
        // Progress marks for the feeder; the data itself is not needed.
        XML_SetEndElementHandler(parser, [](void* user, const XML_Char*) { ++static_cast<Scanner*>(user)->events; });
        XML_SetCharacterDataHandler(parser, [](void* user, const XML_Char*, int) { ++static_cast<Scanner*>(user)->events; });
        XML_SetCommentHandler(parser, [](void* user, const XML_Char*) { ++static_cast<Scanner*>(user)->events; });
        XML_SetProcessingInstructionHandler(
            parser, [](void* user, const XML_Char*, const XML_Char*) { ++static_cast<Scanner*>(user)->events; });
    }

    static void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char**) {
        auto& s = *static_cast<Scanner*>(user);
        ++s.events;
        // The first start tag is the root's; later ones only count as progress.
        if (s.seen_root) return;
        s.seen_root = true;
        const auto parts = detail::split_name(name);
        // Copied into strings, since expat's name buffer is only good during the callback.
        s.scan.namespace_uri = parts.namespace_uri;
        s.scan.local_name = parts.local_name;
    }
};

}  // namespace

RootScan scan_root(std::string_view text) {
    RootScan scan;
    Scanner scanner(scan);
    scan.result = scanner.run(text);
    // The root's name is stored before later errors show: "<a><b></a>" records "a", then fails, so
    // both names are cleared.
    if (!scan.result) {
        scan.error_position = scanner.error_position;
        scan.namespace_uri.clear();
        scan.local_name.clear();
    }
    return scan;
}

}  // namespace ebelge::xml
