#pragma once
// What a test that runs programs needs of its environment: a program found on PATH, and an
// environment variable set for one test and put back after.
#include <initializer_list>
#include <optional>
#include <string>

namespace ebelge::testing {

// The absolute path of `program` on PATH, or empty.
std::string on_path(const std::string& program);

// Whether the viewer's headless engine can run here: the window program built beside the CLI, a
// display or Xvfb, and each of `tools` on PATH. False after saying in `why` what is missing.
bool engine_available(std::string& why, std::initializer_list<const char*> tools);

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
