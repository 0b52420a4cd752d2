// The JSON form of a verdict: every key always present, null for what is unknown.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "signature/verdict.hpp"

namespace ebelge::signature {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void optional_string(Writer& w, const std::optional<std::string>& value) {
    if (value) w.String(value->data(), static_cast<rapidjson::SizeType>(value->size()));
    else w.Null();
}

void optional_bool(Writer& w, std::optional<bool> value) {
    if (value) w.Bool(*value);
    else w.Null();
}

void string(Writer& w, std::string_view value) {
    w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

}  // namespace

std::string_view status_name(Status status) {
    switch (status) {
        case Status::Valid: return "valid";
        case Status::Invalid: return "invalid";
        case Status::Unsigned: return "unsigned";
        case Status::Unverifiable: return "unverifiable";
    }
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

std::string to_json(const Verdict& v) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("status");
    string(w, status_name(v.status));
    w.Key("reason");
    optional_string(w, v.reason);
    w.Key("references");
    w.StartArray();
    for (const ReferenceResult& r : v.references) {
        w.StartObject();
        w.Key("uri");
        string(w, r.uri);
        w.Key("type");
        optional_string(w, r.type);
        w.Key("digest_ok");
        optional_bool(w, r.digest_ok);
        w.EndObject();
    }
    w.EndArray();
    w.Key("signer");
    if (v.signer) {
        const Signer& s = *v.signer;
        w.StartObject();
        w.Key("subject");
        string(w, s.subject);
        w.Key("issuer");
        string(w, s.issuer);
        w.Key("serial_number");
        string(w, s.serial_number);
        w.Key("not_before");
        string(w, s.not_before);
        w.Key("not_after");
        string(w, s.not_after);
        w.Key("key_type");
        string(w, s.key_type);
        w.Key("key_bits");
        w.Int(s.key_bits);
        w.Key("sha256_fingerprint");
        string(w, s.sha256_fingerprint);
        w.EndObject();
    } else {
        w.Null();
    }
    w.Key("signing_time");
    optional_string(w, v.signing_time);
    w.Key("certificate_digest_ok");
    optional_bool(w, v.certificate_digest_ok);
    w.Key("certificate_valid_at_signing");
    optional_bool(w, v.certificate_valid_at_signing);
    w.Key("chain");
    string(w, chain_name(v.chain));
    w.Key("chain_detail");
    optional_string(w, v.chain_detail);
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace ebelge::signature
