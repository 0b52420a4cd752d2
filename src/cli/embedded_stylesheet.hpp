#pragma once
// Shared by the verbs that work on a document's embedded stylesheet (xslt, render): fetching it,
// and writing a verb's output to a file or to stdout.
#include <string>
#include <string_view>

#include "commands/commands.hpp"

namespace ebelge::cli {

// The document's stylesheet, or the text to print after the path: extract_xslt's failure (a
// parse failure in the parser's own words), or "no embedded stylesheet".
Result<commands::XsltData> fetch_embedded_stylesheet(const std::string& path);

// Writes `data` to `output`, or to stdout when there is none or it is "-". The exit status.
int write_output(const std::string* output, std::string_view data);

}  // namespace ebelge::cli
