/*
 * Turns document text, or a tree already loaded, into the model record that fits its root element.
 * While the text is parsed, root children pass to a TradeLineReader, through BesideLines when a
 * second handler also wants them. Once loading has succeeded, read_loaded recognises the root and
 * calls the reader for that kind, passing the same line reader on to the invoice and credit note
 * readers. A failed load or an unknown root comes back as an error in the Result.
 */
#include "parser/ebelge_reader.hpp"

#include <string>

#include "parser/access.hpp"
#include "parser/readers.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge {

namespace {

struct RootKind {
    std::string_view namespace_uri;
    std::string_view local_name;
    DocumentType type;
};

constexpr RootKind kRootKinds[] = {
    {xml::ns::invoice, "Invoice", DocumentType::Invoice},
    {xml::ns::despatch_advice, "DespatchAdvice", DocumentType::DespatchAdvice},
    {xml::ns::credit_note, "CreditNote", DocumentType::CreditNote},
    {xml::ns::receipt_advice, "ReceiptAdvice", DocumentType::ReceiptAdvice},
    {xml::ns::application_response, "ApplicationResponse", DocumentType::ApplicationResponse},
};

}  // namespace

// Two passes, so that a namespace match in any row wins over a name match in an earlier one. A
// single loop testing both would take a root named Invoice in the despatch advice namespace for an
// invoice, whose row comes first.
std::optional<DocumentType> recognise_document(std::string_view namespace_uri, std::string_view local_name) {
    for (const RootKind& kind : kRootKinds)
        if (namespace_uri == kind.namespace_uri) return kind.type;
    for (const RootKind& kind : kRootKinds)
        if (local_name == kind.local_name) return kind.type;
    return std::nullopt;
}

namespace {

Result<EBelgeDocument> read_loaded(const xml::Document& doc, readers::TradeLineReader* lines);

// Shows each root child to `beside`, then lets the line reader decide whether it is kept.
class BesideLines final : public xml::RootChildHandler {
public:
    // Holds both handlers without owning them, so they must outlive the load; `beside` may be
    // null.
    BesideLines(xml::RootChildHandler* beside, readers::TradeLineReader& lines) : beside_(beside), lines_(lines) {}
    // A child is let go only when both let it go: `beside` may keep the lines for later.
    bool take(xml::Node element) override {
        // Both handlers must see every child, so neither call may be skipped by the other's
        // answer. `lines_.take` stands left of && for that reason: written the other way round, a
        // `beside` that keeps an element would stop its line from being read.
        const bool beside_drops = beside_ == nullptr || beside_->take(element);
        return lines_.take(element) && beside_drops;
    }

private:
    xml::RootChildHandler* beside_;
    readers::TradeLineReader& lines_;
};

}  // namespace

Result<EBelgeDocument> read_ebelge(std::string_view text) { return read_ebelge(text, nullptr); }

Result<EBelgeDocument> read_ebelge(std::string_view text, std::function<void(const InvoiceLine&)> each_line) {
    return read_ebelge(text, std::move(each_line), nullptr);
}

Result<EBelgeDocument> read_ebelge(std::string_view text, std::function<void(const InvoiceLine&)> each_line,
                                   xml::RootChildHandler* beside) {
    // The tree ends with this call, so the returned record must own its strings and hold no views
    // into it.
    xml::Document doc;
    readers::TradeLineReader lines(std::move(each_line));  // an invoice's lines are read as they end
    BesideLines handler(beside, lines);
    Result<Done> loaded = beside ? doc.load(text, &handler) : doc.load(text, &lines);
    if (!loaded) return std::move(loaded).take_error();
    // Must be the same line reader that was given to the load, since it has already met the root's
    // children.
    return read_loaded(doc, &lines);
}

Result<EBelgeDocument> read_ebelge_prepared(xml::Document& doc, std::size_t length,
                                            std::function<void(const InvoiceLine&)> each_line) {
    return read_ebelge_prepared(doc, length, std::move(each_line), nullptr);
}

// The caller owns `doc` and has already written the text into its buffer, so the tree outlives
// this call.
Result<EBelgeDocument> read_ebelge_prepared(xml::Document& doc, std::size_t length,
                                            std::function<void(const InvoiceLine&)> each_line,
                                            xml::RootChildHandler* beside) {
    readers::TradeLineReader lines(std::move(each_line));
    BesideLines handler(beside, lines);
    Result<Done> loaded = beside ? doc.load_prepared(length, &handler) : doc.load_prepared(length, &lines);
    if (!loaded) return std::move(loaded).take_error();
    return read_loaded(doc, &lines);
}

// No line reader took part in loading this tree, hence the null pointer.
Result<EBelgeDocument> read_ebelge(const xml::Document& doc) { return read_loaded(doc, nullptr); }

namespace {

Result<EBelgeDocument> read_loaded(const xml::Document& doc, readers::TradeLineReader* lines) {
    const xml::Node root = doc.root();
    const auto type = recognise_document(root.namespace_uri(), root.local_name());
    if (!type) {
        std::string message = "Unsupported document type: namespace='";
        message += root.namespace_uri();
        message += "', element='";
        message += root.local_name();
        message += "'";
        return HostError{ErrorCode::Unsupported, std::move(message)};
    }
    // Only the two kinds with trade lines receive `lines`; the others read from the root alone.
    switch (*type) {
        case DocumentType::Invoice: return EBelgeDocument(readers::read_invoice(root, lines));
        case DocumentType::DespatchAdvice: return EBelgeDocument(readers::read_despatch_advice(root));
        case DocumentType::CreditNote: return EBelgeDocument(readers::read_credit_note(root, lines));
        case DocumentType::ReceiptAdvice: return EBelgeDocument(readers::read_receipt_advice(root));
        case DocumentType::ApplicationResponse: return EBelgeDocument(readers::read_application_response(root));
    }
    // Reached only if `type` holds a value outside the five cases, each of which returns.
    return HostError{ErrorCode::Unsupported, "Unsupported document type"};
}

}  // namespace

}  // namespace ebelge
