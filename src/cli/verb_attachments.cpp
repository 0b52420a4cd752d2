// attachments FILE|ARCHIVE|ENVELOPE... -o DIR [--list]: writes each document's attachments (its
// stylesheet excepted) into DIR, or lists them. A broken one ("Ek bozuk") is reported and nothing
// is written for it.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli/inputs.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "commands/commands.hpp"
#include "commands/relations.hpp"
#include "io/entry_name.hpp"

namespace ebelge::cli {

namespace {

constexpr ValueOption kOptions[] = {{"-o", "--output"}};

}  // namespace

int run_attachments(CommandService&, std::span<const std::string> args) {
    std::vector<std::string> rest;
    bool list = false;
    for (const std::string& arg : args) {
        // --list has no value, so it is picked out here; split_arguments is given only the option
        // that takes one.
        if (arg == "--list") list = true;
        else rest.push_back(arg);
    }
    const Result<SplitArguments> line = split_arguments(rest, kOptions);
    if (!line) return usage_error("attachments", line.error().message);
    const SplitArguments& split = line.value();
    if (split.operands.empty()) return usage_error("attachments", "expects at least one FILE or ARCHIVE");
    const std::string* output = split.value("--output");
    if (!list && (!output || output->empty())) return usage_error("attachments", "needs the output folder: -o DIR (or --list)");
    std::string folder;
    if (!list) {
        std::error_code error;
        // The error code is not looked at: the stat below decides, which also catches a path that
        // exists as a plain file. stat follows links, so a link to a folder is accepted.
        std::filesystem::create_directories(*output, error);
        struct stat st{};
        if (::stat(output->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "telvaro-ebelge-cli attachments: %s is not a folder\n", output->c_str());
            return kExitFailed;
        }
        folder = std::filesystem::absolute(*output).lexically_normal().string();
    }

    int status = kExitOk;
    // Kept outside the loop because all inputs write into the same folder: names claimed for one
    // document have to count for the next.
    FileNameAllocator names;
    for (const Input& input : expand_inputs(split.operands)) {
        if (!input.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", input.label.c_str(), input.error.c_str());
            // A failed input or attachment only sets the exit status; the rest are still worked
            // through.
            status = kExitFailed;
            continue;
        }
        const auto relations = commands::document_relations(input.path);
        if (!relations) {
            std::fprintf(stderr, "%s: %s\n", input.label.c_str(), relations.error().text().c_str());
            status = kExitFailed;
            continue;
        }
        for (const AttachmentInfo& attachment : relations.value().attachments) {
            const std::string& name = attachment.file_name;
            if (list) {
                // Tab-separated columns: input, number, name, MIME code, size, description. The
                // number is counted from one, so index 0 is shown as 1. A broken attachment gets a
                // seventh column and still fails the exit status, though nothing is written in
                // this mode.
                std::printf("%s\t%zu\t%s\t%s\t%zu\t%s%s\n", input.label.c_str(), attachment.index + 1, name.c_str(),
                            attachment.mime_code.c_str(), attachment.size, attachment.description.value_or("").c_str(),
                            attachment.broken ? "\tEk bozuk" : "");
                if (attachment.broken) status = kExitFailed;
                continue;
            }
            if (attachment.broken) {
                std::fprintf(stderr, "%s: %s: Ek bozuk\n", input.label.c_str(), name.c_str());
                status = kExitFailed;
                continue;
            }
            // The name in the document is not used as it stands: it is flattened and then claimed
            // before it is joined to the folder. The index passed here counts from zero, unlike
            // the number in the listing.
            const std::string target = folder + "/" + names.claim(flattened_file_name(name, attachment.index));
            const auto saved = save_attachment(input.path, attachment.index, target);
            if (!saved) {
                std::fprintf(stderr, "%s: %s: %s\n", input.label.c_str(), name.c_str(), saved.error().text().c_str());
                status = kExitFailed;
                continue;
            }
            // Only the paths of saved files go to stdout; failures go to stderr, so the output can
            // be piped on as a list of files.
            std::printf("%s\n", target.c_str());
        }
    }
    return status;
}

}  // namespace ebelge::cli
