// The page's road to the host: one script message handler with reply ("telvaro"). The page
// posts a JSON text {cmd, args}; the reply is always a JSON text {ok, value}, so a failure
// reaches the page as the host's own string and not as WebKit's error object.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>
#include <string>

#include "app.hpp"
#include "host_calls.hpp"
#include "host_ops.hpp"
#include "link_rule.hpp"

namespace ebelge::platform {
namespace {

constexpr const char* kHandlerName = "telvaro";

std::string json_string(const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    return buffer.GetString();
}

std::string serialise(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

// Keeps WebKit's reply object alive until the answer is ready.
struct PendingReply {
    explicit PendingReply(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
    ~PendingReply() { webkit_script_message_reply_unref(reply); }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    WebKitScriptMessageReply* reply;
    JSCContext* context = nullptr;
};

CallDone answer_with(WebKitScriptMessageReply* reply, JSCContext* context) {
    auto pending = std::make_shared<PendingReply>(reply);
    pending->context = JSC_CONTEXT(g_object_ref(context));
    return [pending](bool ok, std::string json) {
        const std::string text = std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"value\":" + json + "}";
        JSCValue* value = jsc_value_new_string(pending->context, text.c_str());
        webkit_script_message_reply_return_value(pending->reply, value);
        g_object_unref(value);
        g_object_unref(pending->context);
    };
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    App& app = *static_cast<App*>(data);
    CallDone done = answer_with(reply, jsc_value_get_context(message));

    if (!jsc_value_is_string(message)) {
        done(false, json_string("Invalid bridge message"));
        return TRUE;
    }
    gchar* text = jsc_value_to_string(message);
    rapidjson::Document call;
    call.Parse(text);
    g_free(text);
    if (call.HasParseError() || !call.IsObject() || !call.HasMember("cmd") || !call["cmd"].IsString()) {
        done(false, json_string("Invalid bridge message"));
        return TRUE;
    }
    const std::string name = call["cmd"].GetString();
    rapidjson::Value empty(rapidjson::kObjectType);
    const rapidjson::Value& args = call.HasMember("args") ? call["args"] : empty;

    // The permission list: the document commands and the window's own operations, nothing else.
    if (is_document_command(name)) {
        call_document_command(name, serialise(args), std::move(done));
    } else if (is_window_operation(name)) {
        run_window_operation(app, name, args, std::move(done));
    } else {
        done(false, json_string("Command " + name + " not found"));
    }
    return TRUE;
}

}  // namespace

void install_bridge(App& app, WebKitUserContentManager* manager) {
    g_signal_connect(manager, "script-message-with-reply-received::telvaro", G_CALLBACK(on_message), &app);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
    install_link_rule(manager);
}

}  // namespace ebelge::platform
