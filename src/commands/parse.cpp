// Placeholder: replaced by the real command.
#include "commands/commands.hpp"

namespace ebelge::commands {
Reply parse_ebelge(const std::string&) { return Reply::failure("not built yet"); }
}  // namespace ebelge::commands
