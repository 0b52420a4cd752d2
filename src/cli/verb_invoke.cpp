// invoke <command> ['<args-json>']: one call through the dispatcher, its reply printed as one JSON value.
#include <cstdio>

#include "cli/options.hpp"
#include "cli/verbs.hpp"

namespace ebelge::cli {

int run_invoke(CommandService& service, std::span<const std::string> args) {
    if (args.empty() || args.size() > 2) return usage_error("invoke", "expects a command name and one argument object");
    const std::string args_json = args.size() == 2 ? args[1] : "{}";
    const JsonReply reply = service.call_and_wait(args[0], args_json);
    std::fwrite(reply.json.data(), 1, reply.json.size(), stdout);
    std::fputc('\n', stdout);
    return reply.ok ? kExitOk : kExitFailed;
}

}  // namespace ebelge::cli
