#pragma once
// The e-document model: what the readers fill from a UBL-TR invoice, despatch
// advice, credit note (e-Müstahsil), receipt advice or application response, and
// what `parse_ebelge` returns as JSON. Values stay the document's text;
// the only non-text leaf is `charge_indicator`. Optional values are std::optional
// and are written as null, never left out. Field order here is the JSON key order, except
// for a document's header and type code: document_type, the header's identity, the type code,
// the kind's own fields with the notes among them, and the signature last.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ebelge {

using OptionalText = std::optional<std::string>;

enum class DocumentType { Invoice, DespatchAdvice, CreditNote, ReceiptAdvice, ApplicationResponse };
std::string_view document_type_name(DocumentType type);  // "Invoice", "DespatchAdvice", "CreditNote", …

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

// A quantity with its unit, read by the quantity rule ("0" / "C62" inside a present element).
struct ItemQuantity {
    std::string value = "0";
    std::string unit_code = "C62";
};

// A cac:ReceiptLine of a receipt advice.
struct ReceiptLine {
    std::string id;
    ItemQuantity received_quantity;
    std::optional<ItemQuantity> short_quantity;
    std::optional<ItemQuantity> rejected_quantity;
    std::optional<ItemQuantity> oversupply_quantity;
    OptionalText reject_reason;
    std::string item_name;
    OptionalText sellers_item_id;
};

// A reference to another document (cac:DespatchDocumentReference, cac:DocumentReference).
struct DocumentReference {
    std::string id;
    OptionalText uuid;
    OptionalText issue_date;
    OptionalText document_type_code;
    OptionalText document_type;
};

// One cac:DocumentResponse of an application response: the verdict on one document.
struct DocumentResponse {
    std::string response_code;  // KABUL or RED, as written
    OptionalText description;
    std::optional<DocumentReference> document_reference;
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

// What every kind carries: its identity, its notes and its signature. The JSON has the
// identity right after "document_type", the notes after the kind's own codes and the
// signature last.
struct DocumentHeader {
    std::string id;
    std::string uuid;
    std::string issue_date;
    OptionalText issue_time;
    std::vector<std::string> notes;
    std::optional<SignatureInfo> signature;
};

// Invoices and credit notes (e-Müstahsil receipts among them) share every field but the type
// code, which each kind names its own way; their lines come from cac:InvoiceLine and
// cac:CreditNoteLine.
struct TradeDocument : DocumentHeader {
    std::string profile_id;
    std::string document_currency_code = "TRY";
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
};

struct InvoiceDocument : TradeDocument {
    std::string invoice_type_code;
};

struct CreditNoteDocument : TradeDocument {
    std::string credit_note_type_code;
};

// A despatch advice and its answer share their codes and their two parties, the one who sends
// the goods and the one who receives them; each kind has lines of its own.
template <class Line>
struct AdviceDocument : DocumentHeader {
    OptionalText type_code;
    OptionalText profile_id;
    Party despatch_supplier;
    Party delivery_customer;
    std::vector<Line> lines;
};

struct DespatchAdviceDocument : AdviceDocument<DespatchLine> {};

// The answer to a despatch advice (İrsaliye Yanıtı), naming the order and the despatch it answers.
struct ReceiptAdviceDocument : AdviceDocument<ReceiptLine> {
    OptionalText order_reference;
    std::optional<DocumentReference> despatch_reference;
};

// The KABUL / RED answer to an invoice (Uygulama Yanıtı).
struct ApplicationResponseDocument : DocumentHeader {
    OptionalText profile_id;
    Party sender;
    Party receiver;
    std::vector<DocumentResponse> document_responses;
};

// Tagged union: the kind is the variant's alternative, in DocumentType's order.
using EBelgeDocument = std::variant<InvoiceDocument, DespatchAdviceDocument, CreditNoteDocument,
                                    ReceiptAdviceDocument, ApplicationResponseDocument>;
DocumentType document_type_of(const EBelgeDocument& document);

// The result of `validate_xml`.
struct ValidationResult {
    bool is_valid = false;
    std::optional<DocumentType> document_type;
    OptionalText error;
    // A GİB envelope: not a document itself, but opened as an archive is (open_envelope).
    // Written as "envelope": true only when set.
    bool envelope = false;
};

}  // namespace ebelge
