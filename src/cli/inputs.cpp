#include "cli/inputs.hpp"

#include <cstdio>
#include <cstring>

#include <rapidjson/document.h>

#include "cli/json_text.hpp"
#include "parser/envelope_extraction.hpp"

namespace ebelge::cli {

bool looks_like_archive(const std::string& path) {
    if (path.size() >= 4) {
        std::string tail = path.substr(path.size() - 4);
        for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (tail == ".zip") return true;
    }
    char magic[4] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    const bool zip = std::fread(magic, 1, 4, file) == 4 && std::memcmp(magic, "PK\x03\x04", 4) == 0;
    std::fclose(file);
    return zip;
}

// An envelope's documents, as an archive's entries are given; a user envelope, which holds no
// e-document, is one input with a note saying so.
void expand_envelope(dispatch::CommandService& service, const std::string& operand, std::vector<Input>& inputs) {
    const Reply reply = service.call_and_wait("open_envelope", file_path_args(operand));
    rapidjson::Document opened;
    if (reply.ok) opened.Parse(reply.json.data(), reply.json.size());
    if (!reply.ok || opened.HasParseError() || !opened.IsObject() || !opened.HasMember("documents") ||
        !opened["documents"].IsArray()) {
        inputs.push_back({operand, operand, reply.ok ? "unexpected reply " + reply.json : json_string_text(reply.json)});
        return;
    }
    const auto& documents = opened["documents"].GetArray();
    if (documents.Empty()) {
        inputs.push_back({operand, operand, "user envelope: account messages only, no e-document"});
        return;
    }
    for (const auto& entry : documents) {
        if (!entry.IsString()) continue;
        std::string path(entry.GetString(), entry.GetStringLength());
        inputs.push_back({path, operand + "!" + path.substr(path.rfind('/') + 1), {}});
    }
}

std::vector<Input> expand_inputs(dispatch::CommandService& service, const std::vector<std::string>& operands) {
    std::vector<Input> inputs;
    for (const std::string& operand : operands) {
        if (!looks_like_archive(operand) && looks_like_envelope_file(operand)) {
            expand_envelope(service, operand, inputs);
            continue;
        }
        if (!looks_like_archive(operand)) {
            inputs.push_back({operand, operand, {}});
            continue;
        }
        const Reply reply = service.call_and_wait("extract_from_zip", file_path_args(operand));
        rapidjson::Document extracted;
        if (reply.ok) extracted.Parse(reply.json.data(), reply.json.size());
        if (!reply.ok || extracted.HasParseError() || !extracted.IsArray()) {
            inputs.push_back({operand, operand, reply.ok ? "unexpected reply " + reply.json : json_string_text(reply.json)});
            continue;
        }
        for (const auto& entry : extracted.GetArray()) {
            if (!entry.IsString()) continue;
            std::string path(entry.GetString(), entry.GetStringLength());
            inputs.push_back({path, operand + "!" + path.substr(path.rfind('/') + 1), {}});
        }
    }
    return inputs;
}

}  // namespace ebelge::cli
