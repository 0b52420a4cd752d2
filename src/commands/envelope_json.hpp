#pragma once
// The JSON form of an opened envelope, as the page and the CLI read it.
#include <string>

#include "parser/envelope_extraction.hpp"

namespace ebelge {

// {"envelope": {"type", "instance_id", "created", "type_version",
//               "sender": {"alias", "title", "vkn"}, "receiver": {…},
//               "user_accounts": [{"action", "user_id", "name", "role_code", "role_name", "alias"}]},
//  "documents": [path, …]}
std::string to_json(const OpenedEnvelope& envelope);

}  // namespace ebelge
