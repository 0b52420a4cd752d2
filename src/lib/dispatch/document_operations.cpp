// The document commands as host operations; each decodes `filePath` and runs its command.
#include "commands/commands.hpp"
#include "lib/dispatch/dispatcher.hpp"

namespace ebelge::dispatch {

namespace {

Handler with_file_path(Reply (*command)(const std::string&)) {
    return [command](const Arguments& args) -> Reply {
        auto path = args.string("filePath");
        if (!path.ok()) return Reply::failure(path.error());
        return command(path.value());
    };
}

}  // namespace

OperationRegistry document_operations() {
    OperationRegistry registry;
    registry.add("parse_ebelge", with_file_path(&commands::parse_ebelge));
    registry.add("validate_xml", with_file_path(&commands::validate_xml));
    registry.add("extract_xslt", with_file_path(&commands::extract_xslt));
    registry.add("extract_from_zip", with_file_path(&commands::extract_from_zip));
    registry.add("verify_signature", with_file_path(&commands::verify_signature));
    registry.add("read_document", with_file_path(&commands::read_document));
    registry.add("open_envelope", with_file_path(&commands::open_envelope));
    return registry;
}

}  // namespace ebelge::dispatch
