/*
 * Splits an address into its parts and answers two policy questions from them: may the page
 * navigate there, and may the system's opener receive it. parse_uri does the strict splitting,
 * is_own_uri compares the parts with the application's scheme and host, and the two rules build on
 * these. An address that does not parse is refused by both.
 */
#include "lib/shell/navigation.hpp"

#include <array>

#include "lib/shell/page.hpp"

namespace ebelge::shell {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Folds ASCII letters only, so the result does not depend on the locale.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// Printable ASCII only, and every '%' starts an escape.
bool well_formed_characters(std::string_view uri) {
    for (std::size_t i = 0; i < uri.size(); ++i) {
        const auto c = static_cast<unsigned char>(uri[i]);
        if (c <= 0x20 || c >= 0x7F) return false;
        // The length test comes first, so the digits are read only when present: in "a%4" the
        // escape starts at 1, and 1 + 2 reaches the size 3, which refuses it.
        if (c == '%' && (i + 2 >= uri.size() || !is_hex(uri[i + 1]) || !is_hex(uri[i + 2]))) return false;
    }
    return true;
}

}  // namespace

std::optional<UriParts> parse_uri(std::string_view uri) {
    if (!well_formed_characters(uri)) return std::nullopt;
    const std::size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(uri[0])) return std::nullopt;
    for (char c : uri.substr(0, colon)) {
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    UriParts parts;
    parts.scheme = std::string(uri.substr(0, colon));
    std::string_view rest = uri.substr(colon + 1);
    if (rest.substr(0, 2) == "//") {
        parts.has_authority = true;
        rest.remove_prefix(2);
        const std::size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        // The last '@' ends the user part, so "a@b@main" yields the host "main".
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            parts.has_userinfo = true;
            authority.remove_prefix(at + 1);
        }
        std::size_t host_end = 0;
        if (!authority.empty() && authority.front() == '[') {
            // A bracketed host contains colons of its own, so it ends at ']' and keeps both
            // brackets; only what follows can be a port.
            host_end = authority.find(']');
            if (host_end == std::string_view::npos) return std::nullopt;
            ++host_end;
        } else {
            // Without a colon, find returns npos and the minimum is the full length, so the whole
            // authority is the host.
            host_end = std::min(authority.find(':'), authority.size());
        }
        parts.host = std::string(authority.substr(0, host_end));
        const std::string_view port = authority.substr(host_end);
        if (!port.empty()) {
            if (port.front() != ':') return std::nullopt;
            for (char c : port.substr(1)) {
                if (!is_digit(c)) return std::nullopt;
            }
            parts.has_port = true;
        }
    }
    parts.path = std::string(rest.substr(0, rest.find_first_of("?#")));
    return parts;
}

bool is_own_uri(std::string_view uri) {
    const auto parts = parse_uri(uri);
    return parts && parts->has_authority && same_letters(parts->scheme, kAppScheme) &&
           same_letters(parts->host, kAppHost) && !parts->has_port && !parts->has_userinfo;
}

bool is_allowed_navigation(std::string_view uri) {
    if (is_own_uri(uri)) return true;
    if (uri.substr(0, 5) == "blob:") return is_own_uri(uri.substr(5));
    return uri == "about:blank" || uri == "about:srcdoc";
}

bool is_openable_url(std::string_view url) {
    const auto parts = parse_uri(url);
    if (!parts) return false;
    for (std::string_view allowed : {"mailto", "tel"}) {
        if (same_letters(parts->scheme, allowed)) return true;
    }
    // A web address must name a host.
    for (std::string_view web : {"http", "https"}) {
        // "http:example" parses but has no authority, so its host is empty and it is refused.
        if (same_letters(parts->scheme, web)) return !parts->host.empty();
    }
    return false;
}

}  // namespace ebelge::shell
