#include "cli/serve_request.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "model/json_writer.hpp"

namespace ebelge::cli {

ServeRequest parse_serve_request(std::string_view line) {
    ServeRequest request;
    rapidjson::Document document;
    document.Parse(line.data(), line.size());
    if (document.HasParseError()) {
        request.error = std::string("malformed request line: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                        " (at offset " + std::to_string(document.GetErrorOffset()) + ")";
        return request;
    }
    if (!document.IsObject()) {
        request.error = "malformed request line: expected an object {\"id\",\"cmd\",\"args\"}";
        return request;
    }
    const rapidjson::Value& object = document;  // const members: rapidjson's iterators compare cleanly
    if (const auto id = object.FindMember("id"); id != object.MemberEnd()) request.id_json = json_text(id->value);

    const auto cmd = object.FindMember("cmd");
    if (cmd == object.MemberEnd() || !cmd->value.IsString()) {
        request.error = "malformed request line: \"cmd\" must be a string";
        return request;
    }
    request.command.assign(cmd->value.GetString(), cmd->value.GetStringLength());
    if (const auto args = object.FindMember("args"); args != object.MemberEnd()) {
        request.args_json = json_text(args->value);
    }
    return request;
}

std::string serve_reply_line(std::string_view id_json, const Reply& reply) {
    std::string line;
    line.reserve(reply.json.size() + id_json.size() + 32);
    line.append("{\"id\":").append(id_json).append(reply.ok ? ",\"ok\":true" : ",\"ok\":false");
    line.append(",\"value\":").append(reply.json).append("}");
    return line;
}

}  // namespace ebelge::cli
