#pragma once
// One request line of `serve`: {"id": any JSON, "cmd": "name", "args": {...}}.
#include <string>
#include <string_view>

#include "lib/dispatch/json_reply.hpp"

namespace ebelge::cli {

using dispatch::JsonReply;

struct ServeCall {
    std::string command;
    std::string args_json = "{}";  // the args member, serialised; {} when absent
};

struct ServeRequest {
    std::string id_json = "null";  // the id, serialised, echoed back unchanged; null when absent or unreadable
    // The call, or an InvalidArguments error when the line is not a usable request.
    Result<ServeCall> call = ServeCall{};
};

ServeRequest parse_serve_request(std::string_view line);

// {"id":…,"ok":true|false,"value":…} without a line end.
std::string serve_reply_line(std::string_view id_json, const JsonReply& reply);

}  // namespace ebelge::cli
