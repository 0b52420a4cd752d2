#pragma once
// The command interface: a registry of host operations and the dispatch of one call to them.
// Plain C++; the viewer's platform layer and the CLI both sit on top of it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/dispatch/json_reply.hpp"
#include "lib/dispatch/arguments.hpp"

namespace ebelge::dispatch {

// One host operation: decodes its members from the argument object and runs.
using Handler = std::function<JsonReply(const Arguments&)>;

// A queued operation runs as a task on the executor; an immediate one (short, never blocking)
// runs on the caller's thread, so that it is not held up by the tasks before it.
enum class Immediacy { queued, immediate };

struct Operation {
    std::string name;
    Handler handler;
    Immediacy immediacy = Immediacy::queued;
};

// Operations in the order they are compared with a call's name.
class OperationRegistry {
public:
    // Adds an operation after those already present; false (and no change) if the name is taken.
    bool add(std::string name, Handler handler, Immediacy immediacy = Immediacy::queued);

    // The operation named exactly `name` (case-sensitive), first match in order; nullptr if none.
    const Operation* find(std::string_view name) const;

    // The names the page may call; the window's platform layer refuses anything else.
    std::vector<std::string> permitted_names() const;

private:
    std::vector<Operation> operations_;
};

// The document commands, each taking `filePath`, in dispatch order:
// parse_ebelge, validate_xml, extract_xslt, extract_from_zip, verify_signature, read_document (the first three and the checks
// in one reply; {"checks": "later"} leaves the checks to check_document), read_documents ({filePaths}:
// read_document's answers for several paths in one reply, in order, bounded), check_document,
// open_envelope.
OperationRegistry document_operations();
// Whether read_document's arguments ask {"checks": "later"}.
bool leaves_checks_for_later(const rapidjson::Value& args);

// document_list_rows {filePaths} and export_document_list {filePaths, format, outputPath}
// (docs/document-list.md), added to `registry`.
void add_document_list_operations(OperationRegistry& registry);

// document_relations {filePath} (a document's references, response lines and attachments) and
// save_attachment {filePath, index, outputPath} and attachment_image {filePath, index}, added to `registry`.
void add_relation_operations(OperationRegistry& registry);
// check_layout {filePath, page}: the settled official page against the document's data.
void add_layout_operations(OperationRegistry& registry);

// The document commands followed by `transform_xslt` {xml, xslt, ticket?}, `cancel_transform`
// {ticket} and the document list's two: what the page may call.
OperationRegistry host_operations();

// Looks a call's name up, parses its argument text and runs the operation, all on the calling thread.
// Never throws; every outcome is a JsonReply.
class Dispatcher {
public:
    explicit Dispatcher(OperationRegistry registry);

    JsonReply dispatch(std::string_view name, std::string_view args_json) const;
    // The same over an argument value the caller has parsed already.
    JsonReply dispatch(std::string_view name, const rapidjson::Value& args) const;

    const OperationRegistry& registry() const { return registry_; }

private:
    OperationRegistry registry_;
};

}  // namespace ebelge::dispatch
