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
    ModelJson(std::string& out, std::size_t expected) : out_(out) {
        out_.resize(expected < 256 ? 256 : expected);
        at_ = out_.data();
        end_ = at_ + out_.size();
    }
    // Gives the string its final length; call once, after the last value.
    void finish() { out_.resize(static_cast<std::size_t>(at_ - out_.data())); }

    void StartObject() { open('{'); }
    void EndObject() { close('}'); }
    void StartArray() { open('['); }
    void EndArray() { close(']'); }
    void Key(const char* text, std::size_t size) {
        value_start();
        quoted(text, size);
        put(':');
        after_key_ = true;
    }
    void String(const char* text, std::size_t size) {
        value_start();
        quoted(text, size);
    }
    void Null() {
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
    void need(std::size_t count) {
        if (static_cast<std::size_t>(end_ - at_) >= count) return;
        const std::size_t used = static_cast<std::size_t>(at_ - out_.data());
        out_.resize(std::max(out_.size() * 2, used + count));
        at_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }
    void put(char c) {
        need(1);
        *at_++ = c;
    }
    void raw(const char* text, std::size_t size) {
        need(size);
        std::memcpy(at_, text, size);
        at_ += size;
    }
    // Before a value: a comma unless it is the first in its container or follows its key.
    void value_start() {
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
    void quoted(const char* text, std::size_t size) {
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

    void invoice(const InvoiceDocument& d) {
        trade_document(d, DocumentType::Invoice, "invoice_type_code", d.invoice_type_code);
    }
    void credit_note(const CreditNoteDocument& d) {
        trade_document(d, DocumentType::CreditNote, "credit_note_type_code", d.credit_note_type_code);
    }

    // Invoices and credit notes: the same keys but the type code's.
    void trade_document(const TradeDocument& d, DocumentType type, std::string_view type_code_key,
                        const std::string& type_code) {
        open_document(type, d);
        field(type_code_key, type_code);
        field("profile_id", d.profile_id);
        field("document_currency_code", d.document_currency_code);
        notes(d);
        field("line_count", d.line_count);
        field("copy_indicator", d.copy_indicator);
        field("ubl_version_id", d.ubl_version_id);
        field("customization_id", d.customization_id);
        field("order_reference", d.order_reference);
        field("despatch_reference", d.despatch_reference);
        party_field("supplier", d.supplier);
        party_field("customer", d.customer);
        key("lines");
        w_.StartArray();
        for (const auto& l : d.lines) invoice_line(l);
        w_.EndArray();
        key("tax_total");
        tax_total(d.tax_total);
        key("withholding_tax_total");
        tax_total(d.withholding_tax_total);
        key("monetary_total");
        monetary_total(d.monetary_total);
        close_document(d);
    }

    void despatch_advice(const DespatchAdviceDocument& d) {
        open_document(DocumentType::DespatchAdvice, d);
        field("type_code", d.type_code);
        field("profile_id", d.profile_id);
        notes(d);
        party_field("despatch_supplier", d.despatch_supplier);
        party_field("delivery_customer", d.delivery_customer);
        key("lines");
        w_.StartArray();
        for (const auto& l : d.lines) {
            w_.StartObject();
            field("id", l.id);
            field("quantity", l.quantity);
            field("unit_code", l.unit_code);
            field("item_name", l.item_name);
            w_.EndObject();
        }
        w_.EndArray();
        close_document(d);
    }

    void receipt_advice(const ReceiptAdviceDocument& d) {
        open_document(DocumentType::ReceiptAdvice, d);
        field("type_code", d.type_code);
        field("profile_id", d.profile_id);
        notes(d);
        field("order_reference", d.order_reference);
        key("despatch_reference");
        reference(d.despatch_reference);
        party_field("despatch_supplier", d.despatch_supplier);
        party_field("delivery_customer", d.delivery_customer);
        key("lines");
        w_.StartArray();
        for (const auto& l : d.lines) {
            w_.StartObject();
            field("id", l.id);
            quantity_field("received_quantity", l.received_quantity);
            quantity_field("short_quantity", l.short_quantity);
            quantity_field("rejected_quantity", l.rejected_quantity);
            quantity_field("oversupply_quantity", l.oversupply_quantity);
            field("reject_reason", l.reject_reason);
            field("item_name", l.item_name);
            field("sellers_item_id", l.sellers_item_id);
            w_.EndObject();
        }
        w_.EndArray();
        close_document(d);
    }

    void application_response(const ApplicationResponseDocument& d) {
        open_document(DocumentType::ApplicationResponse, d);
        field("profile_id", d.profile_id);
        notes(d);
        party_field("sender", d.sender);
        party_field("receiver", d.receiver);
        key("document_responses");
        w_.StartArray();
        for (const auto& r : d.document_responses) {
            w_.StartObject();
            field("response_code", r.response_code);
            field("description", r.description);
            key("document_reference");
            reference(r.document_reference);
            w_.EndObject();
        }
        w_.EndArray();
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
        w_.EndObject();
    }

private:
    void key(std::string_view k) { w_.Key(k.data(), k.size()); }
    void text(std::string_view v) { w_.String(v.data(), v.size()); }
    void text(const std::string& v) { text(std::string_view(v)); }
    void text(const OptionalText& v) {
        if (v) {
            text(*v);
        } else {
            w_.Null();
        }
    }
    void field(std::string_view k, std::string_view v) {
        key(k);
        text(v);
    }
    void field(std::string_view k, const std::string& v) { field(k, std::string_view(v)); }
    void field(std::string_view k, const OptionalText& v) {
        key(k);
        text(v);
    }
    void texts(const std::vector<std::string>& values) {
        w_.StartArray();
        for (const auto& v : values) text(v);
        w_.EndArray();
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
    void notes(const DocumentHeader& d) {
        key("notes");
        texts(d.notes);
    }
    void close_document(const DocumentHeader& d) {
        key("signature");
        signature(d.signature);
        w_.EndObject();
    }

    void amount(const MoneyAmount& a) {
        w_.StartObject();
        field("value", a.value);
        field("currency", a.currency);
        w_.EndObject();
    }
    void amount(const std::optional<MoneyAmount>& a) {
        if (a) {
            amount(*a);
        } else {
            w_.Null();
        }
    }
    void amount_field(std::string_view k, const MoneyAmount& a) {
        key(k);
        amount(a);
    }
    void amount_field(std::string_view k, const std::optional<MoneyAmount>& a) {
        key(k);
        amount(a);
    }

    void quantity_field(std::string_view k, const std::optional<ItemQuantity>& q) {
        key(k);
        if (!q) {
            w_.Null();
            return;
        }
        w_.StartObject();
        field("value", q->value);
        field("unit_code", q->unit_code);
        w_.EndObject();
    }

    void reference(const std::optional<DocumentReference>& r) {
        if (!r) {
            w_.Null();
            return;
        }
        w_.StartObject();
        field("id", r->id);
        field("uuid", r->uuid);
        field("issue_date", r->issue_date);
        field("document_type_code", r->document_type_code);
        field("document_type", r->document_type);
        w_.EndObject();
    }

    void party_field(std::string_view k, const Party& p) {
        key(k);
        party(p);
    }
    void party(const Party& p) {
        w_.StartObject();
        field("name", p.name);
        key("identifications");
        w_.StartArray();
        for (const auto& id : p.identifications) {
            w_.StartObject();
            field("scheme_id", id.scheme_id);
            field("value", id.value);
            w_.EndObject();
        }
        w_.EndArray();
        key("address");
        if (p.address) {
            const Address& a = *p.address;
            w_.StartObject();
            field("street_name", a.street_name);
            field("building_name", a.building_name);
            field("building_number", a.building_number);
            field("city_subdivision", a.city_subdivision);
            field("city_name", a.city_name);
            field("postal_zone", a.postal_zone);
            field("country", a.country);
            w_.EndObject();
        } else {
            w_.Null();
        }
        field("tax_office", p.tax_office);
        key("contact");
        if (p.contact) {
            w_.StartObject();
            field("telephone", p.contact->telephone);
            field("telefax", p.contact->telefax);
            field("email", p.contact->email);
            w_.EndObject();
        } else {
            w_.Null();
        }
        field("website", p.website);
        w_.EndObject();
    }

    void monetary_total(const MonetaryTotal& m) {
        w_.StartObject();
        amount_field("line_extension_amount", m.line_extension_amount);
        amount_field("tax_exclusive_amount", m.tax_exclusive_amount);
        amount_field("tax_inclusive_amount", m.tax_inclusive_amount);
        amount_field("allowance_total_amount", m.allowance_total_amount);
        amount_field("payable_amount", m.payable_amount);
        w_.EndObject();
    }

    void tax_total(const std::optional<TaxTotal>& t) {
        if (!t) {
            w_.Null();
            return;
        }
        w_.StartObject();
        amount_field("tax_amount", t->tax_amount);
        key("tax_subtotals");
        w_.StartArray();
        for (const auto& s : t->tax_subtotals) {
            w_.StartObject();
            amount_field("tax_amount", s.tax_amount);
            amount_field("taxable_amount", s.taxable_amount);
            field("percent", s.percent);
            field("tax_name", s.tax_name);
            field("tax_code", s.tax_code);
            w_.EndObject();
        }
        w_.EndArray();
        w_.EndObject();
    }

    void invoice_line(const InvoiceLine& l) {
        w_.StartObject();
        field("id", l.id);
        field("quantity", l.quantity);
        field("unit_code", l.unit_code);
        amount_field("line_amount", l.line_amount);
        field("item_name", l.item_name);
        field("sellers_item_id", l.sellers_item_id);
        field("buyers_item_id", l.buyers_item_id);
        field("item_description", l.item_description);
        amount_field("price", l.price);
        key("allowance_charges");
        w_.StartArray();
        for (const auto& a : l.allowance_charges) {
            w_.StartObject();
            key("charge_indicator");
            w_.Bool(a.charge_indicator);
            field("reason", a.reason);
            field("multiplier_factor", a.multiplier_factor);
            amount_field("amount", a.amount);
            amount_field("base_amount", a.base_amount);
            w_.EndObject();
        }
        w_.EndArray();
        key("tax_total");
        tax_total(l.tax_total);
        key("withholding_tax_total");
        tax_total(l.withholding_tax_total);
        w_.EndObject();
    }

    void signature(const std::optional<SignatureInfo>& s) {
        if (!s) {
            w_.Null();
            return;
        }
        w_.StartObject();
        field("signer_name", s->signer_name);
        field("signing_time", s->signing_time);
        field("certificate_issuer", s->certificate_issuer);
        field("serial_number", s->serial_number);
        field("signer_role", s->signer_role);
        field("algorithm", s->algorithm);
        w_.EndObject();
    }

    ModelJson w_;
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

std::string to_json(const EBelgeDocument& document) {
    std::string out;
    std::visit(
        [&](const auto& d) {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, InvoiceDocument>) {
                ModelWriter writer(out, 4096 + d.lines.size() * 700);
                writer.invoice(d);
                writer.finish();
            } else if constexpr (std::is_same_v<D, CreditNoteDocument>) {
                ModelWriter writer(out, 4096 + d.lines.size() * 700);
                writer.credit_note(d);
                writer.finish();
            } else if constexpr (std::is_same_v<D, DespatchAdviceDocument>) {
                ModelWriter writer(out, 4096);
                writer.despatch_advice(d);
                writer.finish();
            } else if constexpr (std::is_same_v<D, ReceiptAdviceDocument>) {
                ModelWriter writer(out, 4096 + d.lines.size() * 512);
                writer.receipt_advice(d);
                writer.finish();
            } else {
                static_assert(std::is_same_v<D, ApplicationResponseDocument>);
                ModelWriter writer(out, 4096);
                writer.application_response(d);
                writer.finish();
            }
        },
        document);
    return out;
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
