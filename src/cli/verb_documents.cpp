// parse FILE... and validate FILE...: the document commands for people at a terminal.
#include <cstdio>

#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "commands/commands.hpp"

namespace ebelge::cli {

namespace {

void print_file_line(std::FILE* to, const std::string& path, const std::string& text) {
    std::fprintf(to, "%s: %s\n", path.c_str(), text.c_str());
}

// The readable verdict of one validation; `valid` says whether the file passed.
std::string validation_verdict(const Result<ValidationResult>& result, bool& valid) {
    // Cleared first, so that only the passing branch leaves it true. A result that is an error
    // reads "error:", a document that does not pass reads "invalid:", and a passing one of unknown
    // type reads "valid (?)".
    valid = false;
    if (!result) return "error: " + result.error().text();
    const ValidationResult& validation = result.value();
    if (validation.is_valid) {
        valid = true;
        return "valid (" + (validation.document_type ? std::string(document_type_name(*validation.document_type)) : "?") + ")";
    }
    return "invalid: " + (validation.error ? std::string(*validation.error) : std::string("unknown reason"));
}

}  // namespace

// Models go to stdout, failures to stderr, and a failed file does not stop those after it.
int run_parse(CommandService&, std::span<const std::string> args) {
    if (args.empty()) return usage_error("parse", "expects at least one FILE");
    int status = kExitOk;
    for (const std::string& path : args) {
        const Result<std::string> model = commands::parse_ebelge(path);
        if (model) {
            std::fwrite(model.value().data(), 1, model.value().size(), stdout);
            std::fputc('\n', stdout);
        } else {
            // stdout may be buffered while stderr is not; without the flush the message could
            // appear before the models of earlier files.
            std::fflush(stdout);
            print_file_line(stderr, path, model.error().text());
            status = kExitFailed;
        }
    }
    return status;
}

// Unlike parse, failures are printed to stdout as well, since the verdict is the output: each file
// gets one line there. One file that does not pass is enough for the failing exit status, and the
// rest are still validated.
int run_validate(CommandService&, std::span<const std::string> args) {
    if (args.empty()) return usage_error("validate", "expects at least one FILE");
    int status = kExitOk;
    for (const std::string& path : args) {
        bool valid = false;
        const std::string verdict = validation_verdict(commands::validate_xml(path), valid);
        print_file_line(stdout, path, verdict);
        if (!valid) status = kExitFailed;
    }
    return status;
}

}  // namespace ebelge::cli
