// read_document: what a tab needs of a file, in one call: validate_xml's answer, then, when that
// is valid, parse_ebelge's and extract_xslt's replies. The file is read once and, when it is
// well-formed, parsed into one tree that serves all three.
#include "commands/commands.hpp"
#include "commands/document_reading.hpp"
#include "io/file_reader.hpp"
#include "model/json_writer.hpp"
#include "parser/ebelge_reader.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::commands {

namespace {

// {"validation": …, "document": … | null, "document_error": null | "…", "xslt": … | null}
Reply compose(const ValidationResult& validation, const Reply* document, const Reply* xslt) {
    std::string out = "{\"validation\":";
    out += to_json(validation);
    out += ",\"document\":";
    out += document && document->ok ? document->json : "null";
    out += ",\"document_error\":";
    out += document && !document->ok ? document->json : "null";
    out += ",\"xslt\":";
    // A stylesheet that cannot be had only means there is no official view.
    out += xslt && xslt->ok ? xslt->json : "null";
    out += '}';
    return Reply::success(std::move(out));
}

}  // namespace

Reply read_document(const std::string& file_path) {
    const Result<std::string> text = read_xml_file(file_path);
    if (!text) return compose(validate(text), nullptr, nullptr);
    xml::Document tree;
    const Result<Done> loaded = tree.load(text.value());
    if (!loaded) {
        // Not well-formed, or beyond what the tree holds: validate_xml says which, and a text it
        // accepts fails to parse with the tree's message, as parse_ebelge and extract_xslt would.
        const ValidationResult validation = validate(text);
        if (!validation.is_valid) return compose(validation, nullptr, nullptr);
        const Reply document = Reply::failure(loaded.error());
        return compose(validation, &document, nullptr);
    }
    const xml::Node root = tree.root();
    const ValidationResult validation = validation_of_root(root.namespace_uri(), root.local_name());
    if (!validation.is_valid) return compose(validation, nullptr, nullptr);
    const Result<EBelgeDocument> model = read_ebelge(tree);
    const Reply document = model ? Reply::success(to_json(model.value())) : Reply::failure(model.error());
    const Reply xslt = xslt_of_tree(text.value(), tree);
    return compose(validation, &document, &xslt);
}

}  // namespace ebelge::commands
