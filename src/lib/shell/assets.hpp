#pragma once
// The built interface, stored in the executable (see cmake/EmbedUi.cmake) and served from memory
// under our own origin, each response with the page rules.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ebelge::shell {

struct Asset {
    const char* path;  // "/index.html", "/assets/index-<hash>.js", ...
    const unsigned char* data;
    std::size_t size;
};

// Written by the embedding tool into the viewer; a test passes its own list instead.
std::span<const Asset> embedded_assets();

// The asset at a request path ("/" means "/index.html"); nullptr when there is none.
const Asset* find_asset(std::span<const Asset> assets, std::string_view path);

// The content type for a path, by its extension.
const char* content_type_for(std::string_view path);

struct AssetResponse {
    const Asset* asset;  // the bytes live as long as the program
    std::string content_type;
    // Every header of the response, the content type included: the content security policy,
    // nosniff and no-store.
    std::vector<std::pair<std::string, std::string>> headers;
};

// The response for an address of our own origin; nullopt (not found) for any other address or
// a path with no asset.
std::optional<AssetResponse> serve_asset(std::span<const Asset> assets, std::string_view uri);

}  // namespace ebelge::shell
