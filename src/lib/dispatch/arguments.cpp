#include "lib/dispatch/arguments.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace ebelge::dispatch {

Arguments::Arguments(std::string_view command, const rapidjson::Value& object)
    : command_(command), object_(object) {}

Reply Arguments::refusal(std::string_view key, std::string_view reason) const {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command_).append("`: ").append(reason);
    return Reply::failure(text);
}

Decoded<std::string> Arguments::string(std::string_view key) const {
    if (!object_.IsObject()) {
        return Decoded<std::string>::refused(
            refusal(key, "invalid type: " + describe_json_type(object_) + ", expected an argument object"));
    }
    const auto member = object_.FindMember(
        rapidjson::Value(rapidjson::StringRef(key.data(), static_cast<rapidjson::SizeType>(key.size()))));
    if (member == object_.MemberEnd()) {
        std::string reason = "command ";
        reason.append(command_).append(" missing required key ").append(key);
        return Decoded<std::string>::refused(refusal(key, reason));
    }
    const rapidjson::Value& value = member->value;
    if (!value.IsString()) {
        return Decoded<std::string>::refused(
            refusal(key, "invalid type: " + describe_json_type(value) + ", expected a string"));
    }
    return Decoded<std::string>::value(std::string(value.GetString(), value.GetStringLength()));
}

Decoded<std::vector<std::string>> Arguments::strings(std::string_view key) const {
    using Strings = Decoded<std::vector<std::string>>;
    if (!object_.IsObject()) {
        return Strings::refused(
            refusal(key, "invalid type: " + describe_json_type(object_) + ", expected an argument object"));
    }
    const auto member = object_.FindMember(
        rapidjson::Value(rapidjson::StringRef(key.data(), static_cast<rapidjson::SizeType>(key.size()))));
    if (member == object_.MemberEnd()) {
        std::string reason = "command ";
        reason.append(command_).append(" missing required key ").append(key);
        return Strings::refused(refusal(key, reason));
    }
    const rapidjson::Value& value = member->value;
    if (!value.IsArray()) {
        return Strings::refused(refusal(key, "invalid type: " + describe_json_type(value) + ", expected a sequence"));
    }
    std::vector<std::string> items;
    items.reserve(value.Size());
    for (const auto& item : value.GetArray()) {
        if (!item.IsString()) {
            return Strings::refused(refusal(
                key, "invalid type: " + describe_json_type(item) + " at index " + std::to_string(items.size()) +
                         ", expected a string"));
        }
        items.emplace_back(item.GetString(), item.GetStringLength());
    }
    return Strings::value(std::move(items));
}

std::string describe_json_type(const rapidjson::Value& value) {
    const auto with_literal = [&](const char* kind) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        return std::string(kind) + " `" + std::string(buffer.GetString(), buffer.GetSize()) + "`";
    };
    switch (value.GetType()) {
        case rapidjson::kNullType: return "null";
        case rapidjson::kFalseType:
        case rapidjson::kTrueType: return with_literal("boolean");
        case rapidjson::kNumberType:
            return value.IsDouble() ? with_literal("floating point") : with_literal("integer");
        case rapidjson::kStringType: return "string";
        case rapidjson::kArrayType: return "sequence";
        case rapidjson::kObjectType: return "map";
    }
    return "unknown";
}

}  // namespace ebelge::dispatch
