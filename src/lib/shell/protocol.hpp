#pragma once
// The bridge's message format and its permission list. The page posts a JSON text
// {"cmd": name, "args": {...}}; every answer is a JSON text {"ok": bool, "value": ...}, so a
// failure reaches the page as the host's own string and not as the engine's error object.
#include <array>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "lib/dispatch/json_reply.hpp"
#include "model/host_error.hpp"

namespace ebelge::shell {

using dispatch::JsonReply;

// The window's own operations. With the dispatcher's commands they are the whole permission
// list: the page can call nothing else.
// print_batch_next and print_batch_done answer only in the headless batch mode.
// open_attachment {filePath, index}: an attachment written to the private folder and handed to the
// system's default application.
inline constexpr std::array<std::string_view, 11> kWindowOperations = {
    "open_file_dialog", "save_file_dialog", "open_url",   "toggle_maximize",   "listen_event",
    "unlisten_event",   "settle_page",      "print_page", "print_batch_next", "print_batch_done",
    "open_attachment"};

bool is_window_operation(std::string_view name);

struct BridgeCall {
    std::string name;
    rapidjson::Document message;  // owns `args`
    const rapidjson::Value* args = nullptr;  // an empty object when the message has none
};

// "Invalid bridge message" (InvalidArguments) unless the text is an object with a string "cmd".
Result<BridgeCall> read_bridge_message(std::string_view text);

// {"ok":true,"value":<json>} or {"ok":false,"value":<json string>}.
std::string reply_text(const JsonReply& reply);
// What comes before the value, and after it.
std::string reply_head(bool ok);
inline constexpr std::string_view kReplyTail = "}";

}  // namespace ebelge::shell
