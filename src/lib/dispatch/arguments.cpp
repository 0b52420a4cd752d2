/*
 * Decodes the members of one call's argument object into C++ values, or into a refusal that names
 * the key and the command. The typed getters share one lookup, which settles whether there is an
 * object and whether it has the key; each getter then checks the JSON type itself. Strings are
 * copied out, so results do not depend on the parsed document.
 */
#include "lib/dispatch/arguments.hpp"

#include "model/json_writer.hpp"

namespace ebelge::dispatch {

// The command is kept as a view too, so its characters must outlive this object just as the JSON
// value must.
Arguments::Arguments(std::string_view command, const rapidjson::Value& object)
    : command_(command), object_(object) {}

std::string refusal_text(std::string_view command, std::string_view key, std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return text;
}

HostError Arguments::refusal(std::string_view key, std::string_view reason) const {
    return HostError{ErrorCode::InvalidArguments, refusal_text(command_, key, reason)};
}

Result<const rapidjson::Value*> Arguments::member(std::string_view key) const {
    if (!object_.IsObject()) {
        return refusal(key, "invalid type: " + describe_json_type(object_) + ", expected an argument object");
    }
    // The key is wrapped by pointer and length without a copy, so it needs no terminating null. If
    // the object repeats a key, the first occurrence is taken.
    const auto found = object_.FindMember(
        rapidjson::Value(rapidjson::StringRef(key.data(), static_cast<rapidjson::SizeType>(key.size()))));
    if (found == object_.MemberEnd()) {
        std::string reason = "command ";
        reason.append(command_).append(" missing required key ").append(key);
        return refusal(key, reason);
    }
    // Points into the caller's document, so it is valid only while that document is.
    return &found->value;
}

Result<std::string> Arguments::string(std::string_view key) const {
    auto found = member(key);
    if (!found) return std::move(found).take_error();
    const rapidjson::Value& value = *found.value();
    if (!value.IsString()) return refusal(key, "invalid type: " + describe_json_type(value) + ", expected a string");
    return std::string(value.GetString(), value.GetStringLength());
}

Result<std::vector<std::string>> Arguments::strings(std::string_view key) const {
    auto found = member(key);
    if (!found) return std::move(found).take_error();
    const rapidjson::Value& value = *found.value();
    if (!value.IsArray()) return refusal(key, "invalid type: " + describe_json_type(value) + ", expected a sequence");
    std::vector<std::string> items;
    items.reserve(value.Size());
    for (const auto& item : value.GetArray()) {
        // The first item of another type refuses the whole list. The count of items taken so far
        // is its index: ["a", 5] gives "integer `5` at index 1". An empty array is accepted and
        // gives an empty list.
        if (!item.IsString()) {
            return refusal(key, "invalid type: " + describe_json_type(item) + " at index " + std::to_string(items.size()) +
                                    ", expected a string");
        }
        items.emplace_back(item.GetString(), item.GetStringLength());
    }
    return items;
}

std::string describe_json_type(const rapidjson::Value& value) {
    const auto with_literal = [&](const char* kind) {
        return std::string(kind) + " `" + json_text(value) + "`";
    };
    switch (value.GetType()) {
        case rapidjson::kNullType: return "null";
        case rapidjson::kFalseType:
        case rapidjson::kTrueType: return with_literal("boolean");
        case rapidjson::kNumberType:
            // The split follows how the number was parsed: 5 is an integer, 5.0 a floating point.
            return value.IsDouble() ? with_literal("floating point") : with_literal("integer");
        case rapidjson::kStringType: return "string";
        case rapidjson::kArrayType: return "sequence";
        case rapidjson::kObjectType: return "map";
    }
    return "unknown";
}

}  // namespace ebelge::dispatch
