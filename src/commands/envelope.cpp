// open_envelope: splits a GİB envelope into its documents; its header and their paths, and their JSON.
#include "commands/commands.hpp"
#include "commands/envelope_json.hpp"
#include "model/json_writer.hpp"

#include <rapidjson/writer.h>

namespace ebelge {

namespace {

using Writer = rapidjson::Writer<JsonStringSink>;

// Writes a key and its object, so the caller must have an object open; to_json calls it for the
// sender and the receiver inside "envelope".
void party(JsonFields<Writer>& f, std::string_view key, const EnvelopeParty& p) {
    f.key(key);
    f.w.StartObject();
    f.text("alias", p.alias);
    f.text("title", p.title);
    f.text("vkn", p.vkn);
    f.w.EndObject();
}

}  // namespace

std::string to_json(const OpenedEnvelope& envelope) {
    const EnvelopeHeader& h = envelope.header;
    std::string out;
    JsonStringSink sink{out};
    // w and f drive the same writer, which appends to out through the sink; the order of the calls
    // is therefore the order of the JSON, and each Start needs its End.
    Writer w(sink);
    JsonFields<Writer> f{w};
    w.StartObject();
    f.key("envelope");
    w.StartObject();
    f.text("type", h.type);
    f.text("instance_id", h.instance_id);
    f.text("created", h.created);
    f.text("type_version", h.type_version);
    party(f, "sender", h.sender);
    party(f, "receiver", h.receiver);
    // Still inside the "envelope" object; an envelope without accounts gives an empty array, not a
    // missing key.
    f.key("user_accounts");
    w.StartArray();
    for (const EnvelopeUserAccount& a : envelope.user_accounts) {
        w.StartObject();
        f.text("action", a.action);
        f.text("user_id", a.user_id);
        f.text("name", a.name);
        f.text("role_code", a.role_code);
        f.text("role_name", a.role_name);
        f.text("alias", a.alias);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    f.key("documents");
    w.StartArray();
    // The length is passed along, so the writer need not look for a terminating zero.
    for (const std::string& path : envelope.paths) w.String(path.data(), static_cast<rapidjson::SizeType>(path.size()));
    w.EndArray();
    w.EndObject();
    return out;
}

namespace commands {

Result<OpenedEnvelope> open_envelope(const std::string& file_path) { return extract_from_envelope(file_path); }

}  // namespace commands
}  // namespace ebelge
