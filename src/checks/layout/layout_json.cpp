/*
 * Writes a layout report and its findings as JSON by appending to one string, with text values
 * going through append_json_string so that quotes and control characters cannot break the output.
 */
#include "checks/layout/layout_json.hpp"

#include "checks/report_json.hpp"
#include "model/json_writer.hpp"

namespace ebelge::checks::layout {
namespace {

void optional_string(std::string& out, const std::optional<std::string>& value) {
    if (value) {
        append_json_string(out, *value);
    } else {
        // An absent value is written as null, so the key is present in each finding and differs
        // from an empty string.
        out += "null";
    }
}

}  // namespace

std::string finding_json(const Finding& f) {
    std::string out = "{\"rule\":";
    append_json_string(out, f.rule);
    out += ",\"family\":";
    append_json_string(out, family_name(f.family));
    out += ",\"severity\":";
    append_json_string(out, severity_name(f.severity));
    out += ",\"message\":";
    append_json_string(out, f.message);
    out += ",\"text\":";
    append_json_string(out, f.text);
    out += ",\"where\":{\"path\":";
    append_json_string(out, f.where.path);
    out += ",\"line\":";
    out += f.where.line ? std::to_string(*f.where.line) : "null";
    out += "},\"declared\":";
    optional_string(out, f.declared);
    out += ",\"computed\":";
    optional_string(out, f.computed);
    out += "}";
    return out;
}

std::string to_json(const LayoutReport& report) {
    CheckReport verdict;
    // The findings are copied into a CheckReport just to have its status() derive the verdict from
    // them.
    verdict.findings = report.findings;
    const Status status = verdict.status();
    std::string out = "{\"status\":";
    append_json_string(out, status_name(status));
    out += ",\"qr\":";
    out += json_string_array(report.qr_texts);
    out += ",\"findings\":[";
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        // The comma goes before each finding but the first, so an empty list gives `[]`.
        if (i) out.push_back(',');
        out += finding_json(report.findings[i]);
    }
    out += "]}";
    return out;
}

}  // namespace ebelge::checks::layout
