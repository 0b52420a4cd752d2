// The page's road to the host: one message, checked against the permission list, answered once.
#include <memory>

#include "lib/shell/protocol.hpp"
#include "lib/shell/shell.hpp"
#include "model/json_writer.hpp"

namespace ebelge::shell {
namespace {

// One static object stands in for missing arguments, so the pointer a call keeps to it stays valid
// for as long as the call does.
const rapidjson::Value& empty_object() {
    static const rapidjson::Value empty(rapidjson::kObjectType);
    return empty;
}

}  // namespace

bool is_window_operation(std::string_view name) {
    for (auto op : kWindowOperations) {
        if (op == name) return true;
    }
    return false;
}

// `args` points into the parsed document that travels in the same BridgeCall. Moving the call
// keeps that pointer good, because the document hands over its memory rather than copying it.
// `args` may be of any JSON type; its readers check that.
Result<BridgeCall> read_bridge_message(std::string_view text) {
    BridgeCall call;
    call.message.Parse(text.data(), text.size());
    const rapidjson::Document& message = call.message;
    if (message.HasParseError() || !message.IsObject()) {
        return HostError{ErrorCode::InvalidArguments, "Invalid bridge message"};
    }
    const auto cmd = message.FindMember("cmd");
    if (cmd == message.MemberEnd() || !cmd->value.IsString()) {
        return HostError{ErrorCode::InvalidArguments, "Invalid bridge message"};
    }
    call.name.assign(cmd->value.GetString(), cmd->value.GetStringLength());
    const auto args = message.FindMember("args");
    call.args = args != message.MemberEnd() ? &args->value : &empty_object();
    return call;
}

// Leaves the object open after "value":, so the caller must append the value's JSON and then
// kReplyTail.
std::string reply_head(bool ok) { return ok ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)"; }

std::string reply_text(const JsonReply& reply) {
    std::string text = reply_head(reply.ok);
    text.reserve(text.size() + reply.json.size() + kReplyTail.size());
    text += reply.json;
    text += kReplyTail;
    return text;
}

// Each path either answers or passes `reply` on, and none does both. An unreadable message is
// answered with a failure as well, so the page is not left waiting.
void Shell::receive(std::string_view message, ReplyFn reply) {
    auto call = read_bridge_message(message);
    if (!call) {
        reply(JsonReply::failure(call.error()));
        return;
    }
    const std::string& name = call.value().name;
    // The permission list: the document commands and the window's own operations, nothing else.
    if (is_document_command(name)) {
        // `name` refers into the call being moved, so it must not be read after this.
        call_document_command(std::move(call.value()), std::move(reply));
    } else if (is_window_operation(name)) {
        // The arguments are lent: they belong to the local `call` and vanish when this method
        // returns, so work that finishes later needs its own copy.
        run_window_operation(name, *call.value().args, std::move(reply));
    } else {
        reply(JsonReply::failure("Command " + name + " not found"));
    }
}

}  // namespace ebelge::shell
