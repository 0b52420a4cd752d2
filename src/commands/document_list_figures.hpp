#pragma once
// What an accountant books from a document: VAT base and VAT per rate, withholding per code, the
// other taxes per code, the totals, due date, IBAN and references; the document's lines as line
// rows; its direction seen from our own tax numbers. Amounts stay decimal texts and are summed
// digit for digit (DecimalSum), never as binary fractions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/document.hpp"

namespace ebelge::xml {
class Node;
}

namespace ebelge::doclist {

// VAT (0015) of one rate: its base and its tax, each summed over the subtotals of that rate.
struct RateFigure {
    std::string rate;  // the percent without trailing zeros: "20", "1", "0", "7.5"; "?" when missing
    std::string base;
    std::string tax;
};

// Withheld VAT of one withholding code.
struct WithholdingFigure {
    std::string code;     // "602"
    std::string percent;  // as written, trailing zeros dropped ("90"); several joined with "; "
    std::string amount;
};

// Any tax other than VAT, by its code (ÖTV 0071, ÖİV 4080, KKDF 0061, damga vergisi 1047…).
struct TaxFigure {
    std::string code;
    std::string amount;
};

// The counts of a document's check findings; none until the document was checked.
struct CheckCounts {
    unsigned errors = 0;
    unsigned warnings = 0;
    unsigned notes = 0;
};

struct Accounting {
    std::string uuid;  // ETTN
    std::string type_label;
    std::string profile_label;
    std::string seller_tax_office;
    std::string buyer_tax_office;
    std::vector<std::string> supplier_ids;  // every VKN/TCKN of the supplier
    std::vector<std::string> customer_ids;  // of the customer, the buyer customer and the delivery party
    std::string due_date;                   // from payment means, else payment terms
    std::string exchange_rate;              // pricing (else payment) exchange rate
    OptionalText line_total;
    OptionalText allowance_total;
    OptionalText charge_total;
    std::vector<RateFigure> vat;  // in rate order
    std::vector<std::string> exemption_codes;
    std::vector<WithholdingFigure> withholding;  // in code order
    std::vector<TaxFigure> other_taxes;          // in code order
    OptionalText tax_inclusive;
    std::string reference;  // the invoice(s) returned or corrected (billing reference), joined with ", "
    std::string iban;       // payee account(s) of the payment means, joined with ", "
    std::string digest;     // SHA-256 of the document text, hex
    std::optional<CheckCounts> checks;
};

// Marks across the rows listed together.
struct Duplicate {
    bool same_ettn = false;     // another row has this ETTN
    bool bytes_differ = false;  // …and its text is not this one's
    bool same_number = false;   // another row has this number from this supplier under another ETTN
};

// One line of an invoice, e-SMM, e-MM or despatch/receipt advice, for the line sheet.
struct LineRow {
    std::string id;
    std::string item_code;
    std::string item_name;
    std::string quantity;
    std::string unit;
    std::string price;
    std::string discount;  // the line's allowances, summed
    std::string amount;
    std::string vat_rate;
    std::string vat;
    std::string withholding_code;
    std::string withholding_percent;
    std::string withholding_amount;
};

// Reads the accounting figures of a parsed document; `root` is its tree's document element,
// for what the model does not keep (exemption codes, due date, IBAN, exchange rate, references).
Accounting accounting_of(const EBelgeDocument& document, const xml::Node& root);
// The lines of a document; an invoice's or credit note's taxes read from their elements under `root`.
std::vector<LineRow> line_rows_of(const EBelgeDocument& document, const xml::Node& root);

// "Gelen" when an own number is the customer's (or the delivery customer's), "Giden" when it is
// the supplier's, "—" otherwise; "" when `own` is empty. Issued to ourselves: "Giden".
std::string direction_of(const std::vector<std::string>& own, const std::vector<std::string>& supplier_ids,
                         const std::vector<std::string>& customer_ids);

// Own numbers from "1234567890, 10000000146": digits kept, empty entries dropped.
std::vector<std::string> own_numbers(std::string_view list);

// Labels of the codes, Turkish; "" for an unknown code.
std::string_view type_code_label(std::string_view code);
std::string_view profile_label(std::string_view code);
std::string_view tax_name(std::string_view code);
// The rate as a column knows it: "20.00" → "20", "08" → "8"; "?" for no text.
std::string rate_key(std::string_view percent);

// 128-bit integers (a GCC and Clang extension): room for any amount a document writes.
__extension__ typedef __int128 WideInt;
__extension__ typedef unsigned __int128 WideUint;

// Exact sums of decimal texts ("-12.345"): integers of the smallest unit written.
class DecimalSum {
public:
    // False (nothing added) when the text is no plain decimal or the sum would overflow.
    bool add(std::string_view text);
    bool empty() const { return !any_; }
    std::string text() const;

private:
    WideInt units_ = 0;
    unsigned scale_ = 0;
    bool any_ = false;
};

}  // namespace ebelge::doclist
