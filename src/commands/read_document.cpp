// read_document: what a tab needs of a file, in one call: validate_xml's answer, then, when that
// is valid, parse_ebelge's and extract_xslt's replies. The file is read once and, when it is
// well-formed, parsed into one tree that serves all three.
#include "checks/document_checker.hpp"
#include "checks/report_json.hpp"
#include "commands/commands.hpp"
#include "commands/document_reading.hpp"
#include "io/file_reader.hpp"
#include "model/json_writer.hpp"
#include "parser/ebelge_reader.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::commands {

namespace {

// {"validation": …, "document": … | null, "document_error": null | "…", "xslt": … | null, "checks": … | null}
// A large document's reply is tens of megabytes: the rest is put around it in its own buffer.
Reply compose(const ValidationResult& validation, Reply* document, const Reply* xslt,
              const checks::CheckReport* checks = nullptr) {
    std::string head = "{\"validation\":";
    head += to_json(validation);
    head += ",\"document\":";
    std::string tail = ",\"document_error\":";
    tail += document && !document->ok ? document->json : "null";
    tail += ",\"xslt\":";
    // A stylesheet that cannot be had only means there is no official view.
    tail += xslt && xslt->ok ? xslt->json : "null";
    tail += ",\"checks\":";
    tail += checks && document && document->ok ? checks::to_json(*checks) : "null";
    tail += '}';
    if (!document || !document->ok) return Reply::success(head + "null" + tail);
    std::string out = std::move(document->json);
    out.reserve(head.size() + out.size() + tail.size());
    out.insert(0, head);
    out += tail;
    return Reply::success(std::move(out));
}

Reply read_text_document(const Result<std::string>& text, bool with_checks) {
    if (!text) return compose(validate(text), nullptr, nullptr);
    xml::Document tree;
    const Result<Done> loaded = tree.load(text.value());
    if (!loaded) {
        // Not well-formed, or beyond what the tree holds: validate_xml says which, and a text it
        // accepts fails to parse with the tree's message, as parse_ebelge and extract_xslt would.
        const ValidationResult validation = validate(text);
        if (!validation.is_valid) return compose(validation, nullptr, nullptr);
        Reply document = Reply::failure(loaded.error());
        return compose(validation, &document, nullptr);
    }
    const xml::Node root = tree.root();
    const ValidationResult validation = validation_of_root(root.namespace_uri(), root.local_name());
    if (!validation.is_valid) return compose(validation, nullptr, nullptr);
    const Result<EBelgeDocument> model = read_ebelge(tree);
    Reply document = model ? Reply::success(to_json(model.value())) : Reply::failure(model.error());
    const Reply xslt = xslt_of_tree(text.value(), tree);
    if (!with_checks) return compose(validation, &document, &xslt);
    const checks::CheckReport report = checks::check_tree(tree);
    return compose(validation, &document, &xslt, &report);
}

}  // namespace

Reply read_document(const std::string& file_path) { return read_document(file_path, true); }

Reply read_document(const std::string& file_path, bool with_checks) {
    xml::Document tree;
    PreparedFile file = prepare_file(file_path, tree);
    if (file.text) return read_text_document(*file.text, with_checks);
    // An invoice's lines are written out as each is read: the stylesheet and the header are all
    // the rest of the tree is needed for.
    WrittenLines lines(file.length);
    // The checks see each line as it is read, beside the line writer.
    checks::DocumentChecker checker;
    const Result<EBelgeDocument> model =
        read_ebelge_prepared(tree, file.length, [&lines](const InvoiceLine& line) { lines.add(line); },
                             with_checks ? &checker : nullptr);
    // Not well-formed: the failed parse took the text with it; read again for validate_xml's words.
    if (!tree.root()) return read_text_document(read_xml_file(file_path), with_checks);
    const xml::Node root = tree.root();
    const ValidationResult validation = validation_of_root(root.namespace_uri(), root.local_name());
    if (!validation.is_valid) return compose(validation, nullptr, nullptr);
    Reply document = model ? Reply::success(std::move(lines).reply(model.value())) : Reply::failure(model.error());
    const Reply xslt = xslt_of_tree(tree.text(), tree);
    if (!with_checks) return compose(validation, &document, &xslt);
    const checks::CheckReport report = checker.finish(tree);
    return compose(validation, &document, &xslt, &report);
}

}  // namespace ebelge::commands
