// The file reader's decoding: any bytes give valid UTF-8 text or a reader error, never a crash.
#include <rapidjson/encodings.h>
#include <rapidjson/memorystream.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz_support.hpp"
#include "io/file_reader.hpp"

static bool valid_utf8(const std::string& s) {
    rapidjson::MemoryStream in(s.data(), s.size());
    while (in.Tell() < s.size()) {
        unsigned cp;
        if (!rapidjson::UTF8<>::Decode(in, &cp)) return false;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz::scratch_file(data, size, ".xml");
    const auto text = ebelge::read_xml_file(path);
    if (size == 0) {
        if (text.ok() || text.error().code != ebelge::ErrorCode::EmptyFile) std::abort();
        return 0;
    }
    if (!text.ok()) {
        std::fprintf(stderr, "reader failed on a readable file: %s\n", text.error().text().c_str());
        std::abort();
    }
    if (!valid_utf8(text.value())) {
        std::fprintf(stderr, "reader returned invalid UTF-8\n");
        std::abort();
    }
    return 0;
}
