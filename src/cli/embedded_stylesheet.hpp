#pragma once
// Shared by the verbs that work on a document's embedded stylesheet (xslt, render): fetching it
// through `extract_xslt`, and writing a verb's output to a file or to stdout.
#include <optional>
#include <string>
#include <string_view>

#include "lib/dispatch/command_service.hpp"

namespace ebelge::cli {

struct EmbeddedStylesheet {
    std::string raw_xml;
    std::string xslt_content;
};

// The document's stylesheet, or nothing after telling stderr why (a host failure, no stylesheet).
std::optional<EmbeddedStylesheet> fetch_embedded_stylesheet(dispatch::CommandService& service,
                                                            const std::string& path);

// Writes `data` to `output`, or to stdout when there is none or it is "-". The exit status.
int write_output(const std::string* output, std::string_view data);

}  // namespace ebelge::cli
