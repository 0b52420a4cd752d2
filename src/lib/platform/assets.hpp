#pragma once
// The built interface, stored in the executable (see cmake/EmbedUi.cmake) and served from memory.
#include <cstddef>
#include <span>
#include <string_view>

namespace ebelge::platform {

struct Asset {
    const char* path;  // "/index.html", "/assets/index-<hash>.js", ...
    const unsigned char* data;
    std::size_t size;
};

std::span<const Asset> embedded_assets();

// The asset at a request path ("/" means "/index.html"); nullptr when there is none.
const Asset* find_asset(std::string_view path);

// The content type for a path, by its extension.
const char* content_type_for(std::string_view path);

}  // namespace ebelge::platform
