#pragma once
// A QR code's content against the document's data: one "layout" finding per value that differs,
// and an "info" finding when the content is not the Karekod Standardı's.
#include <vector>

#include "checks/finding.hpp"
#include "checks/layout/document_facts.hpp"
#include "checks/layout/karekod.hpp"

namespace ebelge::checks::layout {

std::vector<Finding> compare_karekod(const KarekodContent& qr, const DocumentFacts& facts);

// A finding of the layout family.
Finding layout_finding(std::string rule, Severity severity, std::string message, std::string text, std::string path);

}  // namespace ebelge::checks::layout
