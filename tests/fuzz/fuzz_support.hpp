#pragma once
// Shared by the fuzz harnesses: a scratch file per process and checks on command replies.
#include <rapidjson/document.h>
#include <rapidjson/encodings.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/error/en.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/dispatch/json_reply.hpp"

namespace fuzz {

// Writes the input to one scratch file (on tmpfs when possible) and returns its path.
inline const std::string& scratch_file(const uint8_t* data, size_t size, const char* suffix) {
    static const std::string path = [&] {
        const char* dir = std::getenv("TMPDIR");
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (dir ? dir : "/tmp");
        return base + "/ebelge-fuzz-" + std::to_string(getpid()) + suffix;
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

// UTF-8 as RapidJSON reads it: a check independent of the host's own validator.
inline bool valid_utf8(const std::string& s) {
    rapidjson::MemoryStream in(s.data(), s.size());
    while (in.Tell() < s.size()) {
        unsigned code_point;
        if (!rapidjson::UTF8<>::Decode(in, &code_point)) return false;
    }
    return true;
}

// Every reply must be well-formed JSON with valid UTF-8 in every string; a failure is a JSON string.
inline rapidjson::Document checked(const ebelge::dispatch::JsonReply& reply) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseValidateEncodingFlag>(reply.json.c_str(), reply.json.size());
    if (doc.HasParseError()) {
        std::fprintf(stderr, "reply is not valid JSON (%s at %zu): %.200s\n",
                     rapidjson::GetParseError_En(doc.GetParseError()), doc.GetErrorOffset(), reply.json.c_str());
        std::abort();
    }
    if (!reply.ok && !doc.IsString()) {
        std::fprintf(stderr, "failure reply is not a JSON string: %.200s\n", reply.json.c_str());
        std::abort();
    }
    return doc;
}

}  // namespace fuzz
