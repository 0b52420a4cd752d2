#pragma once
// GİB's business rules (the UBL-TR schematron, release 20260312) in display ("goruntuleme")
// mode: e-Fatura and e-Arşiv profiles are both accepted, no envelope is known, so the rules that
// compare a document with its envelope pass as GİB's own do without one.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checks/context.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::checks {

// The kinds of document a rule applies to.
enum KindMask : unsigned {
    kInvoice = 1u << 0,
    kDespatch = 1u << 1,
    kCreditNote = 1u << 2,
    kReceipt = 1u << 3,
    kResponse = 1u << 4,
    kAllKinds = 0x1Fu,
};
unsigned kind_bit(DocumentType kind);

enum class RuleScope {
    Document,  // once, on the root element
    Line,      // on each line (an invoice's InvoiceLine, a despatch's DespatchLine, …)
};

// What a rule's condition says when it does not hold: where, and (for rules with several
// assertions) which one, in English and Turkish; otherwise the rule's own texts are used.
class RuleReport {
public:
    virtual ~RuleReport() = default;
    virtual void fail(std::string path, std::string_view message = {}, std::string_view text = {}) = 0;
};

struct RuleSite {
    const Facts& facts;
    xml::Node at;                      // the root, or the line
    const std::string& path;           // where `at` is: "Invoice", "Invoice/InvoiceLine[3]"
    std::optional<std::size_t> line;
};

using RuleCondition = void (*)(const RuleSite& site, RuleReport& report);

struct GibRule {
    std::string_view name;     // GİB's rule name
    unsigned kinds;            // KindMask bits
    RuleScope scope;
    RuleCondition condition;
    std::string_view message;  // English
    std::string_view text;     // Turkish, what the user reads
};

std::span<const GibRule> gib_rules();

// The rules outside any pattern, which look at every element of a document: country, currency,
// unit, channel and MIME codes, and the dates of issue. One per document checked: it keeps the
// names it looks for and the last codes it found in GİB's lists.
class GeneralRules {
public:
    // Walks `subtree` whole; `path` names it.
    void check(const Facts& facts, xml::Node subtree, const std::string& path, std::optional<std::size_t> line,
               Sink& sink);

private:
    void look_up_names(const xml::Document& doc);
    void visit(const Facts& facts, xml::Node n, const std::string& base, std::optional<std::size_t> line, Sink& sink);
    std::string where(const std::string& base) const;

    std::size_t names_seen_ = static_cast<std::size_t>(-1);
    xml::ElementName identification_code_, source_currency_, target_currency_, currency_, channel_, issue_date_;
    std::string last_currency_, last_unit_;
    std::vector<xml::Node> ancestors_;  // from below the subtree down to the element visited
};

// The table's rules of one scope for this document.
void check_gib(const Facts& facts, RuleScope scope, xml::Node at, const std::string& path,
               std::optional<std::size_t> line, Sink& sink);

}  // namespace ebelge::checks
