/*
 * Sorts a verb's words into operands and option values, and reports wrong usage in one common
 * form.
 */
#include "cli/options.hpp"

#include <cstdio>

#include "cli/verbs.hpp"

namespace ebelge::cli {

// Null means the option was not given, while "--output=" gives a pointer to an empty string. The
// pointer is into `values` and must not outlive it.
const std::string* SplitArguments::value(std::string_view long_name) const {
    const auto found = values.find(long_name);
    return found == values.end() ? nullptr : &found->second;
}

// With "-o" as the short form of "--output", the words `-o a.pdf x.xml --output=b.pdf -- -y` give
// the operands x.xml and -y and the value b.pdf: both spellings share the long name as key, and
// the later one wins.
Result<SplitArguments> split_arguments(std::span<const std::string> args, std::span<const ValueOption> options) {
    SplitArguments split;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (options_ended || word == "-" || word.empty() || word.front() != '-') {
            split.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        const std::size_t equals = word.find('=');
        // Without an equals sign substr gets npos and the name is the whole word, so "-oOUT" is
        // looked up as one name.
        const std::string_view name = std::string_view(word).substr(0, equals);
        const ValueOption* option = nullptr;
        for (const ValueOption& candidate : options) {
            if (name == candidate.long_name || (!candidate.short_name.empty() && name == candidate.short_name)) {
                option = &candidate;
            }
        }
        if (option == nullptr) return HostError{ErrorCode::InvalidArguments, "unknown option '" + word + "'"};
        if (equals != std::string::npos) {
            split.values[std::string(option->long_name)] = word.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, so a value may begin with "-", and
            // the increment keeps it from being read again as an operand.
            split.values[std::string(option->long_name)] = args[++i];
        } else {
            return HostError{ErrorCode::InvalidArguments, "option '" + word + "' needs a value"};
        }
    }
    return split;
}

int usage_error(std::string_view verb, std::string_view message) {
    std::fprintf(stderr, "telvaro-ebelge-cli %.*s: %.*s\n", static_cast<int>(verb.size()), verb.data(),
                 static_cast<int>(message.size()), message.data());
    // The usage line is added only for a verb in the table; otherwise the message stands alone.
    if (const Verb* found = find_verb(verb)) {
        std::fprintf(stderr, "usage: telvaro-ebelge-cli %.*s %.*s\n", static_cast<int>(found->name.size()),
                     found->name.data(), static_cast<int>(found->usage.size()), found->usage.data());
    }
    return kExitUsage;
}

}  // namespace ebelge::cli
