#pragma once
// One request line of `serve`: {"id": any JSON, "cmd": "name", "args": {...}}.
#include <string>
#include <string_view>

#include "commands/reply.hpp"

namespace ebelge::cli {

struct ServeRequest {
    std::string id_json = "null";  // the id, serialised, echoed back unchanged; null when absent or unreadable
    std::string command;
    std::string args_json = "{}";  // the args member, serialised; {} when absent
    std::string error;             // non-empty when the line is not a usable request
};

ServeRequest parse_serve_request(std::string_view line);

// {"id":…,"ok":true|false,"value":…} without a line end.
std::string serve_reply_line(std::string_view id_json, const Reply& reply);

}  // namespace ebelge::cli
