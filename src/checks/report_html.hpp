#pragma once
// The printable check report ("Denetim raporu") as one page of markup: a title, when it was made
// and by which rule set, a summary table (errors first), then one section per document with its
// findings grouped by severity. Self-contained (its own styles, no scripts, nothing fetched), A4,
// in Turkish. Every text taken from a document or a file name is escaped.
#include <string>
#include <string_view>
#include <vector>

#include "checks/finding.hpp"

namespace ebelge::checks {

// One document of the report, as the caller read it.
struct ReportEntry {
    std::string file;   // as the user named it (a path, or "archive.zip!entry.xml")
    std::string error;  // why the file could not be read or checked; empty when it was checked
    // What identifies the document, as written in it (empty when unknown).
    std::string number;
    std::string kind;        // e.g. "Fatura · Temel Fatura · Satış"
    std::string seller;      // name and VKN/TCKN
    std::string buyer;
    std::string issue_date;  // YYYY-MM-DD
    CheckReport report;
};

struct ReportHeading {
    std::string made_at;  // when the report was made, as shown ("18.12.2026 14:05")
    std::string rules_name;
    std::string rules_release;
};

// The order the report shows the entries in: unreadable files and documents with errors first,
// then warnings, then the clean ones; the given order within each.
std::vector<std::size_t> report_order(const std::vector<ReportEntry>& entries);

std::string report_html(const std::vector<ReportEntry>& entries, const ReportHeading& heading);

// Text made safe inside markup and quoted attributes.
std::string escape_html(std::string_view text);

}  // namespace ebelge::checks
