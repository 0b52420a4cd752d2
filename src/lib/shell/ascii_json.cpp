#include "lib/shell/ascii_json.hpp"

#include <cstdint>
#include <utility>

#include "lib/shell/protocol.hpp"

namespace ebelge::shell {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_unit(std::string& out, std::uint32_t unit) {
    const char escape[6] = {'\\', 'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15],
                            kHex[unit & 15]};
    out.append(escape, 6);
}

void append_code_point(std::string& out, std::uint32_t cp) {
    if (cp < 0x10000) {
        append_unit(out, cp);
        return;
    }
    cp -= 0x10000;
    append_unit(out, 0xD800 + (cp >> 10));
    append_unit(out, 0xDC00 + (cp & 0x3FF));
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point of the well-formed sequence at `at` and its length; {0xFFFD, 1} for a byte that
// begins none (overlong forms, surrogates and values past U+10FFFF included).
std::pair<std::uint32_t, std::size_t> decode(std::string_view s, std::size_t at) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
    const std::size_t left = s.size() - at;
    const unsigned char lead = b(0);
    // Two-byte leads start at C2, because C0 and C1 could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && continuation(b(1))) {
        return {((lead & 0x1Fu) << 6) | (b(1) & 0x3Fu), 2};
    }
    if (lead >= 0xE0 && lead <= 0xEF && left >= 3 && continuation(b(1)) && continuation(b(2))) {
        const std::uint32_t cp = ((lead & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) return {cp, 3};
    }
    if (lead >= 0xF0 && lead <= 0xF4 && left >= 4 && continuation(b(1)) && continuation(b(2)) && continuation(b(3))) {
        const std::uint32_t cp =
            ((lead & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
        if (cp >= 0x10000 && cp <= 0x10FFFF) return {cp, 4};
    }
    // A length of 1 keeps the caller moving and lets the next byte be tried as a new lead, so a
    // stray E2 82 yields two U+FFFD.
    return {0xFFFD, 1};
}

// Appends the ASCII form of `json` to `out`.
void append_ascii_json(std::string& out, std::string_view json) {
    std::size_t plain = 0;  // the start of the ASCII run not yet copied
    std::size_t at = 0;
    while (at < json.size()) {
        if (static_cast<unsigned char>(json[at]) < 0x80) {
            ++at;
            continue;
        }
        out.append(json, plain, at - plain);
        const auto [cp, length] = decode(json, at);
        append_code_point(out, cp);
        at += length;
        plain = at;
    }
    // Copies the run after the last escape; text that is all ASCII is copied here in one piece.
    out.append(json, plain, json.size() - plain);
}

}  // namespace

std::string ascii_json(std::string_view json) {
    std::string out;
    // The extra eighth is only an estimate: a two-byte character grows to six bytes, so text dense
    // with them still makes the string grow.
    out.reserve(json.size() + json.size() / 8);
    append_ascii_json(out, json);
    return out;
}

std::string ascii_reply_text(const dispatch::JsonReply& reply) {
    std::string out = reply_head(reply.ok);
    out.reserve(out.size() + reply.json.size() + reply.json.size() / 8 + kReplyTail.size());
    append_ascii_json(out, reply.json);
    out += kReplyTail;
    return out;
}

}  // namespace ebelge::shell
