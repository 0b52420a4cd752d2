#pragma once
// Checking a document: GİB's business rules, the arithmetic and the identities, from the same
// tree the readers build. An invoice's lines are checked one by one as the parser finishes each
// (the checker is a RootChildHandler, beside or instead of the line reader), so a document whose
// lines are never all held in memory is checked without a second read or parse.
//
//   checks::DocumentChecker checker;
//   tree.load(text, &checker);                 // or beside a TradeLineReader
//   checks::CheckReport report = checker.finish(tree);
#include <memory>
#include <string>
#include <string_view>

#include "checks/finding.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::checks {

inline constexpr std::string_view rules_name = "GİB UBL-TR iş kuralları (görüntüleme)";

struct CheckOptions {
    std::string today;  // YYYY-MM-DD; empty: today in Türkiye
};

// Today's date in Türkiye (UTC+3), where a document's issue date is written.
std::string today_in_turkiye();

class DocumentChecker final : public xml::RootChildHandler {
public:
    // `drop_lines`: a checker that is the tree's only handler lets each line go once checked.
    explicit DocumentChecker(CheckOptions options = {}, bool drop_lines = false);
    ~DocumentChecker() override;
    DocumentChecker(const DocumentChecker&) = delete;
    DocumentChecker& operator=(const DocumentChecker&) = delete;

    bool take(xml::Node element) override;
    // The report, once the tree has loaded without error. Call once.
    CheckReport finish(const xml::Document& tree);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The checks of a tree loaded whole.
CheckReport check_tree(const xml::Document& tree, CheckOptions options = {});

}  // namespace ebelge::checks
