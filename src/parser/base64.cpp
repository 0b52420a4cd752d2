#include "parser/base64.hpp"

#include <sodium.h>

namespace ebelge::base64 {

namespace {

bool in_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

}  // namespace

std::optional<std::string> decode_strict(std::string_view text) {
    // libsodium reads its input as plain char: where char is signed, some bytes above 0x7F
    // (BF, BA, ...) pass its range checks as digits. Only the alphabet and "=" go to it.
    for (const char c : text)
        if (!in_alphabet(c)) return std::nullopt;
    // With the original variant and no ignored characters it is then exactly strict: it refuses
    // misplaced or missing "=", leftover input and non-zero unused bits.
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
