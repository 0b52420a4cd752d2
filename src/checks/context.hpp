#pragma once
// What every family of checks shares while one document is checked: the document's facts
// (kind, profile, type) and the sink its findings go to. Internal to the checks.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/finding.hpp"
#include "model/document.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::checks {

struct Facts {
    DocumentType kind = DocumentType::Invoice;
    std::string root_name;  // "Invoice", "DespatchAdvice", …
    std::string profile;
    std::string type;       // invoice type, despatch type, …
    std::string currency;   // DocumentCurrencyCode, "TRY" when absent
    bool ubl21 = false;     // some cbc:UBLVersionID is 2.1 (GİB's unit and channel lists apply)
    bool earsiv_ytb = false;  // EARSIVFATURA with a YTB* type
    bool ytb = false;         // YATIRIMTESVIK, or earsiv_ytb
    // An invoice GİB's e-Fatura rules do not govern: e-SMM and other EARSIVBELGE documents.
    bool outside_invoice_rules = false;
    std::vector<std::string> document_exemption_codes;  // document TaxSubtotal exemption codes
    std::string today;  // YYYY-MM-DD in Türkiye

    bool type_in(std::initializer_list<std::string_view> types) const {
        for (std::string_view t : types)
            if (type == t) return true;
        return false;
    }
    bool has_exemption(std::string_view code) const {
        for (const auto& c : document_exemption_codes)
            if (c == code) return true;
        return false;
    }
};

Facts read_facts(xml::Node root, std::string today);

// Collects findings. A rule that fails on many lines keeps its first few line findings and one
// summary of the rest, so a 100,000-line invoice with one fault per line stays readable.
class Sink {
public:
    static constexpr std::size_t line_findings_per_rule = 20;

    void add(Finding finding);
    void gib(std::string_view rule, std::string path, std::optional<std::size_t> line, std::string_view message,
             std::string_view text);
    std::vector<Finding> take();
    // Adds what `later` collected, as if its findings had come here after this sink's own: the
    // findings of lines checked apart, in line order.
    void append(Sink&& later);

private:
    struct Overflow {
        Finding first_dropped;
        std::size_t count = 0;
    };
    std::vector<Finding> findings_;
    std::map<std::string, std::size_t, std::less<>> line_findings_;
    std::map<std::string, Overflow, std::less<>> overflow_;
};

// Where a finding about line `index` points: "Invoice/InvoiceLine[index+1]/…".
std::string line_path(const Facts& facts, std::size_t index, std::string_view rest);

}  // namespace ebelge::checks
