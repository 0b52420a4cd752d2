// open_envelope: splits a GİB envelope into its documents; its header and their paths, and their JSON.
#include "commands/commands.hpp"
#include "commands/envelope_json.hpp"
#include "model/json_writer.hpp"

namespace ebelge {

namespace {

void field(std::string& out, const char* key, const std::string& value, bool first = false) {
    if (!first) out += ',';
    append_json_string(out, key);
    out += ':';
    append_json_string(out, value);
}

void party(std::string& out, const char* key, const EnvelopeParty& p) {
    out += ',';
    append_json_string(out, key);
    out += ":{";
    field(out, "alias", p.alias, true);
    field(out, "title", p.title);
    field(out, "vkn", p.vkn);
    out += '}';
}

}  // namespace

std::string to_json(const OpenedEnvelope& envelope) {
    const EnvelopeHeader& h = envelope.header;
    std::string out = "{\"envelope\":{";
    field(out, "type", h.type, true);
    field(out, "instance_id", h.instance_id);
    field(out, "created", h.created);
    field(out, "type_version", h.type_version);
    party(out, "sender", h.sender);
    party(out, "receiver", h.receiver);
    out += ",\"user_accounts\":[";
    for (std::size_t i = 0; i < envelope.user_accounts.size(); ++i) {
        const EnvelopeUserAccount& a = envelope.user_accounts[i];
        if (i != 0) out += ',';
        out += '{';
        field(out, "action", a.action, true);
        field(out, "user_id", a.user_id);
        field(out, "name", a.name);
        field(out, "role_code", a.role_code);
        field(out, "role_name", a.role_name);
        field(out, "alias", a.alias);
        out += '}';
    }
    out += "]},\"documents\":";
    out += json_string_array(envelope.paths);
    out += '}';
    return out;
}

namespace commands {

Result<OpenedEnvelope> open_envelope(const std::string& file_path) { return extract_from_envelope(file_path); }

}  // namespace commands
}  // namespace ebelge
