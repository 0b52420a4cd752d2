#include "commands/document_list.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <rapidjson/writer.h>

#include "io/atomic_file.hpp"
#include "io/file_reader.hpp"
#include "model/json_writer.hpp"
#include "parser/ebelge_reader.hpp"
#include "signature/verifier.hpp"

namespace ebelge::doclist {
namespace {

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_tax_number_scheme(std::string_view scheme) {
    const auto upper_equals = [&](std::string_view word) {
        return scheme.size() == word.size() &&
               std::equal(scheme.begin(), scheme.end(), word.begin(), [](char a, char b) {
                   return (a >= 'a' && a <= 'z' ? a - 32 : a) == b;
               });
    };
    return upper_equals("VKN") || upper_equals("TCKN");
}

std::string tax_number(const Party& party) {
    for (const auto& id : party.identifications)
        if (is_tax_number_scheme(id.scheme_id)) return id.value;
    return {};
}

OptionalText non_empty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

Row error_row(const std::string& path, std::string error) {
    Row row;
    row.file_path = path;
    row.file_name = base_name(path);
    row.error = std::move(error);
    return row;
}

namespace {

// Invoices (e-SMM among them) and credit notes (e-MM): the documents with an amount.
template <class Trade>
void fill_trade_row(Row& row, const Trade& d, const std::string& type_code) {
    row.number = d.id;
    row.type_code = non_empty(type_code);
    row.profile_id = non_empty(d.profile_id);
    row.issue_date = d.issue_date;
    row.seller_name = d.supplier.name;
    row.seller_id = tax_number(d.supplier);
    row.buyer_name = d.customer.name;
    row.buyer_id = tax_number(d.customer);
    if (d.tax_total) row.tax_total = non_empty(d.tax_total->tax_amount.value);
    const MoneyAmount& payable = d.monetary_total.payable_amount;
    row.payable_amount = non_empty(payable.value);
    row.currency = payable.currency.empty() ? d.document_currency_code : payable.currency;
}

// Despatch and receipt advices: goods moving, no amount.
template <class Advice>
void fill_advice_row(Row& row, const Advice& d) {
    row.number = d.id;
    row.type_code = d.type_code;
    row.profile_id = d.profile_id;
    row.issue_date = d.issue_date;
    row.seller_name = d.despatch_supplier.name;
    row.seller_id = tax_number(d.despatch_supplier);
    row.buyer_name = d.delivery_customer.name;
    row.buyer_id = tax_number(d.delivery_customer);
}

}  // namespace

Row row_from_document(const std::string& path, const EBelgeDocument& document) {
    Row row;
    row.file_path = path;
    row.file_name = base_name(path);
    row.parsed = true;
    row.document_type = document_type_of(document);
    if (const auto* d = std::get_if<InvoiceDocument>(&document)) {
        fill_trade_row(row, *d, d->invoice_type_code);
    } else if (const auto* d = std::get_if<CreditNoteDocument>(&document)) {
        fill_trade_row(row, *d, d->credit_note_type_code);
    } else if (const auto* d = std::get_if<DespatchAdviceDocument>(&document)) {
        fill_advice_row(row, *d);
    } else if (const auto* d = std::get_if<ReceiptAdviceDocument>(&document)) {
        fill_advice_row(row, *d);
    } else if (const auto* d = std::get_if<ApplicationResponseDocument>(&document)) {
        // The verdict (KABUL / RED) stands where a type code would; the sender answers the receiver.
        row.number = d->id;
        if (!d->document_responses.empty()) row.type_code = non_empty(d->document_responses.front().response_code);
        row.profile_id = d->profile_id;
        row.issue_date = d->issue_date;
        row.seller_name = d->sender.name;
        row.seller_id = tax_number(d->sender);
        row.buyer_name = d->receiver.name;
        row.buyer_id = tax_number(d->receiver);
    }
    return row;
}

Row build_row(const std::string& path) {
    Result<std::string> text = read_xml_file(path);
    if (!text) return error_row(path, text.error().text());
    // A row needs none of the lines: they are not kept.
    const Result<EBelgeDocument> document = read_ebelge(text.value(), [](const InvoiceLine&) {});
    if (!document) return error_row(path, document.error().text());
    Row row = row_from_document(path, document.value());
    // The verdict of verify_signature on the same text; none when it cannot give one.
    if (const Result<signature::Verdict> verdict = signature::verify_document(text.value()))
        row.signature = std::string(signature::status_name(verdict.value().status));
    return row;
}

std::vector<Row> build_rows(const std::vector<std::string>& paths, std::size_t threads, const Progress& progress) {
    std::vector<Row> rows(paths.size());
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, paths.size());
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished_one;
    std::size_t done = 0;
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            rows[i] = build_row(paths[i]);
            {
                std::lock_guard lock(mutex);
                ++done;
            }
            finished_one.notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
    if (threads <= 1) {
        work();
        if (progress) progress(done, paths.size());
    } else {
        // The calling thread reports progress while the workers build.
        std::unique_lock lock(mutex);
        std::size_t reported = 0;
        while (done < paths.size()) {
            finished_one.wait(lock, [&] { return done != reported; });
            reported = done;
            if (progress) {
                lock.unlock();
                progress(reported, paths.size());
                lock.lock();
            }
        }
    }
    for (auto& worker : workers) worker.join();
    return rows;
}

// ---- JSON

namespace {

template <class Writer>
void write_row(Writer& w, const Row& row) {
    JsonFields<Writer> f{w};
    w.StartObject();
    f.text("number", row.number);
    if (row.document_type) {
        f.text("document_type", document_type_name(*row.document_type));
    } else {
        f.null("document_type");
    }
    f.optional_text("type_code", row.type_code);
    f.optional_text("profile_id", row.profile_id);
    f.text("issue_date", row.issue_date);
    f.text("seller_name", row.seller_name);
    f.text("seller_id", row.seller_id);
    f.text("buyer_name", row.buyer_name);
    f.text("buyer_id", row.buyer_id);
    f.optional_text("tax_total", row.tax_total);
    f.optional_text("payable_amount", row.payable_amount);
    f.optional_text("currency", row.currency);
    f.optional_text("signature", row.signature);
    f.text("file_name", row.file_name);
    f.text("status", row.parsed ? "parsed" : "error");
    f.optional_text("error", row.parsed ? OptionalText() : OptionalText(row.error));
    f.text("file_path", row.file_path);
    w.EndObject();
}

}  // namespace

std::string to_json(const Row& row) {
    std::string out;
    JsonStringSink sink{out};
    rapidjson::Writer<JsonStringSink> w(sink);
    write_row(w, row);
    return out;
}

std::string to_json(const std::vector<Row>& rows) {
    std::string out;
    out.reserve(rows.size() * 400);
    JsonStringSink sink{out};
    rapidjson::Writer<JsonStringSink> w(sink);
    w.StartArray();
    for (const Row& row : rows) write_row(w, row);
    w.EndArray();
    return out;
}

// ---- cells

// The other CreditNote-rooted kinds, by the words GİB names their type codes with (GIDERPUSULASI,
// DOVIZ…, KIYMETLIMADEN…, DEKONT…, SIGORTA…); "Alacak Belgesi" for any other code.
static std::string_view credit_note_kind_label(std::string_view code) {
    auto has = [code](std::string_view word) { return code.find(word) != std::string_view::npos; };
    if (has("GIDER") && has("PUSULA")) return "e-Gider Pusulası";
    if (has("DOVIZ")) return "e-Döviz Belgesi";
    if (has("KIYMETLI") || has("MADEN")) return "e-Kıymetli Maden Belgesi";
    if (has("DEKONT")) return "e-Dekont";
    if (has("SIGORTA")) return "e-Sigorta Komisyon Gider Belgesi";
    return "Alacak Belgesi";
}

std::string_view document_type_label(const Row& row) {
    if (!row.document_type) return "";
    // The receipts are named by their type code: an e-SMM has an invoice root, an e-MM a credit note's.
    const std::string_view code = row.type_code ? std::string_view(*row.type_code) : std::string_view();
    switch (*row.document_type) {
        case DocumentType::Invoice: return code == "SERBESTMESLEKMAKBUZU" ? "Serbest Meslek Makbuzu" : "Fatura";
        case DocumentType::DespatchAdvice: return "İrsaliye";
        case DocumentType::CreditNote: return code == "MUSTAHSILMAKBUZ" ? "Müstahsil Makbuzu" : credit_note_kind_label(code);
        case DocumentType::ReceiptAdvice: return "İrsaliye Yanıtı";
        case DocumentType::ApplicationResponse: return "Uygulama Yanıtı";
    }
    return document_type_name(*row.document_type);
}

std::string_view signature_label(const OptionalText& status) {
    if (!status) return "";
    if (*status == "valid") return "Geçerli";
    if (*status == "invalid") return "Geçersiz";
    if (*status == "unsigned") return "İmzasız";
    if (*status == "unverifiable") return "Doğrulanamadı";
    return *status;
}

std::string_view status_label(const Row& row) { return row.parsed ? "Okundu" : "Hata"; }

bool is_plain_decimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    const std::size_t digits_from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits_from) return false;
    if (i == text.size()) return true;
    if (text[i] != '.') return false;
    const std::size_t fraction_from = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i == text.size() && i > fraction_from;
}

std::vector<std::string> cell_texts(const Row& row) {
    const auto text = [](const OptionalText& v) { return v ? *v : std::string(); };
    return {row.number,
            std::string(document_type_label(row)),
            text(row.type_code),
            text(row.profile_id),
            row.issue_date,
            row.seller_name,
            row.seller_id,
            row.buyer_name,
            row.buyer_id,
            text(row.tax_total),
            text(row.payable_amount),
            text(row.currency),
            std::string(signature_label(row.signature)),
            row.file_name,
            std::string(status_label(row)),
            row.parsed ? std::string() : row.error};
}

// ---- CSV

namespace {

constexpr std::size_t kTaxColumn = 9;
constexpr std::size_t kPayableColumn = 10;

void append_field(std::string& out, std::string_view value, bool is_amount) {
    // A spreadsheet reads a leading = + - @ (and tab, CR) as a formula: keep such texts text.
    const bool formula_like = !value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos;
    const bool guard = formula_like && !(is_amount && is_plain_decimal(value));
    const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quote) out.push_back('"');
    if (guard) out.push_back('\'');
    for (const char c : value) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    if (quote) out.push_back('"');
}

}  // namespace

std::string to_csv(const std::vector<Row>& rows) {
    std::string out = "\xEF\xBB\xBF";
    out.reserve(rows.size() * 300 + 256);
    bool first = true;
    for (const std::string_view header : kHeaders) {
        if (!first) out.push_back(',');
        first = false;
        append_field(out, header, false);
    }
    out += "\r\n";
    for (const Row& row : rows) {
        const std::vector<std::string> cells = cell_texts(row);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c != 0) out.push_back(',');
            append_field(out, cells[c], c == kTaxColumn || c == kPayableColumn);
        }
        out += "\r\n";
    }
    return out;
}

std::optional<Format> format_named(std::string_view name) {
    if (name == "csv") return Format::Csv;
    if (name == "xlsx") return Format::Xlsx;
    return std::nullopt;
}

Result<std::string> write_file(const std::vector<Row>& rows, Format format, const std::string& path) {
    Result<AtomicFile> created = AtomicFile::create(path);
    if (!created) return std::move(created).take_error();
    AtomicFile& file = created.value();
    if (format == Format::Csv) {
        if (auto written = file.write(to_csv(rows)); !written) return std::move(written).take_error();
    } else {
        const std::string why = write_xlsx(rows, file.temp_path());
        if (!why.empty()) {
            file.discard();
            return HostError{ErrorCode::IoError, "Cannot write " + path + ": " + why};
        }
    }
    if (auto committed = file.commit(); !committed) return std::move(committed).take_error();
    return file.target();
}

}  // namespace ebelge::doclist
