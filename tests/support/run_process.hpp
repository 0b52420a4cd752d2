#pragma once
// Runs a program with the given standard input and collects its output and exit status.
#include <string>
#include <string_view>
#include <vector>

namespace ebelge::testing {

struct ProcessResult {
    int exit_code = -1;  // -1 when the program could not run or ended by a signal
    std::string out;
    std::string err;
};

ProcessResult run_process(const std::vector<std::string>& argv, std::string_view input = {});

}  // namespace ebelge::testing
