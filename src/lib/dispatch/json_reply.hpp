#pragma once
// A call's answer as it leaves the host for the page, `invoke` or `serve`: a JSON value, or the
// failure's text as a JSON string. Commands never see it: they return typed results, and the
// operations in this folder write them out.
#include <string>

#include "model/host_error.hpp"

namespace ebelge::dispatch {

struct JsonReply {
    bool ok = false;
    std::string json;  // serialised JSON: the result value, or a JSON string on failure

    static JsonReply success(std::string json_value) { return {true, std::move(json_value)}; }
    // Failure with a plain text; it is written as a JSON string.
    static JsonReply failure(const std::string& text);
    // A host error as the page reads it: "[CODE] message", or the bare message of a refusal
    // (ErrorCode::InvalidArguments) or of a failed transform (ErrorCode::TransformFailed).
    static JsonReply failure(const HostError& error);
};

}  // namespace ebelge::dispatch
