// The document commands as host operations: each decodes `filePath`, runs its command and writes
// the typed answer out as JSON.
#include "checks/report_json.hpp"
#include "commands/checks_later.hpp"
#include "commands/commands.hpp"
#include "commands/envelope_json.hpp"
#include "commands/read_documents.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "lib/dispatch/document_replies.hpp"
#include "model/json_writer.hpp"

namespace ebelge::dispatch {

namespace {

Handler with_file_path(JsonReply (*operation)(const std::string&)) {
    return [operation](const Arguments& args) -> JsonReply {
        auto path = args.string("filePath");
        if (!path.ok()) return JsonReply::failure(path.error());
        return operation(path.value());
    };
}

JsonReply model_reply(Result<std::string> model) {
    if (!model) return JsonReply::failure(model.error());
    return JsonReply::success(std::move(model).value());
}

JsonReply validation_reply(const Result<ValidationResult>& validation) {
    if (!validation) return JsonReply::failure(validation.error());
    return JsonReply::success(to_json(validation.value()));
}

JsonReply xslt_reply(const Result<std::optional<commands::XsltData>>& xslt) {
    // A document that is not well-formed fails with the parser's own words, without a code.
    if (!xslt) return xslt.error().code == ErrorCode::XmlParseError ? JsonReply::failure(xslt.error().message)
                                                                     : JsonReply::failure(xslt.error());
    if (!xslt.value()) return JsonReply::success("null");
    return JsonReply::success(commands::xslt_data_json(xslt.value()->raw_xml, xslt.value()->xslt_content));
}

}  // namespace

JsonReply parse_ebelge(const std::string& file_path) { return model_reply(commands::parse_ebelge(file_path)); }
JsonReply parse_ebelge_bytes(std::string bytes) { return model_reply(commands::parse_ebelge_bytes(std::move(bytes))); }

JsonReply validate_xml(const std::string& file_path) { return validation_reply(commands::validate_xml(file_path)); }
JsonReply validate_xml_bytes(std::string bytes) { return validation_reply(commands::validate_xml_bytes(std::move(bytes))); }

JsonReply extract_xslt(const std::string& file_path) { return xslt_reply(commands::extract_xslt(file_path)); }
JsonReply extract_xslt_bytes(std::string bytes) { return xslt_reply(commands::extract_xslt_bytes(std::move(bytes))); }

JsonReply extract_from_zip(const std::string& file_path) {
    const auto extracted = commands::extract_from_zip(file_path);
    if (!extracted) return JsonReply::failure(extracted.error());
    std::vector<std::string> paths;
    paths.reserve(extracted.value().size());
    for (const auto& path : extracted.value()) paths.push_back(path.string());
    return JsonReply::success(json_string_array(paths));
}

JsonReply verify_signature(const std::string& file_path) {
    const auto verdict = commands::verify_signature(file_path);
    if (!verdict) return JsonReply::failure(verdict.error());
    return JsonReply::success(signature::to_json(verdict.value()));
}

JsonReply read_document(const std::string& file_path) { return JsonReply::success(commands::read_document(file_path)); }

JsonReply check_document(const std::string& file_path) {
    const auto report = commands::check_document(file_path);
    if (!report) return JsonReply::failure(report.error());
    return JsonReply::success(checks::to_json(report.value()));
}

namespace {

// The checks the window's read_document calls leave for its check_document calls, one store for
// the process (every window and `serve` session shares its workers).
commands::ChecksLater& checks_later() {
    static commands::ChecksLater later;
    return later;
}

}  // namespace

bool leaves_checks_for_later(const rapidjson::Value& args) {
    if (!args.IsObject()) return false;
    const auto when = args.FindMember("checks");
    return when != args.MemberEnd() && when->value.IsString() &&
           std::string_view(when->value.GetString(), when->value.GetStringLength()) == "later";
}

namespace {

// read_document {filePath, checks?: "later"}: "later" answers with "checks": null and leaves them
// to check_document, so the document shows without waiting for them.
JsonReply read_document_operation(const Arguments& args) {
    auto path = args.string("filePath");
    if (!path.ok()) return JsonReply::failure(path.error());
    const rapidjson::Value& object = args.object();
    const auto when = object.FindMember("checks");
    if (when == object.MemberEnd()) return read_document(path.value());
    if (!leaves_checks_for_later(object))
        return JsonReply::failure(args.refusal("checks", "invalid value: " + describe_json_type(when->value) + ", expected \"later\""));
    return JsonReply::success(commands::read_document(path.value(), checks_later()));
}

// read_documents {filePaths}: [{"ok": true, "value": read_document's reply} | {"ok": false, "value": its
// failure text}, …], one entry a path in order, each exactly the bridge's answer to read_document
// {filePath} for it. Fewer entries than paths: the call's bounds were reached, and the caller asks
// again for the rest.
JsonReply read_documents_operation(const Arguments& args) {
    auto paths = args.strings("filePaths");
    if (!paths.ok()) return JsonReply::failure(paths.error());
    std::vector<commands::DocumentReading> readings = commands::read_documents(paths.value());
    std::size_t size = 2;
    for (const auto& reading : readings) size += reading.json.size() + 24;
    std::string out;
    out.reserve(size);
    out += '[';
    for (auto& reading : readings) {
        if (out.size() > 1) out += ',';
        if (reading.exception) {
            // As the dispatcher answers an operation that threw.
            std::string text = "internal error in command read_document";
            if (!reading.exception->empty()) text += ": " + *reading.exception;
            out += "{\"ok\":false,\"value\":";
            out += JsonReply::failure(text).json;
        } else {
            out += "{\"ok\":true,\"value\":";
            out += reading.json;
            std::string().swap(reading.json);
        }
        out += '}';
    }
    out += ']';
    return JsonReply::success(std::move(out));
}

JsonReply check_document_operation(const Arguments& args) {
    auto path = args.string("filePath");
    if (!path.ok()) return JsonReply::failure(path.error());
    const auto report = commands::check_document(path.value(), checks_later());
    if (!report) return JsonReply::failure(report.error());
    return JsonReply::success(checks::to_json(report.value()));
}

}  // namespace

JsonReply open_envelope(const std::string& file_path) {
    const auto opened = commands::open_envelope(file_path);
    if (!opened) return JsonReply::failure(opened.error());
    return JsonReply::success(to_json(opened.value()));
}

OperationRegistry document_operations() {
    OperationRegistry registry;
    registry.add("parse_ebelge", with_file_path(&parse_ebelge));
    registry.add("validate_xml", with_file_path(&validate_xml));
    registry.add("extract_xslt", with_file_path(&extract_xslt));
    registry.add("extract_from_zip", with_file_path(&extract_from_zip));
    registry.add("verify_signature", with_file_path(&verify_signature));
    registry.add("read_document", &read_document_operation);
    registry.add("read_documents", &read_documents_operation);
    registry.add("check_document", &check_document_operation);
    registry.add("open_envelope", with_file_path(&open_envelope));
    return registry;
}

}  // namespace ebelge::dispatch
