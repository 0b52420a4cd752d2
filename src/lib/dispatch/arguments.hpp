#pragma once
// The argument object of one call, and the decoding of its members.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "commands/reply.hpp"

namespace ebelge::dispatch {

// A decoded argument, or the refusal that ends the call before it reaches its operation.
template <class T>
class Decoded {
public:
    static Decoded value(T v) { return Decoded(std::move(v), Reply{}); }
    static Decoded refused(Reply refusal) { return Decoded(std::nullopt, std::move(refusal)); }

    bool ok() const { return value_.has_value(); }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    const Reply& refusal() const { return refusal_; }

private:
    Decoded(std::optional<T> v, Reply refusal) : value_(std::move(v)), refusal_(std::move(refusal)) {}
    std::optional<T> value_;
    Reply refusal_;
};

// The parsed argument object handed to an operation. Its getters turn a missing or mistyped
// member into the refusal "invalid args `key` for command `name`: reason".
class Arguments {
public:
    // `object` must outlive this view.
    Arguments(std::string_view command, const rapidjson::Value& object);

    std::string_view command() const { return command_; }
    const rapidjson::Value& object() const { return object_; }

    // A required string member, with character references already resolved by the JSON reader.
    Decoded<std::string> string(std::string_view key) const;

    // A required member that is an array of strings.
    Decoded<std::vector<std::string>> strings(std::string_view key) const;

    // The refusal text frame for `key`, with `reason` after the colon.
    Reply refusal(std::string_view key, std::string_view reason) const;

private:
    std::string_view command_;
    const rapidjson::Value& object_;
};

// How a JSON value's type is named in a decoder reason: "null", "boolean `true`", "integer `5`", "sequence", ...
std::string describe_json_type(const rapidjson::Value& value);

}  // namespace ebelge::dispatch
