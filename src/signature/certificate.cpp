// OpenSSL's side of verification: everything about certificates, nothing about XML.
#include "signature/certificate.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

namespace ebelge::signature {

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};

// The BIO keeps ownership of its buffer, so the bytes are copied out by length, before the caller
// frees it.
std::string bio_text(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::string name_text(const X509_NAME* name) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // RFC 2253 order and escaping, but UTF-8 kept as UTF-8 rather than \XX escapes.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    return bio_text(bio.get());
}

std::string time_text(const ASN1_TIME* time) {
    std::tm tm{};
    // ASN1_TIME_to_tm reads a null pointer as the current time, so null is turned away first. Its
    // result is in UTC, which is why the format can end in a literal Z.
    if (time == nullptr || ASN1_TIME_to_tm(time, &tm) != 1) return "";
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return out;
}

// A serial number can be wider than any machine integer, so it goes through a big number to
// decimal text. Both the number and the string are allocated here and must be freed.
std::string serial_text(const X509* certificate) {
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr);
    if (bn == nullptr) return "";
    char* dec = BN_bn2dec(bn);
    std::string out = dec != nullptr ? dec : "";
    OPENSSL_free(dec);
    BN_free(bn);
    return out;
}

std::string key_type_name(const EVP_PKEY* key) {
    switch (EVP_PKEY_get_base_id(key)) {
        case EVP_PKEY_RSA: return "RSA";
        case EVP_PKEY_RSA_PSS: return "RSA-PSS";
        case EVP_PKEY_EC: return "EC";
        case EVP_PKEY_DSA: return "DSA";
        case EVP_PKEY_ED25519: return "Ed25519";
        case EVP_PKEY_ED448: return "Ed448";
        default: return "unknown";
    }
}

// Compares the whole identifier exactly. The returned digests belong to OpenSSL and are not freed;
// null means the identifier is not in this list.
const EVP_MD* digest_for_uri(std::string_view uri) {
    if (uri == "http://www.w3.org/2000/09/xmldsig#sha1") return EVP_sha1();
    if (uri == "http://www.w3.org/2001/04/xmldsig-more#sha224") return EVP_sha224();
    if (uri == "http://www.w3.org/2001/04/xmlenc#sha256") return EVP_sha256();
    if (uri == "http://www.w3.org/2001/04/xmldsig-more#sha384") return EVP_sha384();
    if (uri == "http://www.w3.org/2001/04/xmlenc#sha512") return EVP_sha512();
    return nullptr;
}

// Every certificate in one trust-folder file: a PEM bundle or a single DER certificate.
void load_trust_file(X509_STORE* store, const std::filesystem::path& path) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(path.c_str(), "rb"));
    if (!bio) return;
    int loaded = 0;
    // Reads until no further PEM certificate can be had. The store takes its own reference, so the
    // local one is released each time.
    while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, x);
        X509_free(x);
        ++loaded;
    }
    if (loaded > 0) return;
    // The PEM attempt has already consumed the first BIO, so the file is opened again from its
    // start. This point is reached only when no PEM certificate was found.
    std::unique_ptr<BIO, BioFree> der(BIO_new_file(path.c_str(), "rb"));
    if (!der) return;
    if (X509* x = d2i_X509_bio(der.get(), nullptr)) {
        X509_STORE_add_cert(store, x);
        X509_free(x);
    }
}

// The system's certificates. A hashed folder (Debian's /etc/ssl/certs) is searched by subject
// when a chain needs an issuer, so nothing is read up front; otherwise OpenSSL's default bundle
// and folder are loaded as it finds them.
bool has_hashed_certificates(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const auto dot = name.find('.');
        // In 0a1b2c3d.0 the dot is at index 8 and the size is 10. The size test demands a digit
        // after the dot, since all_of accepts an empty range. One such name is enough to call the
        // folder hashed.
        if (dot == 8 && name.size() > 9 &&
            std::all_of(name.begin(), name.begin() + 8, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }) &&
            std::all_of(name.begin() + 9, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return true;
    }
    return false;
}

// Compares the files themselves, not the spelling of their paths, so a link and its target are the
// same. A null path or a file that cannot be examined counts as different.
bool same_file(const char* a, const char* b) {
    std::error_code ec;
    return a != nullptr && b != nullptr && std::filesystem::equivalent(a, b, ec);
}

void add_system_certificates(X509_STORE* store) {
    const char* dir_env = std::getenv(X509_get_default_cert_dir_env());
    const std::string folder = dir_env != nullptr ? dir_env : X509_get_default_cert_dir();
    // A bundle named in the environment is loaded unless it is the default one, which holds the
    // folder's own certificates.
    const char* file_env = std::getenv(X509_get_default_cert_file_env());
    const bool other_bundle = file_env != nullptr && !same_file(file_env, X509_get_default_cert_file());
    // A colon means a list of folders, which the scan cannot open as one path, so a list takes the
    // general route below.
    if (!other_bundle && folder.find(':') == std::string::npos && has_hashed_certificates(folder) &&
        X509_STORE_load_path(store, folder.c_str()) == 1)
        return;
    X509_STORE_set_default_paths(store);
}

// What the folder holds, so the cached store is rebuilt when the user adds or removes a file.
std::string folder_listing(const std::string& folder) {
    // The folder's path comes first, so a switch to another folder changes the listing even when
    // both are empty. A missing folder leaves just this line.
    std::string listing = folder + '\n';
    std::error_code ec;
    std::vector<std::string> rows;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        rows.push_back(entry.path().filename().string() + '\t' + std::to_string(st.st_size) + '\t' +
                       std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec));
    }
    // Directory order is unspecified; unsorted, an unchanged folder could look changed and force a
    // rebuild.
    std::sort(rows.begin(), rows.end());
    for (const std::string& row : rows) listing += row + '\n';
    return listing;
}

struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};

// The system store plus the trust folder, built once and kept while the folder is unchanged.
// X509_STORE is reference-counted and safe to verify against from several threads.
X509_STORE* trust_store() {
    static std::mutex mutex;
    static std::string cached_listing;
    static X509_STORE* cached = nullptr;
    const std::string folder = trust_folder();
    // Taken before the files are read below: a file that appears in between makes the next listing
    // differ, so the store is built again.
    const std::string listing = folder_listing(folder);
    std::lock_guard lock(mutex);
    if (cached == nullptr || listing != cached_listing) {
        X509_STORE* store = X509_STORE_new();
        add_system_certificates(store);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.is_regular_file(ec)) load_trust_file(store, entry.path());
        }
        // Drops only the cache's reference; a verification still running on the old store holds
        // its own.
        if (cached != nullptr) X509_STORE_free(cached);
        cached = store;
        cached_listing = listing;
    }
    // The caller owns this reference and must free it. It is taken under the lock, since another
    // thread could otherwise replace and free the store first.
    X509_STORE_up_ref(cached);
    return cached;
}

// Validity periods are reported apart (certificate_valid_at_signing); the chain answers trust only.
int ignore_validity_periods(int ok, X509_STORE_CTX* ctx) {
    if (ok) return ok;
    switch (X509_STORE_CTX_get_error(ctx)) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CRL_HAS_EXPIRED:
        case X509_V_ERR_CRL_NOT_YET_VALID:
            // Returning 1 lets verification go on, and clearing the code keeps this error from
            // standing as the outcome. The later checks still run, so an expired certificate with
            // an unknown issuer fails because of the issuer.
            X509_STORE_CTX_set_error(ctx, X509_V_OK);
            return 1;
        default: return 0;
    }
}

}  // namespace

X509Ptr parse_certificate(std::string_view der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509Ptr certificate(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    // d2i_X509 moves p past what it read. Leftover bytes refuse the whole input: a 900-byte
    // certificate inside 902 bytes gives null.
    if (certificate && p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) return nullptr;
    return certificate;
}

Signer describe(const X509* certificate) {
    Signer s;
    s.subject = name_text(X509_get_subject_name(certificate));
    s.issuer = name_text(X509_get_issuer_name(certificate));
    s.serial_number = serial_text(certificate);
    s.not_before = time_text(X509_get0_notBefore(certificate));
    s.not_after = time_text(X509_get0_notAfter(certificate));
    // The key is borrowed from the certificate and not freed. It is null when OpenSSL cannot
    // decode it.
    if (const EVP_PKEY* key = X509_get0_pubkey(certificate)) {
        s.key_type = key_type_name(key);
        s.key_bits = EVP_PKEY_get_bits(key);
    } else {
        s.key_type = "unknown";
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), md, &length) == 1) {
        static constexpr char hex[] = "0123456789ABCDEF";
        for (unsigned int i = 0; i < length; ++i) {
            // A colon precedes each byte but the first, so 32 bytes give 95 characters. The byte
            // 0xAF becomes A from its high half (10) and F from its low half (15).
            if (i > 0) s.sha256_fingerprint += ':';
            s.sha256_fingerprint += hex[md[i] >> 4];
            s.sha256_fingerprint += hex[md[i] & 15];
        }
    }
    return s;
}

// Gives nothing for an unsupported algorithm, and false when the digest differs or cannot be
// computed. The expected value is raw digest bytes, not hex or base64 text; another length is a
// mismatch.
std::optional<bool> certificate_digest_matches(const X509* certificate, std::string_view algorithm_uri,
                                               std::string_view expected) {
    const EVP_MD* md = digest_for_uri(algorithm_uri);
    if (md == nullptr) return std::nullopt;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, md, out, &length) != 1) return false;
    return expected == std::string_view(reinterpret_cast<const char*>(out), length);
}

std::optional<std::time_t> parse_xml_date_time(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    auto digits = [&](std::size_t at, std::size_t count, int& out) {
        // Checked before reading, so a short text fails instead of being read past its end.
        if (at + count > text.size()) return false;
        out = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The size test must come before the direct indexing that follows it. 19 is the length of
    // 2024-05-06T07:08:09.
    if (!digits(0, 4, year) || text.size() < 19 || text[4] != '-' || !digits(5, 2, month) || text[7] != '-' ||
        !digits(8, 2, day) || text[10] != 'T' || !digits(11, 2, hour) || text[13] != ':' || !digits(14, 2, minute) ||
        text[16] != ':' || !digits(17, 2, second))
        return std::nullopt;
    // Hour 24 and second 60 pass and are carried over by timegm: 2024-01-01T24:00:00 becomes
    // 2024-01-02T00:00:00.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 24 || minute > 59 || second > 60) return std::nullopt;
    std::size_t at = 19;
    // A fraction must have at least one digit; its value is then dropped.
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == start) return std::nullopt;
    }
    // A text without a zone keeps offset 0 and is read as UTC.
    long offset = 0;
    if (at < text.size()) {
        if (text[at] == 'Z' && at + 1 == text.size()) {
        } else if ((text[at] == '+' || text[at] == '-') && at + 6 == text.size() && text[at + 3] == ':') {
            int oh = 0, om = 0;
            if (!digits(at + 1, 2, oh) || !digits(at + 4, 2, om) || oh > 14 || om > 59) return std::nullopt;
            // The offset is how far the written time is ahead of UTC, so it is subtracted at the
            // end: 10:00:00+03:00 has offset 10800 and becomes 07:00:00 UTC.
            offset = (oh * 60L + om) * 60L * (text[at] == '+' ? 1 : -1);
        } else {
            return std::nullopt;
        }
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC whatever the machine's time zone; mktime would apply the
    // local one.
    return timegm(&tm) - offset;
}

bool valid_at(const X509* certificate, std::time_t at) {
    std::time_t moment = at;
    return X509_cmp_time(X509_get0_notBefore(certificate), &moment) <= 0 &&
           X509_cmp_time(X509_get0_notAfter(certificate), &moment) >= 0;
}

ChainVerdict check_chain(X509* leaf, const std::vector<X509Ptr>& others, std::time_t at) {
    X509_STORE* store = trust_store();
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    // Pushing takes no reference, so the certificates must outlive the verification. They only
    // help to build the chain; being listed here does not make them trusted.
    for (const X509Ptr& other : others) sk_X509_push(untrusted, other.get());
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    ChainVerdict verdict;
    if (ctx != nullptr && X509_STORE_CTX_init(ctx, store, leaf, untrusted) == 1) {
        X509_STORE_CTX_set_time(ctx, 0, at);
        X509_STORE_CTX_set_verify_cb(ctx, ignore_validity_periods);
        const int ok = X509_verify_cert(ctx);
        const int error = X509_STORE_CTX_get_error(ctx);
        if (ok == 1) {
            verdict.chain = Chain::Trusted;
        } else {
            verdict.detail = X509_verify_cert_error_string(error);
            // A chain that breaks off at an issuer nobody supplied is Incomplete. Other failures,
            // a bad signature included, become UntrustedRoot, and detail carries OpenSSL's reason.
            switch (error) {
                case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
                case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY: verdict.chain = Chain::Incomplete; break;
                default: verdict.chain = Chain::UntrustedRoot; break;
            }
        }
    } else {
        verdict.detail = "the chain could not be built";
    }
    // The context refers to the stack and the store, so it goes first. sk_X509_free leaves the
    // borrowed certificates alone, and X509_STORE_free returns the reference taken in trust_store.
    X509_STORE_CTX_free(ctx);
    sk_X509_free(untrusted);
    X509_STORE_free(store);
    return verdict;
}

std::string trust_folder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // Only an absolute path counts; an unset, empty or relative one falls back to HOME, where
    // /home/user gives the base /home/user/.config. The folder is not created here.
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.config";
    }
    return base + "/telvaro-ebelge/trust";
}

}  // namespace ebelge::signature
