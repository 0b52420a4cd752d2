// The JSON form of a verdict: every key always present, null for what is unknown.
#include <rapidjson/writer.h>

#include "model/json_writer.hpp"
#include "signature/verdict.hpp"

namespace ebelge::signature {

using Writer = rapidjson::Writer<JsonStringSink>;

// Turns a finished Verdict into JSON text. to_json walks the struct once, streaming fields through
// a rapidjson writer into one string, and uses status_name and chain_name for the two enum fields.
// The key order is the order of the calls, and the only state is local to to_json. Both name
// functions return literals, so their views stay valid after the call.
std::string_view status_name(Status status) {
    switch (status) {
        case Status::Valid: return "valid";
        case Status::Invalid: return "invalid";
        case Status::Unsigned: return "unsigned";
        case Status::Unverifiable: return "unverifiable";
    }
    // Reached only by a value outside the enumerators; such a value never reads as "valid". The
    // switch has no default, so a compiler can point out an enumerator added without a name.
    return "unverifiable";
}

std::string_view chain_name(Chain chain) {
    switch (chain) {
        case Chain::Trusted: return "trusted";
        case Chain::UntrustedRoot: return "untrusted_root";
        case Chain::Incomplete: return "incomplete";
        case Chain::NotChecked: return "not_checked";
    }
    return "not_checked";
}

// The writer appends to out through the sink, so out is complete only after the last EndObject.
std::string to_json(const Verdict& v) {
    std::string out;
    JsonStringSink sink{out};
    Writer w(sink);
    JsonFields<Writer> f{w};
    w.StartObject();
    f.text("status", status_name(v.status));
    f.optional_text("reason", v.reason);
    // An empty list still writes "references":[], so readers can iterate without testing for null.
    f.key("references");
    w.StartArray();
    for (const ReferenceResult& r : v.references) {
        w.StartObject();
        f.text("uri", r.uri);
        f.optional_text("type", r.type);
        f.optional_flag("digest_ok", r.digest_ok);
        w.EndObject();
    }
    w.EndArray();
    if (v.signer) {
        const Signer& s = *v.signer;
        f.key("signer");
        w.StartObject();
        f.text("subject", s.subject);
        f.text("issuer", s.issuer);
        f.text("serial_number", s.serial_number);
        f.text("not_before", s.not_before);
        f.text("not_after", s.not_after);
        f.text("key_type", s.key_type);
        f.integer("key_bits", s.key_bits);
        f.text("sha256_fingerprint", s.sha256_fingerprint);
        w.EndObject();
    } else {
        // Without this branch the signer key would vanish when no certificate was read.
        f.null("signer");
    }
    f.optional_text("signing_time", v.signing_time);
    f.optional_flag("certificate_digest_ok", v.certificate_digest_ok);
    f.optional_flag("certificate_valid_at_signing", v.certificate_valid_at_signing);
    f.text("chain", chain_name(v.chain));
    f.optional_text("chain_detail", v.chain_detail);
    w.EndObject();
    return out;
}

}  // namespace ebelge::signature
