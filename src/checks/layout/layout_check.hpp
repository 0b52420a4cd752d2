#pragma once
// Does the issuer's page tell the truth? The settled official page (its QR codes and its text)
// against the document's data, as findings of the "layout" family.
#include <string>
#include <string_view>
#include <vector>

#include "checks/finding.hpp"
#include "checks/layout/document_facts.hpp"
#include "model/host_error.hpp"

namespace ebelge::checks::layout {

struct LayoutReport {
    std::vector<std::string> qr_texts;  // every QR code's text on the page, in page order
    std::vector<Finding> findings;
};

// The page (settled: its canvases already pictures, or drawn sharp) against the facts.
LayoutReport check_page(const DocumentFacts& facts, std::string_view page);

// The same for the document in `file_path`. Errors: the file's or the parser's.
Result<LayoutReport> check_layout(const std::string& file_path, std::string_view page);

}  // namespace ebelge::checks::layout
