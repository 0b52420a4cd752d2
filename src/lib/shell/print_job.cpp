/*
 * Writes and reads the two kinds of line that the driver and the viewer exchange: jobs, and
 * reports on them. print_job_json and read_print_job mirror each other, as do batch_report_line
 * and the two report readers, so a change to one side needs the same change on the other.
 */
#include "lib/shell/print_job.hpp"

#include <rapidjson/document.h>

#include "model/json_writer.hpp"

namespace ebelge::shell {
namespace {

std::optional<std::string> member_text(const rapidjson::Value& object, const char* key) {
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsString()) return std::nullopt;
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

// Judges the text alone and never asks the file system: "/a/b.pdf" passes, "b.pdf", "/a/" and "/"
// do not.
bool is_absolute_file(const std::string& path) {
    return !path.empty() && path.front() == '/' && path.back() != '/' && path.find('\0') == std::string::npos;
}

HostError job_failure(std::string why) { return {ErrorCode::TransformFailed, std::move(why)}; }

}  // namespace

Result<PrintJob> read_print_job(std::string_view line) {
    rapidjson::Document doc;
    doc.Parse(line.data(), line.size());
    const auto refuse = [](const std::string& why) { return HostError{ErrorCode::InvalidArguments, "Invalid print job: " + why}; };
    if (doc.HasParseError() || !doc.IsObject()) return refuse("not a JSON object");
    auto file = member_text(doc, "file");
    auto view = member_text(doc, "view");
    auto output = member_text(doc, "output");
    // A missing member, one that is no string and a relative path all get this same refusal.
    if (!file || !is_absolute_file(*file)) return refuse("`file` must be an absolute path");
    if (!output || !is_absolute_file(*output)) return refuse("`output` must be an absolute path");
    if (!view || (*view != "official" && *view != "detailed" && *view != "layout" && *view != "report")) {
        return refuse("`view` must be \"official\", \"detailed\", \"layout\" or \"report\"");
    }
    return PrintJob{std::move(*file), std::move(*view), std::move(*output)};
}

std::string print_job_json(const PrintJob& job) {
    // The closing brace has to stay the last character: PrintBatch removes it to add a report's
    // markup.
    return "{\"file\":" + json_string(job.file) + ",\"view\":" + json_string(job.view) +
           ",\"output\":" + json_string(job.output) + "}";
}

std::string batch_report_line(const std::optional<std::string>& error, const std::optional<std::string>& page) {
    // An error wins over a page, and even an empty error text makes the report a failure.
    const std::string body = error  ? "{\"ok\":false,\"error\":" + json_string(*error) + "}"
                             : page ? "{\"ok\":true,\"page\":" + json_string(*page) + "}"
                                    : "{\"ok\":true}";
    return std::string(kBatchReportPrefix) + body;
}

Result<Done> read_batch_report(std::string_view report) {
    rapidjson::Document doc;
    doc.Parse(report.data(), report.size());
    // HasMember comes before the lookup, since rapidjson's operator[] asserts that the member
    // exists. A number such as {"ok":1} counts as unexpected.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("ok") || !doc["ok"].IsBool()) {
        return job_failure("the viewer answered something unexpected: " + std::string(report));
    }
    if (doc["ok"].GetBool()) return Done{};
    return job_failure(member_text(doc, "error").value_or("failed"));
}

// Does not look at "ok". An unreadable report gives nullopt just as one without a page does;
// read_batch_report tells the two apart.
std::optional<std::string> read_batch_page(std::string_view report) {
    rapidjson::Document doc;
    doc.Parse(report.data(), report.size());
    if (doc.HasParseError() || !doc.IsObject()) return std::nullopt;
    return member_text(doc, "page");
}

}  // namespace ebelge::shell
