#pragma once
// The e-document model: what the readers fill from a UBL-TR invoice or despatch
// advice, and what `parse_ebelge` returns as JSON. Values stay the document's text;
// the only non-text leaf is `charge_indicator`. Optional values are std::optional
// and are written as null, never left out. Field order here is the JSON key order.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ebelge {

using OptionalText = std::optional<std::string>;

enum class DocumentType { Invoice, DespatchAdvice };
std::string_view document_type_name(DocumentType type);  // "Invoice", "DespatchAdvice"

// The record default has two empty strings; an amount read by the amount rule is
// never empty-by-default ("0" / "TRY").
struct MoneyAmount {
    std::string value;
    std::string currency;
};

struct Address {
    OptionalText street_name;
    OptionalText building_name;
    OptionalText building_number;
    OptionalText city_subdivision;
    OptionalText city_name;
    OptionalText postal_zone;
    OptionalText country;
};

struct Contact {
    OptionalText telephone;
    OptionalText telefax;
    OptionalText email;
};

struct PartyIdentification {
    std::string scheme_id;
    std::string value;
};

// The default is the "empty party".
struct Party {
    std::string name;
    std::vector<PartyIdentification> identifications;
    std::optional<Address> address;
    OptionalText tax_office;
    std::optional<Contact> contact;
    OptionalText website;
};

// The default is the "empty monetary total".
struct MonetaryTotal {
    MoneyAmount line_extension_amount;
    MoneyAmount tax_exclusive_amount;
    MoneyAmount tax_inclusive_amount;
    std::optional<MoneyAmount> allowance_total_amount;
    MoneyAmount payable_amount;
};

struct TaxSubtotal {
    MoneyAmount tax_amount;
    MoneyAmount taxable_amount;
    OptionalText percent;
    OptionalText tax_name;
    OptionalText tax_code;
};

struct TaxTotal {
    MoneyAmount tax_amount;
    std::vector<TaxSubtotal> tax_subtotals;
};

struct AllowanceCharge {
    bool charge_indicator = false;
    OptionalText reason;
    OptionalText multiplier_factor;
    MoneyAmount amount{"0", "TRY"};
    std::optional<MoneyAmount> base_amount;
};

struct InvoiceLine {
    std::string id;
    std::string quantity = "0";
    std::string unit_code = "C62";
    MoneyAmount line_amount{"0", "TRY"};
    std::string item_name;
    OptionalText sellers_item_id;
    OptionalText buyers_item_id;
    OptionalText item_description;
    MoneyAmount price;  // both empty without a price element
    std::vector<AllowanceCharge> allowance_charges;
    std::optional<TaxTotal> tax_total;
    std::optional<TaxTotal> withholding_tax_total;
};

struct DespatchLine {
    std::string id;
    std::string quantity = "0";
    std::string unit_code = "C62";
    std::string item_name;
};

// Present whenever a signature element was found, even with all fields null.
struct SignatureInfo {
    OptionalText signer_name;
    OptionalText signing_time;
    OptionalText certificate_issuer;
    OptionalText serial_number;
    OptionalText signer_role;
    OptionalText algorithm;
};

struct InvoiceDocument {
    std::string id;
    std::string uuid;
    std::string issue_date;
    OptionalText issue_time;
    std::string invoice_type_code;
    std::string profile_id;
    std::string document_currency_code = "TRY";
    std::vector<std::string> notes;
    OptionalText line_count;
    OptionalText copy_indicator;
    OptionalText ubl_version_id;
    OptionalText customization_id;
    OptionalText order_reference;
    OptionalText despatch_reference;
    Party supplier;
    Party customer;
    std::vector<InvoiceLine> lines;
    std::optional<TaxTotal> tax_total;
    std::optional<TaxTotal> withholding_tax_total;
    MonetaryTotal monetary_total;
    std::optional<SignatureInfo> signature;
};

struct DespatchAdviceDocument {
    std::string id;
    std::string uuid;
    std::string issue_date;
    OptionalText issue_time;
    OptionalText type_code;
    OptionalText profile_id;
    std::vector<std::string> notes;
    Party despatch_supplier;
    Party delivery_customer;
    std::vector<DespatchLine> lines;
    std::optional<SignatureInfo> signature;
};

// Tagged union: the kind is the variant's alternative.
using EBelgeDocument = std::variant<InvoiceDocument, DespatchAdviceDocument>;
DocumentType document_type_of(const EBelgeDocument& document);

// The result of `validate_xml`.
struct ValidationResult {
    bool is_valid = false;
    std::optional<DocumentType> document_type;
    OptionalText error;
};

}  // namespace ebelge
