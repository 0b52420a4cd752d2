#pragma once
// The signer's certificate with OpenSSL: reading it, describing it, its digest, its validity at a
// moment and its chain to the trust store (the system store plus the user's trust folder).
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/x509.h>

#include "signature/verdict.hpp"

namespace ebelge::signature {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// A DER certificate; null when the bytes are not one (trailing bytes included).
X509Ptr parse_certificate(std::string_view der);

Signer describe(const X509* certificate);

// Whether the certificate's DER digest under the XML-DSig digest algorithm `algorithm_uri`
// equals `expected` (raw bytes); null for an algorithm we do not know.
std::optional<bool> certificate_digest_matches(const X509* certificate, std::string_view algorithm_uri,
                                               std::string_view expected);

// An xsd:dateTime ("2025-04-09T08:38:31Z", fractions and "+03:00" allowed; no zone reads as UTC).
std::optional<std::time_t> parse_xml_date_time(std::string_view text);

bool valid_at(const X509* certificate, std::time_t at);

struct ChainVerdict {
    Chain chain = Chain::NotChecked;
    std::optional<std::string> detail;
};

// Builds the chain from `leaf` through `others` (the document's other certificates) to the trust
// store and checks it at `at`. Validity periods are left to certificate_valid_at_signing; anything
// else that stops the chain is reported.
ChainVerdict check_chain(X509* leaf, const std::vector<X509Ptr>& others, std::time_t at);

// $XDG_CONFIG_HOME/telvaro-ebelge/trust (or ~/.config/…): PEM or DER certificates the user trusts.
std::string trust_folder();

}  // namespace ebelge::signature
