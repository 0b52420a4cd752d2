/*
 * Turns one line of JSON text into a command call, and a finished reply back into one line of
 * JSON. A bad line is not thrown: its error takes the place of the call in the returned request,
 * so the caller still has something to answer with. The id is read before cmd is judged, so an
 * object with a bad cmd keeps its id for the reply.
 */
#include "cli/serve_request.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "model/json_writer.hpp"

namespace ebelge::cli {

namespace {

HostError malformed(std::string what) {
    return HostError{ErrorCode::InvalidArguments, "malformed request line: " + std::move(what)};
}

}  // namespace

ServeRequest parse_serve_request(std::string_view line) {
    ServeRequest request;
    rapidjson::Document document;
    document.Parse(line.data(), line.size());
    if (document.HasParseError()) {
        request.call = malformed(std::string(rapidjson::GetParseError_En(document.GetParseError())) + " (at offset " +
                                 std::to_string(document.GetErrorOffset()) + ")");
        return request;
    }
    if (!document.IsObject()) {
        request.call = malformed("expected an object {\"id\",\"cmd\",\"args\"}");
        return request;
    }
    const rapidjson::Value& object = document;  // const members: rapidjson's iterators compare cleanly
    if (const auto id = object.FindMember("id"); id != object.MemberEnd()) request.id_json = json_text(id->value);

    const auto cmd = object.FindMember("cmd");
    if (cmd == object.MemberEnd() || !cmd->value.IsString()) {
        request.call = malformed("\"cmd\" must be a string");
        return request;
    }
    ServeCall call;
    call.command.assign(cmd->value.GetString(), cmd->value.GetStringLength());
    if (const auto args = object.FindMember("args"); args != object.MemberEnd()) call.args_json = json_text(args->value);
    request.call = std::move(call);
    return request;
}

std::string serve_reply_line(std::string_view id_json, const JsonReply& reply) {
    std::string line;
    // The fixed text takes at most 27 bytes (6 + 11 + 9 + 1), so 32 leaves room for it.
    line.reserve(reply.json.size() + id_json.size() + 32);
    // Both JSON texts are appended as they stand, so they must already be valid JSON.
    line.append("{\"id\":").append(id_json).append(reply.ok ? ",\"ok\":true" : ",\"ok\":false");
    line.append(",\"value\":").append(reply.json).append("}");
    return line;
}

}  // namespace ebelge::cli
