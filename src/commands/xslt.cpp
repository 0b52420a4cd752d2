// Placeholder: replaced by the real command.
#include "commands/commands.hpp"

namespace ebelge::commands {
Reply extract_xslt(const std::string&) { return Reply::failure("not built yet"); }
}  // namespace ebelge::commands
