// The file reader's decoding: any bytes give valid UTF-8 text, never a crash; bytes that already
// are UTF-8 without a byte-order mark (nor "<?" in UTF-16) come back unchanged.
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.hpp"
#include "io/file_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto text = ebelge::decode_document_bytes(bytes);
    if (size == 0) {
        if (text.ok() || text.error().code != ebelge::ErrorCode::EmptyFile) std::abort();
        return 0;
    }
    if (!text.ok()) {
        std::fprintf(stderr, "decoding failed on non-empty bytes: %s\n", text.error().text().c_str());
        std::abort();
    }
    if (!fuzz::valid_utf8(text.value())) {
        std::fprintf(stderr, "decoding returned invalid UTF-8\n");
        std::abort();
    }
    const bool marked = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
                        bytes.starts_with(std::string_view("<\0?\0", 4)) || bytes.starts_with(std::string_view("\0<\0?", 4));
    if (!marked && fuzz::valid_utf8(bytes) && text.value() != bytes) {
        std::fprintf(stderr, "UTF-8 bytes were changed by decoding\n");
        std::abort();
    }
    return 0;
}
