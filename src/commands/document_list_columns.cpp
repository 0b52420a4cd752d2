// The columns of the two sheets, shared by the CSV and XLSX writers: fixed columns and one column
// per VAT rate, withholding code and other tax present in the rows; columns no row fills are left
// out.
#include <algorithm>
#include <charconv>
#include <map>

#include "commands/document_list.hpp"

namespace ebelge::doclist {
namespace {

std::string text_of(const OptionalText& value) { return value ? *value : std::string(); }

// Gives a rate its place in the sort. from_chars ignores the locale, and the number must reach the
// end of the text: "20" gives 20, while "" and "18%" give 1e300 and so land after ordinary rates.
double order_of(const std::string& rate) {
    double value = 0;
    const auto [end, error] = std::from_chars(rate.data(), rate.data() + rate.size(), value);
    return error == std::errc() && end == rate.data() + rate.size() ? value : 1e300;
}

// Drops the columns no item fills.
template <class Item>
std::vector<Column<Item>> filled(std::vector<Column<Item>> columns, const std::vector<Item>& items) {
    if (items.empty()) return columns;  // an empty sheet still says what it would hold
    std::vector<Column<Item>> kept;
    for (auto& column : columns) {
        // One non-empty cell keeps the column, and the scan stops there. The cell functions run
        // here and again in the writer, so they must give the same text each time and change
        // nothing.
        const bool any = std::any_of(items.begin(), items.end(), [&](const Item& item) { return !column.text(item).empty(); });
        if (any) kept.push_back(std::move(column));
    }
    return kept;
}

template <class Figure>
const Figure* find_figure(const std::vector<Figure>& figures, const std::string& key, std::string Figure::*field) {
    // The member pointer lets one search serve rates and codes alike. The result points into the
    // row's own vector and is valid only as long as that is; with a repeated key the first figure
    // is used.
    for (const Figure& f : figures)
        if (f.*field == key) return &f;
    return nullptr;
}

}  // namespace

// Both marks can hold at once: a row may share its ETTN with one row and its number with another
// under a different ETTN. The two texts are then joined by "; ".
std::string duplicate_text(const Duplicate& d) {
    std::string text;
    if (d.same_ettn) text = d.bytes_differ ? "Mükerrer (aynı ETTN, farklı içerik)" : "Mükerrer (aynı ETTN, aynı içerik)";
    if (d.same_number) text += std::string(text.empty() ? "" : "; ") + "Mükerrer (aynı numara, farklı ETTN)";
    return text;
}

std::string checks_text(const std::optional<CheckCounts>& checks) {
    // Without counts the cell is empty, while a checked document without findings gives "0 hata, 0
    // uyarı". Notes are added only when there are some: counts of 0, 2 and 1 give "0 hata, 2
    // uyarı, 1 not".
    if (!checks) return {};
    std::string text = std::to_string(checks->errors) + " hata, " + std::to_string(checks->warnings) + " uyarı";
    if (checks->notes != 0) text += ", " + std::to_string(checks->notes) + " not";
    return text;
}

// Builds the list in display order: fixed columns, then those for the rates, codes and taxes found
// in these rows, then the totals and file columns. Other rows can give other columns, so a writer
// must use one list for both its header and its cells.
std::vector<Column<Row>> document_columns(const std::vector<Row>& rows) {
    using R = const Row&;
    std::vector<Column<Row>> columns = {
        {"Belge No", CellKind::Text, [](R r) { return r.number; }},
        {"ETTN", CellKind::Text, [](R r) { return r.accounting.uuid; }},
        {"Belge Türü", CellKind::Text, [](R r) { return std::string(document_type_label(r)); }},
        {"Tip", CellKind::Text, [](R r) { return text_of(r.type_code); }},
        {"Tip Adı", CellKind::Text, [](R r) { return r.accounting.type_label; }},
        {"Senaryo", CellKind::Text, [](R r) { return text_of(r.profile_id); }},
        {"Senaryo Adı", CellKind::Text, [](R r) { return r.accounting.profile_label; }},
        {"Yön", CellKind::Text, [](R r) { return r.direction; }},
        {"Tarih", CellKind::Date, [](R r) { return r.issue_date; }},
        {"Vade", CellKind::Date, [](R r) { return r.accounting.due_date; }},
        {"Satıcı", CellKind::Text, [](R r) { return r.seller_name; }},
        {"Satıcı VKN/TCKN", CellKind::Text, [](R r) { return r.seller_id; }},
        {"Satıcı Vergi Dairesi", CellKind::Text, [](R r) { return r.accounting.seller_tax_office; }},
        {"Alıcı", CellKind::Text, [](R r) { return r.buyer_name; }},
        {"Alıcı VKN/TCKN", CellKind::Text, [](R r) { return r.buyer_id; }},
        {"Alıcı Vergi Dairesi", CellKind::Text, [](R r) { return r.accounting.buyer_tax_office; }},
        {"Para Birimi", CellKind::Text, [](R r) { return text_of(r.currency); }},
        {"Kur", CellKind::Number, [](R r) { return r.accounting.exchange_rate; }},
        {"Mal/Hizmet Toplamı", CellKind::Amount, [](R r) { return text_of(r.accounting.line_total); }},
        {"İskonto", CellKind::Amount, [](R r) { return text_of(r.accounting.allowance_total); }},
        {"Artırım", CellKind::Amount, [](R r) { return text_of(r.accounting.charge_total); }},
    };

    // The rates, withholding codes and other taxes present, in order.
    std::vector<std::string> rates;
    // Used as sorted sets: the int is never read, and indexing with a code is enough to add it
    // once.
    std::map<std::string, int> withholding, others;
    for (const Row& row : rows) {
        // A rate counts once by its exact text, which is also how find_figure looks it up, so a
        // column finds the figures it was made for.
        for (const auto& v : row.accounting.vat)
            if (std::find(rates.begin(), rates.end(), v.rate) == rates.end()) rates.push_back(v.rate);
        for (const auto& h : row.accounting.withholding) withholding[h.code];
        for (const auto& t : row.accounting.other_taxes) others[t.code];
    }
    // Text order would put "10" and "20" before "8". Rates that are no number share one sort
    // value, and the stable sort leaves them in the order they were found.
    std::stable_sort(rates.begin(), rates.end(), [](const auto& a, const auto& b) { return order_of(a) < order_of(b); });
    for (const std::string& rate : rates) {
        // The rate is captured by value because the columns outlive both this loop and the rates
        // vector.
        const auto figure = [rate](R r) { return find_figure(r.accounting.vat, rate, &RateFigure::rate); };
        columns.push_back({"KDV %" + rate + " Matrah", CellKind::Amount, [figure](R r) {
                               const RateFigure* f = figure(r);
                               // A row without this rate gets an empty cell, not a zero.
                               return f ? f->base : std::string();
                           }});
        columns.push_back({"KDV %" + rate, CellKind::Amount, [figure](R r) {
                               const RateFigure* f = figure(r);
                               return f ? f->tax : std::string();
                           }});
    }
    columns.push_back({"İstisna Kodu", CellKind::Text, [](R r) {
                           std::string codes;
                           for (const auto& c : r.accounting.exemption_codes) codes += (codes.empty() ? "" : ", ") + c;
                           return codes;
                       }});
    for (const auto& entry : withholding) {
        const std::string& code = entry.first;
        // code refers to a key of a local map, but the capture copies the string, which the column
        // still needs after this function has returned.
        const auto figure = [code](R r) { return find_figure(r.accounting.withholding, code, &WithholdingFigure::code); };
        columns.push_back({"Tevkifat " + code + " Oranı %", CellKind::Number, [figure](R r) {
                               const WithholdingFigure* f = figure(r);
                               return f ? f->percent : std::string();
                           }});
        columns.push_back({"Tevkifat " + code + " Tutarı", CellKind::Amount, [figure](R r) {
                               const WithholdingFigure* f = figure(r);
                               return f ? f->amount : std::string();
                           }});
    }
    for (const auto& entry : others) {
        const std::string& code = entry.first;
        const std::string_view name = tax_name(code);
        // A code that tax_name has no name for is headed "Vergi" with the code in brackets.
        // Because the code is part of the header, two taxes of the same name keep separate
        // headings.
        columns.push_back({(name.empty() ? "Vergi" : std::string(name)) + " (" + code + ")", CellKind::Amount, [code](R r) {
                               const TaxFigure* f = find_figure(r.accounting.other_taxes, code, &TaxFigure::code);
                               return f ? f->amount : std::string();
                           }});
    }
    const std::vector<Column<Row>> tail = {
        {"Vergi Toplamı", CellKind::Amount, [](R r) { return text_of(r.tax_total); }},
        {"Vergiler Dahil Tutar", CellKind::Amount, [](R r) { return text_of(r.accounting.tax_inclusive); }},
        {"Ödenecek Tutar", CellKind::Amount, [](R r) { return text_of(r.payable_amount); }},
        {"İlgili Fatura", CellKind::Text, [](R r) { return r.accounting.reference; }},
        {"IBAN", CellKind::Text, [](R r) { return r.accounting.iban; }},
        {"İmza", CellKind::Text, [](R r) { return std::string(signature_label(r.signature)); }},
        {"Denetim", CellKind::Text, [](R r) { return checks_text(r.accounting.checks); }},
        {"Mükerrer", CellKind::Text, [](R r) { return duplicate_text(r.duplicate); }},
        {"Dosya", CellKind::Text, [](R r) { return r.file_name; }},
        {"Durum", CellKind::Text, [](R r) { return std::string(status_label(r)); }},
        {"Hata", CellKind::Text, [](R r) { return r.parsed ? std::string() : r.error; }},
    };
    columns.insert(columns.end(), tail.begin(), tail.end());
    // Done last, when the fixed and variable columns are together. With no rows there are no rate
    // or code columns, and the fixed ones remain as the header.
    return filled(std::move(columns), rows);
}

std::vector<LineItem> line_items(const std::vector<Row>& rows) {
    std::vector<LineItem> items;
    // The items point into rows, so rows must stay alive and must not be resized while they are
    // used. They go by document, then by line; a row without lines, such as one that failed to
    // parse, adds nothing.
    for (const Row& row : rows)
        for (const LineRow& line : row.lines) items.push_back({&row, &line});
    return items;
}

// The document's fields are repeated on each of its lines. Unlike in document_columns the list is
// fixed, with one column for the VAT rate and not one per rate; items only decide which columns
// are dropped.
std::vector<Column<LineItem>> line_columns(const std::vector<LineItem>& items) {
    using L = const LineItem&;
    std::vector<Column<LineItem>> columns = {
        {"Belge No", CellKind::Text, [](L i) { return i.row->number; }},
        {"Tarih", CellKind::Date, [](L i) { return i.row->issue_date; }},
        {"Yön", CellKind::Text, [](L i) { return i.row->direction; }},
        {"Satıcı", CellKind::Text, [](L i) { return i.row->seller_name; }},
        {"Satıcı VKN/TCKN", CellKind::Text, [](L i) { return i.row->seller_id; }},
        {"Alıcı", CellKind::Text, [](L i) { return i.row->buyer_name; }},
        {"Alıcı VKN/TCKN", CellKind::Text, [](L i) { return i.row->buyer_id; }},
        {"Sıra No", CellKind::Text, [](L i) { return i.line->id; }},
        {"Mal/Hizmet Kodu", CellKind::Text, [](L i) { return i.line->item_code; }},
        {"Mal/Hizmet", CellKind::Text, [](L i) { return i.line->item_name; }},
        {"Miktar", CellKind::Number, [](L i) { return i.line->quantity; }},
        {"Birim", CellKind::Text, [](L i) { return i.line->unit; }},
        {"Birim Fiyat", CellKind::Number, [](L i) { return i.line->price; }},
        {"İskonto", CellKind::Amount, [](L i) { return i.line->discount; }},
        {"Tutar", CellKind::Amount, [](L i) { return i.line->amount; }},
        {"KDV Oranı %", CellKind::Number, [](L i) { return i.line->vat_rate; }},
        {"KDV", CellKind::Amount, [](L i) { return i.line->vat; }},
        {"Tevkifat Kodu", CellKind::Text, [](L i) { return i.line->withholding_code; }},
        {"Tevkifat Oranı %", CellKind::Number, [](L i) { return i.line->withholding_percent; }},
        {"Tevkifat Tutarı", CellKind::Amount, [](L i) { return i.line->withholding_amount; }},
        {"Para Birimi", CellKind::Text, [](L i) { return text_of(i.row->currency); }},
        {"Dosya", CellKind::Text, [](L i) { return i.row->file_name; }},
    };
    // For example, when no row has a direction, "Yön" is left out of a sheet that has lines.
    return filled(std::move(columns), items);
}

}  // namespace ebelge::doclist
