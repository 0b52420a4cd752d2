// telvaro-ebelge-cli: the headless front of the host's command dispatcher.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/verbs.hpp"
#include "lib/dispatch/dispatcher.hpp"

#ifndef EBELGE_VERSION
// Used only when the build does not define the macro itself.
#define EBELGE_VERSION "0.0.0"
#endif

namespace {

// The stream is a parameter because the same text answers a request for help on stdout and a call
// without arguments on stderr.
void print_help(std::FILE* to) {
    std::fprintf(to,
                 "telvaro-ebelge-cli %s: read UBL-TR e-documents (invoices, despatch advices, receipts and responses) from the command line\n\n"
                 "Usage: telvaro-ebelge-cli <verb> [arguments]\n\nVerbs:\n",
                 EBELGE_VERSION);
    for (const auto& verb : ebelge::cli::verbs()) {
        std::string line = std::string(verb.name);
        if (!verb.usage.empty()) line.append(" ").append(verb.usage);
        // Verb and usage are padded to 34 columns so that the summaries line up; a longer line
        // pushes its summary to the right. The summary is a string_view with no promised
        // terminator, hence the explicit length.
        std::fprintf(to, "  %-34s %.*s\n", line.c_str(), static_cast<int>(verb.summary.size()), verb.summary.data());
    }
    // The names come from the registry that invoke and serve dispatch to, so none is left out.
    std::string names;
    for (const std::string& name : ebelge::dispatch::host_operations().permitted_names())
        names.append(names.empty() ? "" : ", ").append(name);
    std::fprintf(to,
                 "\nHost commands for invoke and serve: %s.\n"
                 "The document commands take the argument object {\"filePath\": \"...\"}; document_list_rows takes\n"
                 "{\"filePaths\": [...]}, export_document_list {\"filePaths\": [...], \"format\": \"csv\"|\"xlsx\",\n"
                 "\"outputPath\": \"...\"}, transform_xslt {\"xml\": \"...\", \"xslt\": \"...\", \"ticket\": \"...\" (optional)}\n"
                 "and cancel_transform {\"ticket\": \"...\"}, which stops the transform of that ticket at once.\n\n"
                 "Options:\n  -h, --help       show this help\n  -V, --version    show the version\n",
                 names.c_str());
}

}  // namespace

// Help and version are matched before the verb table, so those words never reach find_verb. The
// verb's own return value becomes the exit status.
int main(int argc, char** argv) {
    // After this the C++ streams and stdio buffer separately, so output mixed between std::cout
    // and printf may come out of order unless flushed. It must run before any stream output.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        print_help(stderr);
        return ebelge::cli::kExitUsage;
    }
    const std::string& first = args.front();
    if (first == "--help" || first == "-h" || first == "help") {
        print_help(stdout);
        return ebelge::cli::kExitOk;
    }
    if (first == "--version" || first == "-V") {
        std::printf("telvaro-ebelge-cli %s\n", EBELGE_VERSION);
        return ebelge::cli::kExitOk;
    }
    const ebelge::cli::Verb* verb = ebelge::cli::find_verb(first);
    if (verb == nullptr) {
        std::fprintf(stderr, "telvaro-ebelge-cli: unknown verb '%s' (see --help)\n", first.c_str());
        return ebelge::cli::kExitUsage;
    }
    // Made only once a verb is known, so help, version and usage errors do without the service.
    ebelge::dispatch::CommandService service;
    // The verb gets a view of the words after its name. The view points into `args`, which lives
    // until main ends.
    return verb->run(service, std::span<const std::string>(args).subspan(1));
}
