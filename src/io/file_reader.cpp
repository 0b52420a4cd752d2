#include "io/file_reader.hpp"

#include <cerrno>
#include <new>

#include "io/posix_file.hpp"
#include "io/text_decoders.hpp"

namespace ebelge {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
// Without a mark, "<?" in UTF-16 starts a declaration in that form (XML's autodetection).
constexpr std::string_view kUtf16LeDeclaration("<\0?\0", 4);
constexpr std::string_view kUtf16BeDeclaration("\0<\0?", 4);
constexpr std::size_t kSniffWindow = 200;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Upper-cases a label. Besides ASCII, the two letters whose upper case is an ASCII letter are
// mapped too (dotless ı to I, long ſ to S), so that "latın5" names Latin-5 as it should.
std::string upper_label(std::string_view label) {
    std::string out;
    out.reserve(label.size());
    for (std::size_t i = 0; i < label.size(); ++i) {
        const std::string_view rest = label.substr(i);
        if (rest.starts_with("\xC4\xB1")) {
            out += 'I', ++i;
        } else if (rest.starts_with("\xC5\xBF")) {
            out += 'S', ++i;
        } else {
            out += ascii_upper(label[i]);
        }
    }
    return out;
}

enum class LegacyDecoder { Iso8859_9WithFallback, Windows1254, Windows1252 };

LegacyDecoder decoder_for_label(const std::string& label) {
    if (label == "ISO-8859-9" || label == "LATIN5" || label == "LATIN-5") {
        return LegacyDecoder::Iso8859_9WithFallback;
    }
    if (label == "ISO-8859-1" || label == "LATIN1" || label == "LATIN-1") return LegacyDecoder::Windows1252;
    return LegacyDecoder::Windows1254;  // "WINDOWS-1254", "CP1254", "UTF-8", anything else
}

std::string decode_legacy(std::string_view bytes, LegacyDecoder decoder) {
    switch (decoder) {
        case LegacyDecoder::Iso8859_9WithFallback:
            // A byte ISO-8859-9 cannot map means the file is really windows-1254.
            if (has_unmappable_bytes(bytes, CodePage::Iso8859_9)) {
                return decode_single_byte(bytes, CodePage::Windows1254);
            }
            return decode_single_byte(bytes, CodePage::Iso8859_9);
        case LegacyDecoder::Windows1252: return decode_single_byte(bytes, CodePage::Windows1252);
        case LegacyDecoder::Windows1254: break;
    }
    return decode_single_byte(bytes, CodePage::Windows1254);
}

}  // namespace

std::string sniff_declared_encoding(std::string_view bytes) {
    std::string window = decode_utf8_lossy(bytes.substr(0, kSniffWindow));
    for (char& c : window) c = ascii_lower(c);

    const std::size_t at = window.find("encoding=");
    if (at == std::string::npos) return "UTF-8";
    const std::size_t open = at + 9;
    if (open >= window.size()) return "UTF-8";
    const char quote = window[open];
    if (quote != '"' && quote != '\'') return "UTF-8";
    const std::size_t close = window.find(quote, open + 1);
    const std::size_t end = close == std::string::npos ? window.size() : close;
    return upper_label(std::string_view(window).substr(open + 1, end - open - 1));
}

namespace {

bool starts_as_utf16(std::string_view bytes) {
    return bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark) ||
           bytes.starts_with(kUtf16LeDeclaration) || bytes.starts_with(kUtf16BeDeclaration);
}

}  // namespace

bool is_document_text(std::string_view bytes) {
    return !bytes.empty() && !bytes.starts_with(kUtf8Mark) && !starts_as_utf16(bytes) && is_valid_utf8(bytes);
}

Result<std::string> decode_document_bytes(std::string bytes) {
    if (bytes.empty()) return HostError{ErrorCode::EmptyFile, "File is empty"};

    std::size_t start = 0;
    if (std::string_view(bytes).starts_with(kUtf8Mark)) start = kUtf8Mark.size();
    const std::string_view rest = std::string_view(bytes).substr(start);

    if (rest.starts_with(kUtf16LeMark)) return decode_utf16(rest.substr(2), /*big_endian=*/false);
    if (rest.starts_with(kUtf16BeMark)) return decode_utf16(rest.substr(2), /*big_endian=*/true);
    if (rest.starts_with(kUtf16LeDeclaration)) return decode_utf16(rest, /*big_endian=*/false);
    if (rest.starts_with(kUtf16BeDeclaration)) return decode_utf16(rest, /*big_endian=*/true);

    if (is_valid_utf8(rest)) {
        bytes.erase(0, start);  // the text is the bytes themselves, without the mark
        return bytes;
    }

    // A second UTF-8 mark overrides any declaration: the text is UTF-8 with repairs.
    if (rest.starts_with(kUtf8Mark)) return decode_utf8_lossy(rest.substr(kUtf8Mark.size()));

    return decode_legacy(rest, decoder_for_label(sniff_declared_encoding(rest)));
}

Result<std::string> read_xml_file(const std::string& path) {
    auto file = open_regular_file(path);
    if (!file) return std::move(file).take_error();
    auto bytes = read_to_end(file.value().fd.get(), file.value().size);
    if (!bytes) return std::move(bytes).take_error();
    try {
        return decode_document_bytes(std::move(bytes).value());
    } catch (const std::bad_alloc&) {
        return io_error(ENOMEM);
    }
}

}  // namespace ebelge
