#pragma once
// The argument object of one call, and the decoding of its members.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "lib/dispatch/json_reply.hpp"
#include "model/host_error.hpp"

namespace ebelge::dispatch {

// The parsed argument object handed to an operation. Its getters turn a missing or mistyped
// member into the refusal "invalid args `key` for command `name`: reason", a HostError of
// ErrorCode::InvalidArguments that ends the call before it reaches its operation:
//   auto path = args.string("filePath");
//   if (!path) return JsonReply::failure(path.error());
class Arguments {
public:
    // `object` must outlive this view.
    Arguments(std::string_view command, const rapidjson::Value& object);

    std::string_view command() const { return command_; }
    const rapidjson::Value& object() const { return object_; }

    // A required string member, with character references already resolved by the JSON reader.
    Result<std::string> string(std::string_view key) const;

    // A required member that is an array of strings.
    Result<std::vector<std::string>> strings(std::string_view key) const;

    // The refusal of `key`, with `reason` after the colon.
    HostError refusal(std::string_view key, std::string_view reason) const;

private:
    // The member `key`, or its refusal when the arguments are no object or it is missing.
    Result<const rapidjson::Value*> member(std::string_view key) const;

    std::string_view command_;
    const rapidjson::Value& object_;
};

// "invalid args `key` for command `command`: reason" -- the one text of every refused argument.
std::string refusal_text(std::string_view command, std::string_view key, std::string_view reason);

// How a JSON value's type is named in a decoder reason: "null", "boolean `true`", "integer `5`", "sequence", ...
std::string describe_json_type(const rapidjson::Value& value);

}  // namespace ebelge::dispatch
