#pragma once
// What a command sends back: success with a JSON value, or failure with a JSON string.
#include <string>

#include "model/host_error.hpp"

namespace ebelge {

struct Reply {
    bool ok = false;
    std::string json;  // serialised JSON: the result value, or a JSON string on failure

    static Reply success(std::string json_value) { return {true, std::move(json_value)}; }
    static Reply failure_json(std::string json_string) { return {false, std::move(json_string)}; }
    // Failure with a plain text; it is written as a JSON string.
    static Reply failure(const std::string& text);
    // A host error as the page reads it: "[CODE] message", or the bare message of a refusal
    // (ErrorCode::InvalidArguments) or of a failed transform (ErrorCode::TransformFailed).
    static Reply failure(const HostError& error);
};

}  // namespace ebelge
