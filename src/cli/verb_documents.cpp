// parse FILE... and validate FILE...: the document commands for people at a terminal.
#include <cstdio>

#include <rapidjson/document.h>

#include "cli/inputs.hpp"
#include "cli/json_text.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "parser/envelope_extraction.hpp"

namespace ebelge::cli {

namespace {

void print_file_line(std::FILE* to, const std::string& path, const std::string& text) {
    std::fprintf(to, "%s: %s\n", path.c_str(), text.c_str());
}

// The readable verdict of one ValidationResult reply; `valid` says whether the file passed.
std::string validation_verdict(const Reply& reply, bool& valid) {
    valid = false;
    if (!reply.ok) return "error: " + json_string_text(reply.json);
    rapidjson::Document result;
    result.Parse(reply.json.data(), reply.json.size());
    if (result.HasParseError() || !result.IsObject() || !result.HasMember("is_valid")) {
        return "error: unexpected reply " + reply.json;
    }
    if (result["is_valid"].IsTrue()) {
        valid = true;
        const auto& type = result["document_type"];
        return std::string("valid (") + (type.IsString() ? type.GetString() : "?") + ")";
    }
    const auto& error = result["error"];
    return std::string("invalid: ") + (error.IsString() ? error.GetString() : "unknown reason");
}

// Each file as given, an envelope by its documents.
std::vector<Input> expand_envelopes(CommandService& service, std::span<const std::string> args) {
    std::vector<Input> inputs;
    for (const std::string& path : args) {
        if (!looks_like_archive(path) && looks_like_envelope_file(path)) {
            for (Input& input : expand_inputs(service, {path})) inputs.push_back(std::move(input));
        } else {
            inputs.push_back({path, path, {}});
        }
    }
    return inputs;
}

}  // namespace

int run_parse(CommandService& service, std::span<const std::string> args) {
    if (args.empty()) return usage_error("parse", "expects at least one FILE");
    int status = kExitOk;
    for (const Input& input : expand_envelopes(service, args)) {
        const std::string& path = input.label;
        if (!input.error.empty()) {
            std::fflush(stdout);
            print_file_line(stderr, path, input.error);
            status = kExitFailed;
            continue;
        }
        const Reply reply = service.call_and_wait("parse_ebelge", file_path_args(input.path));
        if (reply.ok) {
            std::fwrite(reply.json.data(), 1, reply.json.size(), stdout);
            std::fputc('\n', stdout);
        } else {
            std::fflush(stdout);
            print_file_line(stderr, path, json_string_text(reply.json));
            status = kExitFailed;
        }
    }
    return status;
}

int run_validate(CommandService& service, std::span<const std::string> args) {
    if (args.empty()) return usage_error("validate", "expects at least one FILE");
    int status = kExitOk;
    for (const std::string& path : args) {
        bool valid = false;
        const std::string verdict = validation_verdict(service.call_and_wait("validate_xml", file_path_args(path)), valid);
        print_file_line(stdout, path, verdict);
        if (!valid) status = kExitFailed;
    }
    return status;
}

}  // namespace ebelge::cli
