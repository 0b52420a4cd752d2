#pragma once
// What verify_signature answers about one document: the verdict, each reference, the signer's
// certificate and its chain at the signing time.
#include <optional>
#include <string>
#include <vector>

namespace ebelge::signature {

enum class Status { Valid, Invalid, Unsigned, Unverifiable };
enum class Chain { Trusted, UntrustedRoot, Incomplete, NotChecked };

struct ReferenceResult {
    std::string uri;
    std::optional<std::string> type;  // the Type attribute, e.g. the signed-properties type
    std::optional<bool> digest_ok;    // null when it was never computed (verification stopped earlier)
};

struct Signer {
    std::string subject;  // RFC 2253, UTF-8
    std::string issuer;
    std::string serial_number;  // decimal
    std::string not_before;     // ISO 8601 UTC
    std::string not_after;
    std::string key_type;  // "RSA", "EC", ...
    int key_bits = 0;
    std::string sha256_fingerprint;  // upper-case hex pairs joined by ':'
};

struct Verdict {
    Status status = Status::Unsigned;
    std::optional<std::string> reason;  // null when valid
    std::vector<ReferenceResult> references;
    std::optional<Signer> signer;
    std::optional<std::string> signing_time;  // as written in the signed properties
    std::optional<bool> certificate_digest_ok;
    std::optional<bool> certificate_valid_at_signing;
    Chain chain = Chain::NotChecked;
    std::optional<std::string> chain_detail;  // OpenSSL's words when the chain is not trusted
};

std::string_view status_name(Status status);  // "valid", "invalid", "unsigned", "unverifiable"
std::string_view chain_name(Chain chain);     // "trusted", "untrusted_root", "incomplete", "not_checked"

// {"status":…,"reason":…,"references":[{"uri","type","digest_ok"}],"signer":{…}|null,"signing_time":…,
//  "certificate_digest_ok":…,"certificate_valid_at_signing":…,"chain":…,"chain_detail":…}
std::string to_json(const Verdict& verdict);

}  // namespace ebelge::signature
