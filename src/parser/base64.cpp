#include "parser/base64.hpp"

#include <sodium.h>

namespace ebelge::base64 {

std::optional<std::string> decode_strict(std::string_view text) {
    // libsodium's decoder with the original variant and no ignored characters is exactly strict:
    // it refuses bad characters, misplaced or missing "=", leftover input and non-zero unused bits.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const int status = sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                                         text.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    if (status != 0) return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::string encode(std::string_view bytes) {
    const std::size_t size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string text(size, '\0');
    sodium_bin2base64(text.data(), size, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(size - 1);  // the terminating NUL
    return text;
}

}  // namespace ebelge::base64
