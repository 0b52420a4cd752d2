// Stylesheet extraction and its decoders, in memory. The command: any bytes give XsltData, null or a failure
// text; raw_xml, when present, is the reader's text unchanged. The decoders, driven directly: strict
// Base64 reads back exactly what it writes and accepts nothing else; a decoded stylesheet is valid
// UTF-8 holding a stylesheet marker.
#include <cstdlib>
#include <optional>
#include <string_view>

#include "commands/commands.hpp"
#include "lib/dispatch/document_replies.hpp"
#include "fuzz_support.hpp"
#include "io/file_reader.hpp"
#include "parser/base64.hpp"
#include "parser/stylesheet_decoder.hpp"

namespace {

void check_stylesheet(const std::optional<std::string>& stylesheet) {
    if (!stylesheet) return;
    if (!fuzz::valid_utf8(*stylesheet)) std::abort();
    if (stylesheet->find("xsl:stylesheet") == std::string::npos && stylesheet->find("xsl:transform") == std::string::npos)
        std::abort();
}

void check_decoders(std::string_view bytes) {
    using namespace ebelge;
    const std::string encoded = base64::encode(bytes);
    if (base64::decode_strict(encoded) != std::string(bytes)) std::abort();
    if (const auto decoded = base64::decode_strict(bytes)) {
        if (base64::encode(*decoded) != bytes) std::abort();  // strict: one text per byte string
    }
    check_stylesheet(stylesheet::decode_stylesheet(encoded));
    check_stylesheet(stylesheet::decode_stylesheet(bytes));
    if (fuzz::valid_utf8(std::string(bytes))) {  // document text always is
        const std::string kept = stylesheet::remove_white_space(bytes);
        if (stylesheet::remove_white_space(kept) != kept) std::abort();
    }
    if (stylesheet::looks_like_base64(bytes) && bytes.size() < 20) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The decoders work byte by byte: a prefix reaches all their branches at a fraction of the cost.
    check_decoders(bytes.substr(0, 2048));

    const auto reply = ebelge::dispatch::extract_xslt_bytes(std::string(bytes));
    const auto doc = fuzz::checked(reply);
    if (reply.ok && doc.IsObject()) {
        const auto text = ebelge::decode_document_bytes(std::string(bytes));
        if (!text.ok()) std::abort();
        const auto& raw = doc["raw_xml"];
        if (std::string_view(raw.GetString(), raw.GetStringLength()) != text.value()) std::abort();
        if (!doc["xslt_content"].IsString()) std::abort();
    } else if (reply.ok && !doc.IsNull()) {
        std::abort();
    }
    return 0;
}
