/*
 * Turns XML documents into rows and writes rows out as JSON, CSV or a workbook. build_rows spreads
 * the paths over threads; build_row reads, parses and checks one file, and a failure to read or
 * parse becomes a row carrying the error. Once the threads are joined, mark_duplicates compares
 * the finished rows with each other, which no single build_row could do. JSON spells out its keys
 * here, while CSV takes its cells from the lists of document_columns and line_columns. write_file
 * sends either format through an AtomicFile and commits it last.
 */
#include "commands/document_list.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <map>

#include <openssl/evp.h>
#include <rapidjson/writer.h>

#include "io/atomic_file.hpp"
#include "io/file_reader.hpp"
#include "model/json_writer.hpp"
#include "parser/access.hpp"
#include "parser/ebelge_reader.hpp"
#include "parser/xml_dom.hpp"
#include "checks/document_checker.hpp"
#include "checks/report_json.hpp"
#include "signature/verifier.hpp"

namespace ebelge::doclist {
namespace {

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_tax_number_scheme(std::string_view scheme) {
    // Only the scheme's letters are raised, so the words must be given in capitals. The size test
    // comes first because std::equal reads as many characters from the word as the scheme has.
    const auto upper_equals = [&](std::string_view word) {
        return scheme.size() == word.size() &&
               std::equal(scheme.begin(), scheme.end(), word.begin(), [](char a, char b) {
                   return (a >= 'a' && a <= 'z' ? a - 32 : a) == b;
               });
    };
    return upper_equals("VKN") || upper_equals("TCKN");
}

// The first identification in document order whose scheme is VKN or TCKN wins; other schemes are
// passed over, and with no match the id is empty text.
std::string tax_number(const Party& party) {
    for (const auto& id : party.identifications)
        if (is_tax_number_scheme(id.scheme_id)) return id.value;
    return {};
}

// Trims and folds a-z only, as mark_duplicates does for its ETTN keys. The two must agree, or one
// pair of rows could get both the same_ettn and the same_number mark.
bool iequals_ascii(std::string_view a, std::string_view b) {
    a = xml::trim_white_space(a);
    b = xml::trim_white_space(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
           });
}

OptionalText non_empty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

// parsed stays false, its default, and that is what the status texts, the JSON error key and
// mark_duplicates go by.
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
    // The currency is that of the payable amount: an amount in USD in a document declared as TRY
    // gives USD, and TRY is used only when the amount names none.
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

// Accounting, direction, lines and signature are left for build_row. In a row made by this
// function alone they are empty, so mark_duplicates would find no ETTN in it.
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

namespace {

// Gives 64 lower-case hex characters, or empty text when OpenSSL reports a failure. size holds the
// bytes really filled, 32 for SHA-256, which can be fewer than the buffer has.
std::string sha256_hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

}  // namespace

// A step that fails returns error_row with its own error text, so a bad file still takes its place
// in the list. Check findings and the signature verdict are recorded and do not make the row an
// error.
Row build_row(const std::string& path, const Options& options) {
    Result<std::string> text = read_xml_file(path);
    if (!text) return error_row(path, text.error().text());
    // One tree gives the model and what the accountant's columns read beside it.
    xml::Document tree;
    if (const Result<Done> loaded = tree.load(text.value()); !loaded) return error_row(path, loaded.error().text());
    const Result<EBelgeDocument> document = read_ebelge(tree);
    if (!document) return error_row(path, document.error().text());
    Row row = row_from_document(path, document.value());
    // This replaces the whole struct, so the digest and the check counts have to be set after it,
    // and direction_of needs the party ids it has just filled.
    row.accounting = accounting_of(document.value(), tree.root());
    row.accounting.digest = sha256_hex(text.value());
    row.direction = direction_of(options.own, row.accounting.supplier_ids, row.accounting.customer_ids);
    if (options.lines) row.lines = line_rows_of(document.value(), tree.root());
    // The checks read the same tree: their counts are the "Denetim" column.
    const checks::Counts counts = checks::count_findings(checks::check_tree(tree));
    row.accounting.checks = CheckCounts{static_cast<unsigned>(counts.errors), static_cast<unsigned>(counts.warnings),
                                        static_cast<unsigned>(counts.infos)};
    // The verdict of verify_signature on the same text; none when it cannot give one.
    if (!options.signatures) return row;
    // An error from the verifier leaves signature absent, which exports as an empty cell and not
    // as the status "unverifiable".
    if (const Result<signature::Verdict> verdict = signature::verify_document(text.value()))
        row.signature = std::string(signature::status_name(verdict.value().status));
    return row;
}

// Groups the parsed rows by ETTN and by seller id with number, then marks the members of each
// group. Old marks are cleared first, so a second call gives the same result. Three rows with one
// ETTN and digests A, A, B all get same_ettn and bytes_differ, because each finds one that differs
// from it.
void mark_duplicates(std::vector<Row>& rows) {
    std::map<std::string, std::vector<std::size_t>> by_ettn;
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> by_number;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].duplicate = {};
        if (!rows[i].parsed) continue;
        // "ab-1 " and "AB-1" fall into one group. Rows without an ETTN are left out of this
        // grouping, as they would otherwise count as copies of each other.
        std::string ettn(xml::trim_white_space(rows[i].accounting.uuid));
        for (char& c : ettn)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!ettn.empty()) by_ettn[ettn].push_back(i);
        // The seller is part of the key because two suppliers may use the same number. A row
        // without a seller id is still grouped, under an empty id.
        if (!rows[i].number.empty()) by_number[{rows[i].seller_id, rows[i].number}].push_back(i);
    }
    for (const auto& [ettn, group] : by_ettn) {
        if (group.size() < 2) continue;
        for (const std::size_t i : group) {
            rows[i].duplicate.same_ettn = true;
            for (const std::size_t j : group)
                if (rows[j].accounting.digest != rows[i].accounting.digest) rows[i].duplicate.bytes_differ = true;
        }
    }
    for (const auto& [key, group] : by_number) {
        // No size test is needed, since a lone row only meets itself and is equal. Two rows with
        // one ETTN stay unmarked here, but a third with another ETTN marks all three.
        for (const std::size_t i : group)
            for (const std::size_t j : group)
                if (!iequals_ascii(rows[i].accounting.uuid, rows[j].accounting.uuid)) rows[i].duplicate.same_number = true;
    }
}

std::vector<Row> build_rows(const std::vector<std::string>& paths, std::size_t threads, const Progress& progress,
                            const Options& options) {
    // Sized up front so that each thread writes its own elements without a lock and the order
    // follows paths. The vector must not grow while threads run.
    std::vector<Row> rows(paths.size());
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // 8 threads for 3 paths become 3; an empty list gives 0, which takes the single-thread branch
    // below.
    threads = std::min(threads, paths.size());
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished_one;
    std::size_t done = 0;
    const auto work = [&] {
        // next++ hands out each index once, whichever thread asks, so a slow file does not hold up
        // the others. A thread ends when it draws an index past the last path.
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            rows[i] = build_row(paths[i], options);
            {
                // done changes under the mutex the waiting thread tests it with; otherwise a
                // wake-up could fall between its test and its sleep and be lost.
                std::lock_guard lock(mutex);
                ++done;
            }
            finished_one.notify_one();
        }
    };
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread counts as one: with 4 threads, three workers build
    // while the caller waits and reports.
    for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
    if (threads <= 1) {
        work();
        if (progress) progress(done, paths.size());
    } else {
        // The calling thread reports progress while the workers build.
        std::unique_lock lock(mutex);
        std::size_t reported = 0;
        while (done < paths.size()) {
            // The predicate filters spurious wake-ups. Several rows may finish before this thread
            // wakes, so reported can move from 2 to 5 in one step.
            finished_one.wait(lock, [&] { return done != reported; });
            reported = done;
            if (progress) {
                // The callback runs unlocked, otherwise a slow one would hold the workers at the
                // counter.
                lock.unlock();
                progress(reported, paths.size());
                lock.lock();
            }
        }
    }
    // Destroying a thread that was not joined ends the program. A worker that has counted the last
    // row may also still be using finished_one, which lives in this call.
    for (auto& worker : workers) worker.join();
    mark_duplicates(rows);
    return rows;
}

// ---- JSON

namespace {

template <class Writer>
void write_texts(Writer& w, std::string_view key, const std::vector<std::string>& texts) {
    w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
    w.StartArray();
    for (const auto& t : texts) w.String(t.data(), static_cast<rapidjson::SizeType>(t.size()));
    w.EndArray();
}

// The accountant's figures, after the row's first keys (docs/document-list.md).
template <class Writer>
void write_accounting(Writer& w, const Row& row) {
    JsonFields<Writer> f{w};
    const Accounting& a = row.accounting;
    const auto optional = [&](std::string_view key, const std::string& value) {
        f.optional_text(key, value.empty() ? OptionalText() : OptionalText(value));
    };
    optional("uuid", a.uuid);
    optional("type_label", a.type_label);
    optional("profile_label", a.profile_label);
    optional("direction", row.direction);
    optional("due_date", a.due_date);
    optional("seller_tax_office", a.seller_tax_office);
    optional("buyer_tax_office", a.buyer_tax_office);
    write_texts(w, "supplier_ids", a.supplier_ids);
    write_texts(w, "customer_ids", a.customer_ids);
    optional("exchange_rate", a.exchange_rate);
    f.optional_text("line_total", a.line_total);
    f.optional_text("allowance_total", a.allowance_total);
    f.optional_text("charge_total", a.charge_total);
    f.key("vat");
    w.StartArray();
    for (const RateFigure& v : a.vat) {
        w.StartObject();
        f.text("rate", v.rate);
        f.text("base", v.base);
        f.text("tax", v.tax);
        w.EndObject();
    }
    w.EndArray();
    write_texts(w, "exemption_codes", a.exemption_codes);
    f.key("withholding");
    w.StartArray();
    for (const WithholdingFigure& h : a.withholding) {
        w.StartObject();
        f.text("code", h.code);
        f.text("percent", h.percent);
        f.text("amount", h.amount);
        w.EndObject();
    }
    w.EndArray();
    f.key("other_taxes");
    w.StartArray();
    for (const TaxFigure& t : a.other_taxes) {
        w.StartObject();
        f.text("code", t.code);
        f.text("name", tax_name(t.code));
        f.text("amount", t.amount);
        w.EndObject();
    }
    w.EndArray();
    f.optional_text("tax_inclusive", a.tax_inclusive);
    optional("reference", a.reference);
    optional("iban", a.iban);
    if (a.checks) {
        f.key("checks");
        w.StartObject();
        f.integer("errors", static_cast<int>(a.checks->errors));
        f.integer("warnings", static_cast<int>(a.checks->warnings));
        f.integer("notes", static_cast<int>(a.checks->notes));
        w.EndObject();
    } else {
        // A row without counts, such as one that failed to parse, keeps the key with null; three
        // zeros would read as a checked document without findings.
        f.null("checks");
    }
    optional("digest", a.digest);
    f.key("duplicate");
    w.StartObject();
    f.flag("same_ettn", row.duplicate.same_ettn);
    f.flag("bytes_differ", row.duplicate.bytes_differ);
    f.flag("same_number", row.duplicate.same_number);
    w.EndObject();
}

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
    write_accounting(w, row);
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

std::string lines_json(const std::vector<Row>& rows) {
    const std::vector<LineItem> items = line_items(rows);
    // The columns depend on the full set of lines: a key no line fills is missing from the
    // objects, while one filled in some line appears in the others with empty text.
    const std::vector<Column<LineItem>> columns = line_columns(items);
    std::string out;
    for (const LineItem& item : items) {
        JsonStringSink sink{out};
        rapidjson::Writer<JsonStringSink> w(sink);
        JsonFields<rapidjson::Writer<JsonStringSink>> f{w};
        w.StartObject();
        for (const auto& column : columns) f.text(column.header, column.text(item));
        w.EndObject();
        out.push_back('\n');
    }
    return out;
}

// ---- cells

// The other CreditNote-rooted kinds, by the words GİB names their type codes with (GIDERPUSULASI,
// DOVIZ…, KIYMETLIMADEN…, DEKONT…, SIGORTA…); "Alacak Belgesi" for any other code.
static std::string_view credit_note_kind_label(std::string_view code) {
    auto has = [code](std::string_view word) { return code.find(word) != std::string_view::npos; };
    // The first match wins. GIDER alone is not enough, so a code with SIGORTA and GIDER but no
    // PUSULA gets past this test and can reach the SIGORTA one.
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

// An unknown status is returned as a view into the argument itself, so the argument has to outlive
// the result; the column code copies it into a string at once.
std::string_view signature_label(const OptionalText& status) {
    if (!status) return "";
    if (*status == "valid") return "Geçerli";
    if (*status == "invalid") return "Geçersiz";
    if (*status == "unsigned") return "İmzasız";
    if (*status == "unverifiable") return "Doğrulanamadı";
    return *status;
}

std::string_view status_label(const Row& row) { return row.parsed ? "Okundu" : "Hata"; }

// True for "0", "-12.50" and "007"; false for "", "-", "+5", ".5", "12.", "1,5" and "1e3".
bool is_plain_decimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    const std::size_t digits_from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits_from) return false;
    if (i == text.size()) return true;
    if (text[i] != '.') return false;
    // Steps over the dot and remembers where the fraction starts: for "12." i ends at that same
    // place, so the text is refused.
    const std::size_t fraction_from = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i == text.size() && i > fraction_from;
}

// ---- CSV

namespace {

void append_field(std::string& out, std::string_view value, bool is_number) {
    // A spreadsheet reads a leading = + - @ (and tab, CR) as a formula: keep such texts text.
    const bool formula_like = !value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos;
    // A leading "-" may also be a negative amount: "-5.00" stays as it is in a number cell but
    // gets the apostrophe in a text cell. "+5" gets it in both, as is_plain_decimal takes no plus.
    const bool guard = formula_like && !(is_number && is_plain_decimal(value));
    const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quote) out.push_back('"');
    if (guard) out.push_back('\'');
    for (const char c : value) {
        // Quotes in the value are doubled. Such a value also sets quote, so this happens only
        // inside a quoted field: a"b becomes "a""b".
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    if (quote) out.push_back('"');
}

template <class Item>
std::string sheet_csv(const std::vector<Column<Item>>& columns, const std::vector<Item>& items) {
    std::string out = "\xEF\xBB\xBF";
    out.reserve(items.size() * 300 + 256);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c != 0) out.push_back(',');
        // Headers can hold text taken from the documents, such as a tax code or a rate, so they
        // are guarded as text too.
        append_field(out, columns[c].header, false);
    }
    out += "\r\n";
    for (const Item& item : items) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c != 0) out.push_back(',');
            append_field(out, columns[c].text(item), columns[c].kind != CellKind::Text);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace

std::string to_csv(const std::vector<Row>& rows, Sheet sheet) {
    if (sheet == Sheet::Lines) {
        const std::vector<LineItem> items = line_items(rows);
        return sheet_csv(line_columns(items), items);
    }
    return sheet_csv(document_columns(rows), rows);
}

std::optional<Format> format_named(std::string_view name) {
    if (name == "csv") return Format::Csv;
    if (name == "xlsx") return Format::Xlsx;
    return std::nullopt;
}

Result<std::string> write_file(const std::vector<Row>& rows, Format format, const std::string& path, Sheet sheet) {
    Result<AtomicFile> created = AtomicFile::create(path);
    if (!created) return std::move(created).take_error();
    AtomicFile& file = created.value();
    if (format == Format::Csv) {
        if (auto written = file.write(to_csv(rows, sheet)); !written) return std::move(written).take_error();
    } else {
        // The workbook writer opens its file by path, so it is given the temporary path and not
        // the AtomicFile; sheet has no effect in this branch.
        const std::string why = write_xlsx(rows, file.temp_path());
        if (!why.empty()) {
            file.discard();
            return HostError{ErrorCode::IoError, "Cannot write " + path + ": " + why};
        }
    }
    // The content must be complete before this call, as it is what puts the file at its target.
    if (auto committed = file.commit(); !committed) return std::move(committed).take_error();
    return file.target();
}

}  // namespace ebelge::doclist
