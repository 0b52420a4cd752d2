#pragma once
// The document readers. Each reads a parsed element into its model record and
// cannot fail: whatever the document lacks keeps the record's default.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "model/document.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::readers {

// One cac:Party element.
Party read_party(xml::Node party);

// One cac:TaxTotal or cac:WithholdingTaxTotal element.
TaxTotal read_tax_total(xml::Node tax_total);

// The signature in the root's UBL extensions; nullopt when none is found there.
std::optional<SignatureInfo> read_signature(xml::Node root);

// Reads the lines of an invoice or a credit note while its document loads (each line as it
// ends, its nodes then dropped), for the reader of the root to take them from here. Any other
// kind of document is left whole.
// With a sink, each line is handed to it as soon as it is read and not kept: the document's
// `lines` stay empty, and a large invoice's lines are never all held as records at once.
class TradeLineReader : public xml::RootChildHandler {
public:
    using LineSink = std::function<void(const InvoiceLine&)>;
    explicit TradeLineReader(LineSink sink = nullptr);
    ~TradeLineReader() override;
    bool take(xml::Node element) override;

private:
    friend struct TradeLines;
    struct State;
    std::unique_ptr<State> state_;
};

// The root element of each kind of document. `lines`: the reader the document was loaded with.
InvoiceDocument read_invoice(xml::Node root, TradeLineReader* lines = nullptr);
DespatchAdviceDocument read_despatch_advice(xml::Node root);
CreditNoteDocument read_credit_note(xml::Node root, TradeLineReader* lines = nullptr);
ReceiptAdviceDocument read_receipt_advice(xml::Node root);
ApplicationResponseDocument read_application_response(xml::Node root);

// Shared by the document readers: the header every kind has (ID, UUID, IssueDate,
// IssueTime, the notes and the signature). Notes are every cbc:Note child, trimmed;
// notes without text are skipped, whitespace-only ones add "".
void read_header(xml::Node root, DocumentHeader& header);

// The party inside a wrapper such as cac:AccountingSupplierParty; the empty party
// when the wrapper or its cac:Party is missing.
Party read_wrapped_party(xml::Node root, std::string_view wrapper_local_name);

}  // namespace ebelge::readers
