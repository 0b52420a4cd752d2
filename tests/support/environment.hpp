#pragma once
// What a test that runs programs needs of its environment: a program found on PATH, and an
// environment variable set for one test and put back after.
#include <optional>
#include <string>

namespace ebelge::testing {

// The absolute path of `program` on PATH, or empty.
std::string on_path(const std::string& program);

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);  // nullptr: unset
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace ebelge::testing
