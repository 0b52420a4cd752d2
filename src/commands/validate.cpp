// Placeholder: replaced by the real command.
#include "commands/commands.hpp"

namespace ebelge::commands {
Reply validate_xml(const std::string&) { return Reply::failure("not built yet"); }
}  // namespace ebelge::commands
