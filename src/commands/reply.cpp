/*
 * Turns failures into replies: the HostError overload only picks the text, and the other writes
 * it, once, as a JSON string.
 */
#include "commands/reply.hpp"

#include "model/json_writer.hpp"

namespace ebelge {

Reply Reply::failure(const std::string& text) {
    return {false, json_string(text)};
}

Reply Reply::failure(const HostError& error) {
    const bool bare = error.code == ErrorCode::InvalidArguments || error.code == ErrorCode::TransformFailed;
    return failure(bare ? error.message : error.text());
}

}  // namespace ebelge
