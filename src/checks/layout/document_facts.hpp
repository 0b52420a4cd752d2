#pragma once
// What a document's data says, in the terms its QR code and its page are compared with: the
// figures the Karekod Standardı names, and every text the data holds.
#include <string>
#include <string_view>
#include <vector>

#include "model/document.hpp"
#include "model/host_error.hpp"

namespace ebelge::checks::layout {

// One VAT (0015) rate of the document's tax total.
struct VatRate {
    std::string percent;  // as written
    std::string taxable;  // TaxableAmount
    std::string tax;      // TaxAmount
};

struct DocumentFacts {
    DocumentType kind = DocumentType::Invoice;
    std::string id;
    std::string uuid;
    std::string issue_date;
    std::string profile;
    std::string type_code;
    std::string currency;
    std::vector<std::string> supplier_ids;  // every identification of the issuing party
    std::vector<std::string> customer_ids;  // the receiving party's, the buyer-customer's and the tax representative's
    // Trade documents only (empty otherwise).
    std::string line_extension;
    std::string tax_inclusive;
    std::string payable;
    std::string tax_total;  // the first TaxTotal's TaxAmount
    std::vector<VatRate> vat_rates;
    // Despatch advices only.
    std::vector<std::string> despatch_dates;
    std::vector<std::string> despatch_times;
    std::vector<std::string> carrier_ids;
    std::vector<std::string> plates;
    // Every text and attribute value of the data, outside the embedded binary objects and the
    // signature, upper-cased with white space removed: where an IBAN shown on the page is sought.
    std::string compact_text;

    bool is_trade() const { return kind == DocumentType::Invoice || kind == DocumentType::CreditNote; }
};

// Reads the document text (UTF-8). Errors: the parser's.
Result<DocumentFacts> read_document_facts(std::string_view xml_text);

// Upper-case ASCII with all white space (and no-break spaces) removed.
std::string compact(std::string_view text);

}  // namespace ebelge::checks::layout
