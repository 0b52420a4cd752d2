#pragma once
// The CLI's verbs. Adding one: write its `run_*` function in a file of its own and add a row to the
// table in verbs.cpp; --help lists it from there.
#include <span>
#include <string>
#include <string_view>

#include "lib/dispatch/command_service.hpp"

namespace ebelge::cli {

using ebelge::dispatch::CommandService;
using ebelge::dispatch::JsonReply;

// Exit statuses shared by every verb.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a command failed, or a file is invalid
inline constexpr int kExitUsage = 2;   // the command line itself is wrong

using VerbRun = int (*)(CommandService& service, std::span<const std::string> args);

struct Verb {
    std::string_view name;
    std::string_view usage;    // what follows the verb name
    std::string_view summary;  // one line for --help
    VerbRun run;
};

std::span<const Verb> verbs();
const Verb* find_verb(std::string_view name);

int run_invoke(CommandService& service, std::span<const std::string> args);
int run_serve(CommandService& service, std::span<const std::string> args);
int run_parse(CommandService& service, std::span<const std::string> args);
int run_validate(CommandService& service, std::span<const std::string> args);
int run_xslt(CommandService& service, std::span<const std::string> args);
int run_unzip(CommandService& service, std::span<const std::string> args);
int run_list(CommandService& service, std::span<const std::string> args);
int run_render(CommandService& service, std::span<const std::string> args);
int run_verify(CommandService& service, std::span<const std::string> args);
int run_pdf(CommandService& service, std::span<const std::string> args);
int run_layout(CommandService& service, std::span<const std::string> args);
int run_check(CommandService& service, std::span<const std::string> args);
int run_attachments(CommandService& service, std::span<const std::string> args);

}  // namespace ebelge::cli
