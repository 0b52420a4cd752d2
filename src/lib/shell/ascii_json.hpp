#pragma once
// A JSON text with every character beyond ASCII written as a \u escape: the same value, parsed,
// in a text a web engine can hold one byte per character (WebKit keeps a text with any non-ASCII
// character at two bytes per character, through its conversion, its copy to the page and the
// page's parse).
#include <string>
#include <string_view>

#include "lib/dispatch/json_reply.hpp"

namespace ebelge::shell {

// `json` must be UTF-8; outside strings JSON holds only ASCII, so every escape lands in a string.
// A byte that does not begin a well-formed sequence becomes U+FFFD, as a decoder would read it.
std::string ascii_json(std::string_view json);

// reply_text(reply) in ASCII, written once from the reply's parts: a large value is not copied
// into a reply text first.
std::string ascii_reply_text(const dispatch::JsonReply& reply);

}  // namespace ebelge::shell
