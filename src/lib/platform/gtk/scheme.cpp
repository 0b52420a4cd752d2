// Our own origin, app://main/, serving what the shell answers (the embedded interface) from memory.
#include <libsoup/soup.h>

#include <string>

#include "gtk_backend.hpp"
#include "lib/shell/page.hpp"

namespace ebelge::platform {
namespace {

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    static_cast<GtkBackend*>(data)->serve(request);
}

}  // namespace

void GtkBackend::register_scheme_impl(shell::SchemeHandler handler) {
    scheme_ = std::move(handler);
}

void GtkBackend::connect_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, shell::kAppScheme, on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // A secure origin: the interface needs a secure context (random UUIDs, storage).
    webkit_security_manager_register_uri_scheme_as_secure(security, shell::kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, shell::kAppScheme);
}

void GtkBackend::serve(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const auto response = scheme_ ? scheme_(uri ? uri : "") : std::nullopt;
    if (!response) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", uri);
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const shell::Asset& asset = *response->asset;
    // The bytes live in the executable for the whole run: the stream borrows them.
    GInputStream* stream = g_memory_input_stream_new_from_data(asset.data, static_cast<gssize>(asset.size), nullptr);
    WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.size));
    webkit_uri_scheme_response_set_status(reply, 200, "OK");
    webkit_uri_scheme_response_set_content_type(reply, response->content_type.c_str());
    // The header list replaces WebKit's own, so it carries the content type as well.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response->headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, reply);
    g_object_unref(reply);
    g_object_unref(stream);
}

}  // namespace ebelge::platform
