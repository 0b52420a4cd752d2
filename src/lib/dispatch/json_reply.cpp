/*
 * Encodes failures as JSON strings; the host-error form only picks the wording, then passes
 * through the text form, so quoting happens once.
 */
#include "lib/dispatch/json_reply.hpp"

#include "model/json_writer.hpp"

namespace ebelge::dispatch {

JsonReply JsonReply::failure(const std::string& text) {
    return {false, json_string(text)};
}

JsonReply JsonReply::failure(const HostError& error) {
    const bool bare = error.code == ErrorCode::InvalidArguments || error.code == ErrorCode::TransformFailed;
    return failure(bare ? error.message : error.text());
}

}  // namespace ebelge::dispatch
