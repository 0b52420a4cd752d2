// Stylesheet extraction (with its Base64 and stylesheet decoders): any bytes give XsltData, null
// or a failure text; raw_xml, when present, is the reader's text unchanged.
#include <cstdlib>

#include "commands/commands.hpp"
#include "fuzz_support.hpp"
#include "io/file_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz::scratch_file(data, size, ".xml");
    const auto reply = ebelge::commands::extract_xslt(path);
    const auto doc = fuzz::checked(reply);
    if (reply.ok && doc.IsObject()) {
        const auto text = ebelge::read_xml_file(path);
        if (!text.ok()) std::abort();
        const auto& raw = doc["raw_xml"];
        if (std::string(raw.GetString(), raw.GetStringLength()) != text.value()) std::abort();
        if (!doc["xslt_content"].IsString()) std::abort();
    } else if (reply.ok && !doc.IsNull()) {
        std::abort();
    }
    return 0;
}
