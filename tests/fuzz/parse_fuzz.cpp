// Parse and validate, in memory: any bytes give a model or an error, as JSON that parses back with valid UTF-8.
// validate_xml never fails and agrees with parse_ebelge on what is readable XML.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "commands/commands.hpp"
#include "lib/dispatch/document_replies.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto validated = fuzz::checked(ebelge::dispatch::validate_xml_bytes(bytes));
    const auto parsed_reply = ebelge::dispatch::parse_ebelge_bytes(bytes);
    const auto parsed = fuzz::checked(parsed_reply);
    if (!validated.IsObject() || !validated.HasMember("is_valid")) std::abort();
    // A document validate_xml accepts is one parse_ebelge reads.
    if (validated["is_valid"].GetBool() && !parsed_reply.ok) {
        std::fprintf(stderr, "validated but not parsed: %s\n", parsed_reply.json.c_str());
        std::abort();
    }
    if (parsed_reply.ok) {
        static constexpr const char* kinds[] = {"Invoice", "DespatchAdvice", "CreditNote", "ReceiptAdvice",
                                                "ApplicationResponse"};
        const char* type = parsed["document_type"].GetString();
        if (std::none_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return std::strcmp(type, k) == 0; }))
            std::abort();
    }
    // ... and both name the same document type.
    if (validated["is_valid"].GetBool() &&
        std::strcmp(validated["document_type"].GetString(), parsed["document_type"].GetString()) != 0)
        std::abort();
    return 0;
}
