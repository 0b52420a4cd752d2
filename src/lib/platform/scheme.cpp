/*
 * Answers WebKit's requests for the app scheme from the assets held in memory. Each request passes
 * two gates, the origin check and then the path lookup; failing either ends it with a not-found
 * error, and passing both ends it with a 200 response that carries the page rules. Registration
 * connects this handler to a web context and sets how WebKit treats the scheme.
 */
#include "scheme.hpp"

#include <libsoup/soup.h>

#include <string>

#include "assets.hpp"

namespace ebelge::platform {
namespace {

// The request keeps nothing of this error, so it is freed here. The address goes in through %s, so
// percent signs in it are not read as format codes.
void finish_not_found(WebKitURISchemeRequest* request, const char* what) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", what);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!is_own_uri(uri)) {
        finish_not_found(request, uri);
        return;
    }
    const Asset* asset = find_asset(webkit_uri_scheme_request_get_path(request));
    if (!asset) {
        finish_not_found(request, uri);
        return;
    }
    // The bytes live in the executable for the whole run: the stream borrows them.
    GInputStream* stream = g_memory_input_stream_new_from_data(asset->data, static_cast<gssize>(asset->size), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->size));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, content_type_for(asset->path));

    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The header list replaces WebKit's own, so it carries the content type as well.
    soup_message_headers_append(headers, "Content-Type", content_type_for(asset->path));
    soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership

    webkit_uri_scheme_request_finish_with_response(request, response);
    // The finished request holds its own references, so the local ones are dropped. The headers
    // are not freed here, since the response owns them.
    g_object_unref(response);
    g_object_unref(stream);
}

}  // namespace

bool is_own_uri(const char* uri) {
    if (!uri) return false;
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return false;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    const bool own = scheme && host && g_ascii_strcasecmp(scheme, kAppScheme) == 0 &&
                     g_ascii_strcasecmp(host, kAppHost) == 0 && g_uri_get_port(parsed) == -1 &&
                     g_uri_get_userinfo(parsed) == nullptr;
    // `scheme` and `host` point into `parsed`, so the comparison has to be finished before this
    // release.
    g_uri_unref(parsed);
    return own;
}

void register_app_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kAppScheme, serve_asset, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // A secure origin: the interface needs a secure context (random UUIDs, storage).
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace ebelge::platform
