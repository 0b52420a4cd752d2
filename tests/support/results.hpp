#pragma once
// Results as text in test expectations.
#include <string>

#include "model/host_error.hpp"

namespace ebelge::testing {

// The value of a text result, or its error's message.
inline const std::string& text_of(const Result<std::string>& result) {
    return result ? result.value() : result.error().message;
}

}  // namespace ebelge::testing
