#pragma once
// Addresses: our own origin, where the page may navigate, and what the system's opener may get.
// Parsed here by the generic URI grammar, so every window system applies the same rules.
#include <optional>
#include <string>
#include <string_view>

namespace ebelge::shell {

struct UriParts {
    std::string scheme;    // as written
    bool has_authority = false;
    bool has_userinfo = false;
    bool has_port = false;  // a ':' after the host, even with no digits
    std::string host;       // as written (no percent-decoding)
    std::string path;       // up to '?' or '#'
};

// nullopt for anything that is not an absolute URI: no scheme, a space or control character, a
// byte above 0x7E, a '%' not followed by two hex digits, an unclosed IPv6 bracket.
std::optional<UriParts> parse_uri(std::string_view uri);

// app://main/... exactly: no user, no port; scheme and host in any letter case.
bool is_own_uri(std::string_view uri);

// Our own origin, blob: pages of our own origin (the official view's frame), about:blank and
// about:srcdoc. Everything else is refused; new windows are never opened.
bool is_allowed_navigation(std::string_view uri);

// http, https (with a host), mailto and tel: what the system's opener may be given.
bool is_openable_url(std::string_view url);

}  // namespace ebelge::shell
