/*
 * Finds an embedded asset for an address and builds its response. The address must be of our own
 * origin before its path is looked up, and the asset's stored path, not the requested one, decides
 * the content type. Nothing is copied from the asset's bytes; the response points at the entry in
 * the list.
 */
#include "lib/shell/assets.hpp"

#include <array>

#include "lib/shell/navigation.hpp"
#include "lib/shell/page.hpp"

namespace ebelge::shell {

const Asset* find_asset(std::span<const Asset> assets, std::string_view path) {
    if (path.empty() || path == "/") path = "/index.html";
    for (const Asset& asset : assets) {
        if (path == asset.path) return &asset;
    }
    return nullptr;
}

// Suffixes match with case, and an unknown one gets the generic binary type. No listed suffix is
// the ending of another, so the order of the table does not matter.
const char* content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, const char*>, 11> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    for (const auto& [ext, type] : kTypes) {
        if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return type;
    }
    return "application/octet-stream";
}

std::optional<AssetResponse> serve_asset(std::span<const Asset> assets, std::string_view uri) {
    if (!is_own_uri(uri)) return std::nullopt;
    // The parse result is used without a check, so the origin test has to come first.
    const Asset* asset = find_asset(assets, parse_uri(uri)->path);
    if (!asset) return std::nullopt;
    const std::string type = content_type_for(asset->path);
    return AssetResponse{asset,
                         type,
                         {{"Content-Type", type},
                          {"Content-Security-Policy", kContentSecurityPolicy},
                          {"X-Content-Type-Options", "nosniff"},
                          {"Cache-Control", "no-store"}}};
}

}  // namespace ebelge::shell
