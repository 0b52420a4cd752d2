#include "model/json_writer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include <rapidjson/writer.h>

namespace ebelge {
namespace {

// What each byte becomes in a JSON string: 0 itself, else the letter after the backslash
// ('u': \u00XX).
constexpr auto kEscapes = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

// Writes `text` quoted at `at`, which has room for it (size * 6 + 2 bytes at most); returns the end.
char* write_quoted(char* at, const char* text, std::size_t size) {
    static constexpr char hex[] = "0123456789ABCDEF";
    *at++ = '"';
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char escape = kEscapes[c];
        if (escape == 0) {
            *at++ = static_cast<char>(c);
            continue;
        }
        *at++ = '\\';
        *at++ = escape;
        if (escape == 'u') {
            *at++ = '0';
            *at++ = '0';
            *at++ = hex[c >> 4];
            *at++ = hex[c & 0xF];
        }
    }
    *at++ = '"';
    return at;
}

// The model writer's output: the same bytes RapidJSON's Writer gives (no spaces; `"` and `\\`
// escaped, control characters as \b \t \n \f \r or \u00XX, every other byte as it is), but
// text is copied in runs between the bytes that need escaping instead of one byte at a time.
// The profile of parse_ebelge on large invoices showed the per-byte writer as its largest
// cost after expat itself.
class ModelJson {
public:
    // Writes after what `out` already holds, with room reserved for about `expected` bytes. The
    // string is lengthened in steps as it is written, so the pages of room never used are never
    // touched (a large invoice's reply is tens of megabytes).
    ModelJson(std::string& out, std::size_t expected) : out_(out) {
        const std::size_t start = out_.size();
        out_.reserve(start + std::max<std::size_t>(expected, 256));
        out_.resize(start + std::min<std::size_t>(std::max<std::size_t>(expected, 256), grow_step));
        at_ = out_.data() + start;
        end_ = out_.data() + out_.size();
    }
    // Gives the string its final length; call once, after the last value.
    void finish() { out_.resize(offset()); }
    std::size_t offset() const { return static_cast<std::size_t>(at_ - out_.data()); }

    void StartObject() { open('{'); }
    void EndObject() { close('}'); }
    void StartArray() { open('['); }
    void EndArray() { close(']'); }
    // Keys are the model's own names, which need no escaping: copied as they are.
    [[gnu::always_inline]] void Key(const char* text, std::size_t size) {
        value_start();
        need(size + 3);
        *at_++ = '"';
        std::memcpy(at_, text, size);
        at_ += size;
        *at_++ = '"';
        *at_++ = ':';
        after_key_ = true;
    }
    [[gnu::always_inline]] void String(const char* text, std::size_t size) {
        value_start();
        quoted(text, size);
    }
    [[gnu::always_inline]] void Null() {
        value_start();
        raw("null", 4);
    }
    void Bool(bool value) {
        value_start();
        if (value) {
            raw("true", 4);
        } else {
            raw("false", 5);
        }
    }

private:
    static constexpr std::size_t grow_step = 256 * 1024;
    [[gnu::always_inline]] void need(std::size_t count) {
        if (static_cast<std::size_t>(end_ - at_) < count) [[unlikely]] grow(count);
    }
    [[gnu::noinline]] void grow(std::size_t count) {
        const std::size_t used = offset();
        out_.resize(used + std::max(count, grow_step));  // past the capacity, the string doubles it
        at_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }
    [[gnu::always_inline]] void put(char c) {
        need(1);
        *at_++ = c;
    }
    [[gnu::always_inline]] void raw(const char* text, std::size_t size) {
        need(size);
        std::memcpy(at_, text, size);
        at_ += size;
    }
    // Before a value: a comma unless it is the first in its container or follows its key.
    [[gnu::always_inline]] void value_start() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (depth_ > 0) {
            if (has_value_[depth_]) put(',');
            has_value_[depth_] = true;
        }
    }
    void open(char c) {
        value_start();
        put(c);
        ++depth_;
        has_value_[depth_] = false;
    }
    void close(char c) {
        put(c);
        --depth_;
    }
    [[gnu::always_inline]] void quoted(const char* text, std::size_t size) {
        need(size * 6 + 2);
        at_ = write_quoted(at_, text, size);
    }

    std::string& out_;
    char* at_;
    char* end_;
    bool has_value_[64] = {};  // the model nests six deep at most
    int depth_ = 0;
    bool after_key_ = false;
};

class ModelWriter {
public:
    explicit ModelWriter(std::string& out, std::size_t expected = 256) : w_(out, expected) {}
    void finish() { w_.finish(); }

    // Where a trade document's lines array begins and ends in the output ("[…]").
    std::size_t lines_begin() const { return lines_begin_; }
    std::size_t lines_end() const { return lines_end_; }

    // The bare array of lines written one by one (WrittenLines).
    void StartArray() { w_.StartArray(); }
    void EndArray() { w_.EndArray(); }
    void line(const InvoiceLine& l) { value(l); }

    void document(const InvoiceDocument& d) {
        trade_document(d, DocumentType::Invoice, "invoice_type_code", d.invoice_type_code);
    }
    void document(const CreditNoteDocument& d) {
        trade_document(d, DocumentType::CreditNote, "credit_note_type_code", d.credit_note_type_code);
    }

    // Invoices and credit notes: the same keys but the type code's.
    void trade_document(const TradeDocument& d, DocumentType type, std::string_view type_code_key,
                        const std::string& type_code) {
        open_document(type, d);
        field(type_code_key, type_code);
        field("profile_id", d.profile_id);
        field("document_currency_code", d.document_currency_code);
        field("notes", d.notes);
        field("line_count", d.line_count);
        field("copy_indicator", d.copy_indicator);
        field("ubl_version_id", d.ubl_version_id);
        field("customization_id", d.customization_id);
        field("order_reference", d.order_reference);
        field("despatch_reference", d.despatch_reference);
        field("supplier", d.supplier);
        field("customer", d.customer);
        key("lines");
        lines_begin_ = w_.offset();
        value(d.lines);
        lines_end_ = w_.offset();
        field("tax_total", d.tax_total);
        field("withholding_tax_total", d.withholding_tax_total);
        field("monetary_total", d.monetary_total);
        close_document(d);
    }

    void document(const DespatchAdviceDocument& d) { advice(DocumentType::DespatchAdvice, d, [] {}); }

    void document(const ReceiptAdviceDocument& d) {
        advice(DocumentType::ReceiptAdvice, d, [&] {
            field("order_reference", d.order_reference);
            field("despatch_reference", d.despatch_reference);
        });
    }

    // A despatch advice and its answer: the codes and notes, what the kind adds (`own`), then the
    // parties and the lines.
    template <class Line, class Own>
    void advice(DocumentType type, const AdviceDocument<Line>& d, Own own) {
        open_document(type, d);
        field("type_code", d.type_code);
        field("profile_id", d.profile_id);
        field("notes", d.notes);
        own();
        field("despatch_supplier", d.despatch_supplier);
        field("delivery_customer", d.delivery_customer);
        field("lines", d.lines);
        close_document(d);
    }

    void document(const ApplicationResponseDocument& d) {
        open_document(DocumentType::ApplicationResponse, d);
        field("profile_id", d.profile_id);
        field("notes", d.notes);
        field("sender", d.sender);
        field("receiver", d.receiver);
        field("document_responses", d.document_responses);
        close_document(d);
    }

    void validation(const ValidationResult& r) {
        w_.StartObject();
        key("is_valid");
        w_.Bool(r.is_valid);
        key("document_type");
        if (r.document_type) {
            text(document_type_name(*r.document_type));
        } else {
            w_.Null();
        }
        field("error", r.error);
        if (r.envelope) {
            key("envelope");
            w_.Bool(true);
        }
        w_.EndObject();
    }

private:
    [[gnu::always_inline]] void key(std::string_view k) { w_.Key(k.data(), k.size()); }
    [[gnu::always_inline]] void text(std::string_view v) { w_.String(v.data(), v.size()); }

    // A keyed value: text as a string, a record as an object (value() below), a vector as an
    // array, an absent optional as null.
    [[gnu::always_inline]] void field(std::string_view k, std::string_view v) {
        key(k);
        text(v);
    }
    [[gnu::always_inline]] void field(std::string_view k, const std::string& v) { field(k, std::string_view(v)); }
    void field(std::string_view k, bool v) {
        key(k);
        w_.Bool(v);
    }
    template <class Record>
    void field(std::string_view k, const Record& v) {
        key(k);
        value(v);
    }

    template <class T>
    void value(const std::optional<T>& v) {
        if (v) {
            value(*v);
        } else {
            w_.Null();
        }
    }
    void value(const std::string& v) { text(v); }
    template <class T>
    void value(const std::vector<T>& items) {
        w_.StartArray();
        for (const auto& item : items) value(item);
        w_.EndArray();
    }
    // A record: its keys in field order, between braces.
    template <class Record>
    void value(const Record& r) {
        w_.StartObject();
        fields(r);
        w_.EndObject();
    }

    // Every kind opens with its type and the header's identity, and ends with the signature.
    void open_document(DocumentType type, const DocumentHeader& d) {
        w_.StartObject();
        field("document_type", document_type_name(type));
        field("id", d.id);
        field("uuid", d.uuid);
        field("issue_date", d.issue_date);
        field("issue_time", d.issue_time);
    }
    void close_document(const DocumentHeader& d) {
        field("signature", d.signature);
        w_.EndObject();
    }

    void fields(const MoneyAmount& a) {
        field("value", a.value);
        field("currency", a.currency);
    }
    void fields(const ItemQuantity& q) {
        field("value", q.value);
        field("unit_code", q.unit_code);
    }
    void fields(const DocumentReference& r) {
        field("id", r.id);
        field("uuid", r.uuid);
        field("issue_date", r.issue_date);
        field("document_type_code", r.document_type_code);
        field("document_type", r.document_type);
    }
    void fields(const PartyIdentification& id) {
        field("scheme_id", id.scheme_id);
        field("value", id.value);
    }
    void fields(const Address& a) {
        field("street_name", a.street_name);
        field("building_name", a.building_name);
        field("building_number", a.building_number);
        field("city_subdivision", a.city_subdivision);
        field("city_name", a.city_name);
        field("postal_zone", a.postal_zone);
        field("country", a.country);
    }
    void fields(const Contact& c) {
        field("telephone", c.telephone);
        field("telefax", c.telefax);
        field("email", c.email);
    }
    void fields(const Party& p) {
        field("name", p.name);
        field("identifications", p.identifications);
        field("address", p.address);
        field("tax_office", p.tax_office);
        field("contact", p.contact);
        field("website", p.website);
    }
    void fields(const MonetaryTotal& m) {
        field("line_extension_amount", m.line_extension_amount);
        field("tax_exclusive_amount", m.tax_exclusive_amount);
        field("tax_inclusive_amount", m.tax_inclusive_amount);
        field("allowance_total_amount", m.allowance_total_amount);
        field("payable_amount", m.payable_amount);
    }
    void fields(const TaxSubtotal& s) {
        field("tax_amount", s.tax_amount);
        field("taxable_amount", s.taxable_amount);
        field("percent", s.percent);
        field("tax_name", s.tax_name);
        field("tax_code", s.tax_code);
    }
    void fields(const TaxTotal& t) {
        field("tax_amount", t.tax_amount);
        field("tax_subtotals", t.tax_subtotals);
    }
    void fields(const AllowanceCharge& a) {
        field("charge_indicator", a.charge_indicator);
        field("reason", a.reason);
        field("multiplier_factor", a.multiplier_factor);
        field("amount", a.amount);
        field("base_amount", a.base_amount);
    }
    void fields(const InvoiceLine& l) {
        field("id", l.id);
        field("quantity", l.quantity);
        field("unit_code", l.unit_code);
        field("line_amount", l.line_amount);
        field("item_name", l.item_name);
        field("sellers_item_id", l.sellers_item_id);
        field("buyers_item_id", l.buyers_item_id);
        field("item_description", l.item_description);
        field("price", l.price);
        field("allowance_charges", l.allowance_charges);
        field("tax_total", l.tax_total);
        field("withholding_tax_total", l.withholding_tax_total);
    }
    void fields(const DespatchLine& l) {
        field("id", l.id);
        field("quantity", l.quantity);
        field("unit_code", l.unit_code);
        field("item_name", l.item_name);
    }
    void fields(const ReceiptLine& l) {
        field("id", l.id);
        field("received_quantity", l.received_quantity);
        field("short_quantity", l.short_quantity);
        field("rejected_quantity", l.rejected_quantity);
        field("oversupply_quantity", l.oversupply_quantity);
        field("reject_reason", l.reject_reason);
        field("item_name", l.item_name);
        field("sellers_item_id", l.sellers_item_id);
    }
    void fields(const DocumentResponse& r) {
        field("response_code", r.response_code);
        field("description", r.description);
        field("document_reference", r.document_reference);
    }
    void fields(const SignatureInfo& s) {
        field("signer_name", s.signer_name);
        field("signing_time", s.signing_time);
        field("certificate_issuer", s.certificate_issuer);
        field("serial_number", s.serial_number);
        field("signer_role", s.signer_role);
        field("algorithm", s.algorithm);
    }

    ModelJson w_;
    std::size_t lines_begin_ = 0, lines_end_ = 0;
};

}  // namespace

std::string_view document_type_name(DocumentType type) {
    switch (type) {
        case DocumentType::Invoice: return "Invoice";
        case DocumentType::DespatchAdvice: return "DespatchAdvice";
        case DocumentType::CreditNote: return "CreditNote";
        case DocumentType::ReceiptAdvice: return "ReceiptAdvice";
        case DocumentType::ApplicationResponse: return "ApplicationResponse";
    }
    return "";
}

DocumentType document_type_of(const EBelgeDocument& document) {
    // The variant's alternatives are in DocumentType's order.
    return static_cast<DocumentType>(document.index());
}

namespace {

// What to reserve for a document's reply: a header's worth, and about what each line writes.
std::size_t expected_size(const TradeDocument& d) { return 4096 + d.lines.size() * 700; }
std::size_t expected_size(const ReceiptAdviceDocument& d) { return 4096 + d.lines.size() * 512; }
std::size_t expected_size(const DocumentHeader&) { return 4096; }

// Writes the document into `out`; where its lines array lies there (both 0 for a kind without
// trade lines).
struct LinesSpan {
    std::size_t begin = 0, end = 0;
};
LinesSpan write_document(const EBelgeDocument& document, std::string& out) {
    LinesSpan lines;
    std::visit(
        [&](const auto& d) {
            ModelWriter writer(out, expected_size(d));
            writer.document(d);
            writer.finish();
            lines = {writer.lines_begin(), writer.lines_end()};
        },
        document);
    return lines;
}

}  // namespace

std::string to_json(const EBelgeDocument& document) {
    std::string out;
    write_document(document, out);
    return out;
}

// The lines go after room for the rest of the reply's head (the header and the parties): the
// reply is then made in the same buffer, moved once, not copied into a new one.
constexpr std::size_t head_room = 64 * 1024;

struct WrittenLines::Writer {
    std::string text;
    ModelWriter writer;
    explicit Writer(std::size_t expected) : text(head_room, ' '), writer(text, expected) { writer.StartArray(); }
};

WrittenLines::WrittenLines(std::size_t expected_bytes) : expected_bytes_(expected_bytes) {}
WrittenLines::~WrittenLines() = default;

void WrittenLines::add(const InvoiceLine& line) {
    if (!writer_) writer_ = std::make_unique<Writer>(expected_bytes_);  // room only once there is a line
    writer_->writer.line(line);
}

std::string WrittenLines::reply(const EBelgeDocument& document) && {
    std::string whole;
    const auto [begin, end] = write_document(document, whole);
    // No line written, or not a trade document: the document's own lines are the reply's.
    if (!writer_ || end == 0) return whole;
    writer_->writer.EndArray();
    writer_->writer.finish();
    std::string& text = writer_->text;
    const std::string_view head = std::string_view(whole).substr(0, begin);
    const std::string_view tail = std::string_view(whole).substr(end);
    if (head.size() > head_room) {
        std::string out;
        out.reserve(head.size() + text.size() - head_room + tail.size());
        out.append(head).append(std::string_view(text).substr(head_room)).append(tail);
        return out;
    }
    const std::size_t from = head_room - head.size();
    std::memcpy(text.data() + from, head.data(), head.size());
    text.append(tail);
    text.erase(0, from);
    return std::move(text);
}

std::string to_json(const ValidationResult& result) {
    std::string out;
    ModelWriter writer(out);
    writer.validation(result);
    writer.finish();
    return out;
}

void append_json_string(std::string& out, std::string_view text) {
    // Sized exactly first: a stylesheet's page can be tens of megabytes.
    std::size_t size = text.size() + 2;
    for (const char c : text) {
        const char escape = kEscapes[static_cast<unsigned char>(c)];
        if (escape != 0) size += escape == 'u' ? 5 : 1;
    }
    const std::size_t start = out.size();
    out.resize(start + size);
    write_quoted(out.data() + start, text.data(), text.size());
}

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

std::string json_text(const rapidjson::Value& value) {
    std::string out;
    JsonStringSink sink{out};
    rapidjson::Writer<JsonStringSink> writer(sink);
    value.Accept(writer);
    return out;
}

std::string json_string_array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const auto& item : items) {
        if (out.size() > 1) out.push_back(',');
        append_json_string(out, item);
    }
    out.push_back(']');
    return out;
}

}  // namespace ebelge
