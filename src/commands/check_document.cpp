// check_document: the document checks of one file (GİB's rules, arithmetic, identities), from one
// read and one parse; an invoice's lines are checked as they are parsed and then let go.
#include "checks/document_checker.hpp"
#include "commands/commands.hpp"
#include "commands/document_reading.hpp"
#include "parser/ebelge_reader.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::commands {

namespace {

Result<checks::CheckReport> checked(xml::Document& tree, checks::DocumentChecker& checker) {
    const xml::Node root = tree.root();
    if (!recognise_document(root.namespace_uri(), root.local_name())) {
        std::string message = "Unsupported document type: namespace='";
        message += root.namespace_uri();
        message += "', element='";
        message += root.local_name();
        message += "'";
        return HostError{ErrorCode::Unsupported, std::move(message)};
    }
    return checker.finish(tree);
}

}  // namespace

Result<checks::CheckReport> check_document(const std::string& file_path) {
    xml::Document tree;
    PreparedFile file = prepare_file(file_path, tree);
    checks::DocumentChecker checker({}, /*drop_lines=*/true);
    if (file.text) {
        if (!*file.text) return file.text->error();
        const std::string& text = file.text->value();
        if (Result<Done> loaded = tree.load(text, &checker); !loaded) return std::move(loaded).take_error();
        return checked(tree, checker);
    }
    if (Result<Done> loaded = tree.load_prepared(file.length, &checker); !loaded) return std::move(loaded).take_error();
    return checked(tree, checker);
}

}  // namespace ebelge::commands
