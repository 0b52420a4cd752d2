#pragma once
// Byte-to-text decoders shared by the file reader and the stylesheet decoder.
// Every decoder returns UTF-8 text and never fails: what cannot be decoded becomes U+FFFD
// (or, for the single-byte code pages, the control character of the same number).
#include <cstdint>
#include <string>
#include <string_view>

namespace ebelge {

// True when the bytes are well-formed UTF-8 as a whole (no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short at the end).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, every ill-formed sequence (its maximal subpart, as the WHATWG decoder
// does) replaced by one U+FFFD. Valid input comes back unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

// UTF-16 code units (two bytes each, in the given byte order) as UTF-8. An unpaired surrogate
// becomes U+FFFD; a final odd byte is ignored. No byte-order mark is expected or removed.
std::string decode_utf16(std::string_view bytes, bool big_endian);

enum class CodePage { Windows1254, Iso8859_9, Windows1252 };

// Single-byte decoding. windows-1254 and windows-1252 follow the WHATWG Encoding Standard:
// every byte maps to one character, the bytes the code page leaves undefined map to the C1
// control of the same number. ISO-8859-9 follows the published mapping; its bytes 80-9F are
// C1 controls there too, but see has_unmappable_bytes.
std::string decode_single_byte(std::string_view bytes, CodePage page);

// True when a byte has no character in the code page's own character set. Only ISO-8859-9
// has such bytes: 80-9F, where the standard assigns no character (a file labelled ISO-8859-9
// that uses them is in practice windows-1254). The windows pages map every byte.
bool has_unmappable_bytes(std::string_view bytes, CodePage page);

// Appends the code point as UTF-8. Surrogates and values above U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace ebelge
