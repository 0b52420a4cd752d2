#pragma once
// Does the document add up? Each line, each tax subtotal and total, the withholding, and the
// monetary totals, each figure against what the document's own figures make it, within
// 0.01 for one amount and max(0.01, 0.005 × n) for a sum of n rounded parts. The layouts GİB
// and producers use on purpose (a TaxTotal net of withholding, informational subtotals with
// CalculationSequenceNumeric −1, the special-base VAT) are named, not called slips.
#include <cstddef>
#include <map>
#include <string>

#include "checks/context.hpp"
#include "checks/decimal.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::checks {

// What the lines add up to, gathered line by line for the document's totals.
struct LineSums {
    struct Part {
        Decimal amount;
        std::size_t count = 0;
    };
    std::size_t lines = 0;
    bool amounts_readable = true;  // every line's LineExtensionAmount was a number
    Decimal line_extension;
    Decimal allowances;
    Decimal charges;
    std::size_t taxed_lines = 0;                  // lines with a TaxTotal
    std::map<std::string, Part, std::less<>> tax_by_code_and_percent;  // "0015|18"
    std::size_t withheld_lines = 0;
    Decimal withheld_lines_vat;                   // the VAT of the lines that carry a withholding
    Decimal line_withholding;                     // their withholding totals
    std::size_t gross_lines = 0;                  // lines whose amount is before their own discounts
    bool seen_sequence_minus_one = false;
    bool seen_withholding_subtotal = false;       // a 9015 (VAT withholding) subtotal inside a TaxTotal
    bool seen_line_net_of_withholding = false;

    // Adds the sums of lines gathered apart.
    void add(const LineSums& other);
};

void check_line_arithmetic(const Facts& facts, xml::Node line, std::size_t index, LineSums& sums, Sink& sink);
void check_document_arithmetic(const Facts& facts, xml::Node root, const LineSums& sums, Sink& sink);

}  // namespace ebelge::checks
