/*
 * Reads the facts the checks depend on from the document's root, collects findings while capping
 * repeats, and builds the paths that findings carry. The sink keeps a finding that names no line,
 * but counts line findings by rule and holds back those past the limit. Sinks filled apart can be
 * joined with append, in document order, and take then turns what was held back into one summary
 * per rule.
 */
#include "checks/context.hpp"

#include "checks/code_lists.hpp"
#include "checks/dom.hpp"
#include "parser/ebelge_reader.hpp"

namespace ebelge::checks {

using namespace dom;

Facts read_facts(xml::Node root, std::string today) {
    Facts f;
    f.today = std::move(today);
    f.root_name = std::string(root.local_name());
    // An unrecognised root leaves kind at its default, and the switch below still runs on that.
    if (const auto kind = recognise_document(root.namespace_uri(), root.local_name())) f.kind = *kind;
    f.profile = std::string(value(root, {"cbc:ProfileID"}));
    switch (f.kind) {
        case DocumentType::Invoice: f.type = std::string(value(root, {"cbc:InvoiceTypeCode"})); break;
        case DocumentType::CreditNote: f.type = std::string(value(root, {"cbc:CreditNoteTypeCode"})); break;
        case DocumentType::DespatchAdvice: f.type = std::string(value(root, {"cbc:DespatchAdviceTypeCode"})); break;
        case DocumentType::ReceiptAdvice: f.type = std::string(value(root, {"cbc:ReceiptAdviceTypeCode"})); break;
        case DocumentType::ApplicationResponse: break;
    }
    const std::string_view currency = value(root, {"cbc:DocumentCurrencyCode"});
    // A missing or empty currency code is read as TRY.
    f.currency = currency.empty() ? "TRY" : std::string(currency);
    // GİB asks whether any UBLVersionID in the document is 2.1; the root's is the one that counts.
    f.ubl21 = value(root, {"cbc:UBLVersionID"}) == "2.1";
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    f.earsiv_ytb = f.profile == "EARSIVFATURA" && f.type.rfind("YTB", 0) == 0;
    f.ytb = f.profile == "YATIRIMTESVIK" || f.earsiv_ytb;
    f.outside_invoice_rules = f.kind == DocumentType::Invoice && f.profile == "EARSIVBELGE";
    each(root, "cac:TaxTotal", [&](Node total) {
        each(total, "cac:TaxSubtotal", [&](Node sub) {
            const std::string_view code = value(sub, {"cac:TaxCategory", "cbc:TaxExemptionReasonCode"});
            if (!code.empty()) f.document_exemption_codes.emplace_back(code);
        });
    });
    return f;
}

// With a limit of 3, five line findings of one rule leave three kept; the fourth is stored as the
// first dropped and the count ends at 2.
void Sink::add(Finding finding) {
    if (finding.where.line) {
        auto it = line_findings_.find(finding.rule);
        if (it == line_findings_.end()) it = line_findings_.emplace(finding.rule, 0).first;
        if (++it->second > line_findings_per_rule) {
            auto o = overflow_.find(finding.rule);
            if (o == overflow_.end()) {
                std::string key = finding.rule;  // before the finding is moved into its entry
                o = overflow_.emplace(std::move(key), Overflow{std::move(finding), 0}).first;
            }
            ++o->second.count;
            return;
        }
    }
    findings_.push_back(std::move(finding));
}

void Sink::gib(std::string_view rule, std::string path, std::optional<std::size_t> line, std::string_view message,
               std::string_view text) {
    Finding f;
    f.rule = std::string(rule);
    f.family = Family::Gib;
    f.severity = Severity::Error;
    f.message = std::string(message);
    f.text = std::string(text);
    f.where = {std::move(path), line};
    add(std::move(f));
}

// Kept findings go through add again so that the limit holds for both sinks together. With a limit
// of 3, two here and three kept plus four dropped in `later` give three kept and 2 + 4 = 6
// dropped.
void Sink::append(Sink&& later) {
    for (Finding& f : later.findings_) add(std::move(f));
    // What `later` dropped came after everything it kept.
    for (auto& [rule, o] : later.overflow_) {
        line_findings_[rule] += o.count;
        auto mine = overflow_.find(rule);
        // No entry here means that re-adding dropped nothing for this rule, so the first one
        // `later` dropped is still the first overall.
        if (mine == overflow_.end()) overflow_.emplace(rule, std::move(o));
        else mine->second.count += o.count;
    }
    later.findings_.clear();
    later.overflow_.clear();
    later.line_findings_.clear();
}

std::vector<Finding> Sink::take() {
    for (auto& [rule, o] : overflow_) {
        // Only findings with a line reach overflow, which is why the line can be dereferenced
        // below. It is zero-based, hence the + 1.
        Finding summary = std::move(o.first_dropped);
        const std::string n = std::to_string(o.count);
        summary.message = "the same on " + n + " more lines (first: line " + std::to_string(*summary.where.line + 1) + ")";
        summary.text = "Aynı durum " + n + " satırda daha var (ilki: " + std::to_string(*summary.where.line + 1) + ". satır).";
        // The summary speaks for many lines, so one line's number and figures would mislead.
        summary.where.line.reset();
        summary.declared.reset();
        summary.computed.reset();
        findings_.push_back(std::move(summary));
    }
    overflow_.clear();
    line_findings_.clear();
    return std::move(findings_);
}

// Positions in the path count from 1: index 0 with rest "cbc:ID" in an Invoice gives
// "Invoice/InvoiceLine[1]/cbc:ID", and an empty rest ends at the bracket.
std::string line_path(const Facts& facts, std::size_t index, std::string_view rest) {
    std::string p = facts.root_name;
    switch (facts.kind) {
        case DocumentType::Invoice: p += "/InvoiceLine["; break;
        case DocumentType::CreditNote: p += "/CreditNoteLine["; break;
        case DocumentType::DespatchAdvice: p += "/DespatchLine["; break;
        case DocumentType::ReceiptAdvice: p += "/ReceiptLine["; break;
        case DocumentType::ApplicationResponse: p += "/Line["; break;
    }
    p += std::to_string(index + 1);
    p += ']';
    if (!rest.empty()) {
        p += '/';
        p += rest;
    }
    return p;
}

}  // namespace ebelge::checks
