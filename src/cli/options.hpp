#pragma once
// Splits a verb's arguments into operands and options that take a value ("-o OUT", "--output=OUT").
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/host_error.hpp"

namespace ebelge::cli {

struct ValueOption {
    std::string_view short_name;  // "-o", may be empty
    std::string_view long_name;   // "--output"
};

struct SplitArguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string, std::less<>> values;  // by long name

    const std::string* value(std::string_view long_name) const;
};

// "--" ends the options; a lone "-" is an operand; any other word starting with "-" must be a known option.
// A wrong line is an InvalidArguments error saying what is wrong with it.
Result<SplitArguments> split_arguments(std::span<const std::string> args, std::span<const ValueOption> options);

// Prints "telvaro-ebelge-cli <verb>: <message>" and the verb's usage on stderr; returns the usage exit status.
int usage_error(std::string_view verb, std::string_view message);

}  // namespace ebelge::cli
