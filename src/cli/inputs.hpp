#pragma once
// The documents named on a command line, for every verb that takes many: plain files as given,
// archives by their XML entries.
#include <string>
#include <vector>

namespace ebelge::cli {

// A file that starts with a ZIP signature, whatever its name: "faturalar.xml" may be an archive
// and "fatura.zip" a document; every verb tells them apart by this one test.
bool is_archive(const std::string& path);

struct Input {
    std::string path;   // where the document is read from (an archive's entry in its extraction folder)
    std::string label;  // how it is named to the user: the operand, or "archive.zip!entry.xml"
    std::string error;  // an archive that could not be extracted: its error text, "[CODE] message"
};

// Each operand in order; an archive contributes its XML entries, or one input with its error.
std::vector<Input> expand_inputs(const std::vector<std::string>& operands);

}  // namespace ebelge::cli
