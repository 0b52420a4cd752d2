#pragma once
// The documents named on a command line: plain files as given, archives by their XML entries,
// GİB envelopes by their documents.
#include <string>
#include <vector>

#include "lib/dispatch/command_service.hpp"

namespace ebelge::cli {

// A ".zip" name (any case) or a file starting with the ZIP signature.
bool looks_like_archive(const std::string& path);

struct Input {
    std::string path;   // where the document is read from (an archive's entry in its extraction folder)
    std::string label;  // how it is named to the user: the operand, or "archive.zip!entry.xml"
    std::string error;  // an archive that could not be extracted
};

// Each operand in order; an archive contributes its XML entries and an envelope its documents
// ("envelope.xml!001-Invoice.xml"), or one input with its error.
std::vector<Input> expand_inputs(dispatch::CommandService& service, const std::vector<std::string>& operands);

}  // namespace ebelge::cli
