/*
 * Turns one check report into a JSON object for callers outside the checker. The three name
 * functions map enum values to the fixed words used in the output, and to_json puts them together
 * with the totals from count_findings. The text is streamed in a single pass, so the order of the
 * writer calls is the order of the keys, and each opened object or array must be closed before its
 * parent.
 */
#include "checks/report_json.hpp"

#include <rapidjson/writer.h>

#include "model/json_writer.hpp"

namespace ebelge::checks {

// The return after the switch catches a value outside the enumerators, here and in the two
// functions below.
std::string_view status_name(Status status) {
    switch (status) {
        case Status::Ok: return "ok";
        case Status::Warnings: return "warnings";
        case Status::Errors: return "errors";
    }
    return "ok";
}

std::string_view family_name(Family family) {
    switch (family) {
        case Family::Gib: return "gib";
        case Family::Arithmetic: return "arithmetic";
        case Family::Identity: return "identity";
        case Family::Layout: return "layout";
    }
    return "gib";
}

std::string_view severity_name(Severity severity) {
    switch (severity) {
        case Severity::Error: return "error";
        case Severity::Warning: return "warning";
        case Severity::Info: return "info";
    }
    return "error";
}

// Anything that is neither an error nor a warning counts as info, so the three totals add up to
// the number of findings.
Counts count_findings(const CheckReport& report) {
    Counts c;
    for (const Finding& f : report.findings) {
        if (f.severity == Severity::Error) ++c.errors;
        else if (f.severity == Severity::Warning) ++c.warnings;
        else ++c.infos;
    }
    return c;
}

// The writer appends to `out` through the sink, so `out` must be declared first and is complete
// only after the last EndObject.
std::string to_json(const CheckReport& report) {
    std::string out;
    JsonStringSink sink{out};
    rapidjson::Writer<JsonStringSink> w(sink);
    JsonFields<rapidjson::Writer<JsonStringSink>> j{w};
    const Counts counts = count_findings(report);
    w.StartObject();
    j.text("status", status_name(report.status()));
    j.key("rules");
    w.StartObject();
    j.text("name", report.rules_name);
    j.text("release", report.rules_release);
    w.EndObject();
    j.key("counts");
    w.StartObject();
    j.key("errors");
    w.Uint64(counts.errors);
    j.key("warnings");
    w.Uint64(counts.warnings);
    j.key("infos");
    w.Uint64(counts.infos);
    w.EndObject();
    j.key("findings");
    w.StartArray();
    for (const Finding& f : report.findings) {
        w.StartObject();
        j.text("rule", f.rule);
        j.text("family", family_name(f.family));
        j.text("severity", severity_name(f.severity));
        j.text("message", f.message);
        j.text("text", f.text);
        j.key("where");
        w.StartObject();
        j.text("path", f.where.path);
        j.key("line");
        // A finding without a line number gets an explicit null, so the "line" key is present in
        // each "where".
        if (f.where.line) w.Uint64(*f.where.line);
        else w.Null();
        w.EndObject();
        j.optional_text("declared", f.declared);
        j.optional_text("computed", f.computed);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return out;
}

}  // namespace ebelge::checks
