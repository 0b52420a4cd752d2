#pragma once
// The transform helper's side (telvaro-ebelge-xslt): requests in, pages out, each transform
// inside the CPU-time, memory and output limits its request carries (helper_protocol.hpp).
namespace ebelge::transform {

// Answers requests from `in` on `out`, one after another, until `in` ends. Returns the exit status.
int serve_transform_request(int in, int out);

}  // namespace ebelge::transform
