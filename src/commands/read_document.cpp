// read_document: what a tab needs of a file, in one call: validate_xml's answer, then, when that
// is valid, parse_ebelge's, extract_xslt's and check_document's, written as one JSON reply. The file
// is read once and, when it is well-formed, parsed into one tree that serves all of them. The
// window's call leaves the checks to finish for its check_document (commands/checks_later.hpp).
#include "checks/document_checker.hpp"
#include "checks/report_json.hpp"
#include "commands/checks_later.hpp"
#include "commands/commands.hpp"
#include "commands/document_reading.hpp"
#include "io/file_reader.hpp"
#include "model/json_writer.hpp"
#include "parser/ebelge_reader.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::commands {

namespace {

// What read_document puts beside the validation: the model's JSON or its failure, and the
// stylesheet's JSON (null when it cannot be had: that only means there is no official view).
struct Parts {
    std::optional<Result<std::string>> document;
    std::string xslt = "null";
    std::string checks = "null";  // the checks' record, from the same parse
};

// {"validation": …, "document": … | null, "document_error": null | "…", "xslt": … | null, "checks": … | null}
// A large document's reply is tens of megabytes: the rest is put around it in its own buffer.
std::string compose(const ValidationResult& validation, Parts parts = {}) {
    std::string head = "{\"validation\":";
    head += to_json(validation);
    head += ",\"document\":";
    const bool has_document = parts.document && parts.document->ok();
    std::string tail = ",\"document_error\":";
    if (parts.document && !parts.document->ok()) {
        // The failure as the page reads parse_ebelge's: "[CODE] message".
        append_json_string(tail, parts.document->error().text());
    } else {
        tail += "null";
    }
    tail += ",\"xslt\":";
    tail += parts.xslt;
    tail += ",\"checks\":";
    tail += has_document ? parts.checks : "null";
    tail += '}';
    if (!has_document) return head + "null" + tail;
    std::string out = std::move(*parts.document).value();
    out.reserve(head.size() + out.size() + tail.size());
    out.insert(0, head);
    out += tail;
    return out;
}

// Keeps the lines in the tree for checks run on it afterwards.
struct KeepEveryChild final : xml::RootChildHandler {
    bool take(xml::Node) override { return false; }
};
// The largest text whose lines stay in the tree for checks left for later; the lines of a larger
// one are checked as they are read, so that its whole tree is never held.
constexpr std::size_t lines_kept_up_to = std::size_t(64) << 20;

// Where the checks go: nowhere, into the reply, or left in `later` for check_document.
struct CheckTarget {
    bool in_reply = false;
    ChecksLater* later = nullptr;
    std::string path;
    std::optional<FileStamp> stamp;
    bool wanted() const { return in_reply || later != nullptr; }
};

// The checks' JSON for the reply ("null" unless they go there), or the unfinished checks left
// for later (only for a document that was read).
std::string settle_checks(CheckTarget& target, std::unique_ptr<UnfinishedChecks> unfinished, bool read) {
    if (!read) return "null";
    if (target.in_reply) return checks::to_json(unfinished->finish());
    if (target.later && target.stamp) target.later->put(std::move(target.path), *target.stamp, std::move(unfinished));
    return "null";
}

std::string read_text_document(Result<std::string> text, CheckTarget& target) {
    if (!text) return compose(validate(text));
    auto held = std::make_unique<UnfinishedChecks>();
    held->text = std::move(text).value();  // the tree's views point into it from here on
    xml::Document& tree = held->tree;
    const Result<Done> loaded = tree.load(held->text);
    if (!loaded) {
        // Not well-formed, or beyond what the tree holds: validate_xml says which, and a text it
        // accepts fails to parse with the tree's message, as parse_ebelge and extract_xslt would.
        const ValidationResult validation = validate(Result<std::string>(held->text));
        if (!validation.is_valid) return compose(validation);
        return compose(validation, {Result<std::string>(loaded.error()), "null"});
    }
    const xml::Node root = tree.root();
    const ValidationResult validation = validation_of_root(root.namespace_uri(), root.local_name());
    if (!validation.is_valid) return compose(validation);
    const Result<EBelgeDocument> model = read_ebelge(tree);
    Result<std::string> document = model ? Result<std::string>(to_json(model.value())) : Result<std::string>(model.error());
    std::string xslt = xslt_json_of_tree(held->text, tree);
    std::string checks = target.wanted() ? settle_checks(target, std::move(held), model.ok()) : "null";
    return compose(validation, {std::move(document), std::move(xslt), std::move(checks)});
}

std::string read_into_reply(const std::string& file_path, CheckTarget target) {
    // Stamped before the file is read: a change while it is read makes the stamp stale.
    if (target.later) target.stamp = stamp_of(file_path);
    auto held = std::make_unique<UnfinishedChecks>();
    xml::Document& tree = held->tree;
    PreparedFile file = prepare_file(file_path, tree);
    if (file.text) return read_text_document(std::move(*file.text), target);
    // An invoice's lines are written out as each is read: the stylesheet and the header are all
    // the rest of the tree is needed for. Checks keep the lines in the tree, up to a size, and
    // check them once it is read (on two threads when there are many; left for later, the reply
    // waits for none of them); a larger document's lines are checked as each is read, beside the
    // line writer.
    WrittenLines lines(file.length);
    KeepEveryChild keep;
    xml::RootChildHandler* beside = nullptr;
    if (target.wanted()) beside = file.length > lines_kept_up_to ? static_cast<xml::RootChildHandler*>(&held->checker) : &keep;
    const Result<EBelgeDocument> model =
        read_ebelge_prepared(tree, file.length, [&lines](const InvoiceLine& line) { lines.add(line); }, beside);
    // Not well-formed: the failed parse took the text with it; read again for validate_xml's words.
    if (!tree.root()) return read_text_document(read_xml_file(file_path), target);
    const xml::Node root = tree.root();
    const ValidationResult validation = validation_of_root(root.namespace_uri(), root.local_name());
    if (!validation.is_valid) return compose(validation);
    Result<std::string> document =
        model ? Result<std::string>(std::move(lines).reply(model.value())) : Result<std::string>(model.error());
    std::string xslt = xslt_json_of_tree(tree.text(), tree);
    std::string checks = target.wanted() ? settle_checks(target, std::move(held), model.ok()) : "null";
    return compose(validation, {std::move(document), std::move(xslt), std::move(checks)});
}

}  // namespace

std::string read_document(const std::string& file_path) { return read_document(file_path, true); }

std::string read_document(const std::string& file_path, bool with_checks) {
    CheckTarget target;
    target.in_reply = with_checks;
    return read_into_reply(file_path, target);
}

std::string read_document(const std::string& file_path, ChecksLater& later) {
    CheckTarget target;
    target.later = &later;
    target.path = file_path;
    return read_into_reply(file_path, target);
}

Result<checks::CheckReport> check_document(const std::string& file_path, ChecksLater& later) {
    if (const std::optional<FileStamp> stamp = stamp_of(file_path)) {
        if (std::unique_ptr<UnfinishedChecks> unfinished = later.take(file_path, *stamp)) return unfinished->finish();
    }
    return check_document(file_path);
}

}  // namespace ebelge::commands
