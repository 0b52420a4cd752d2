// The document list as an XLSX workbook (libxlsxwriter): amounts as number cells, issue dates as
// date cells, everything else as text.
#include <charconv>
#include <memory>

#include <xlsxwriter.h>

#include "commands/document_list.hpp"

namespace ebelge::doclist {
namespace {

constexpr lxw_col_t kDateColumn = 4;
constexpr lxw_col_t kTaxColumn = 9;
constexpr lxw_col_t kPayableColumn = 10;
constexpr std::size_t kMaxCellBytes = 32767;  // the format's limit per string cell

// Text a worksheet can hold: valid UTF-8 without the control characters XML forbids, within
// the cell length limit.
std::string cell_text(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        bool valid = len != 0 && i + len <= in.size();
        for (std::size_t k = 1; valid && k < len; ++k) valid = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
        if (valid && len == 2) valid = b >= 0xC2;
        if (!valid) {
            if (out.size() + 3 > kMaxCellBytes) break;
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (out.size() + len > kMaxCellBytes) break;
        if (len == 1 && b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
            out.push_back(' ');
        } else {
            out.append(in, i, len);
        }
        i += len;
    }
    return out;
}

std::optional<double> number_of(const OptionalText& text) {
    if (!text || !is_plain_decimal(*text)) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

std::optional<lxw_datetime> date_of(std::string_view text) {
    // YYYY-MM-DD
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t from[3] = {0, 5, 8}, to[3] = {4, 7, 10};
    for (int p = 0; p < 3; ++p) {
        const auto [end, error] = std::from_chars(text.data() + from[p], text.data() + to[p], parts[p]);
        if (error != std::errc() || end != text.data() + to[p]) return std::nullopt;
    }
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = parts[0], month = parts[1], day = parts[2];
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > days[month - 1]) return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return std::nullopt;
    return lxw_datetime{year, month, day, 0, 0, 0.0};
}

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

}  // namespace

std::string write_xlsx(const std::vector<Row>& rows, const std::string& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(path.c_str(), &options));
    if (!workbook) return "cannot start the workbook";
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), "Belgeler");
    lxw_format* header = workbook_add_format(workbook.get());
    format_set_bold(header);
    lxw_format* amount = workbook_add_format(workbook.get());
    format_set_num_format(amount, "#,##0.00");
    lxw_format* date = workbook_add_format(workbook.get());
    format_set_num_format(date, "dd.mm.yyyy");
    if (sheet == nullptr || header == nullptr || amount == nullptr || date == nullptr) return "cannot start the workbook";

    static constexpr double widths[] = {20, 10, 12, 16, 12, 36, 14, 36, 14, 14, 16, 8, 12, 36, 8, 40};
    for (lxw_col_t c = 0; c < std::size(widths); ++c) worksheet_set_column(sheet, c, c, widths[c], nullptr);
    worksheet_freeze_panes(sheet, 1, 0);

    lxw_error error = LXW_NO_ERROR;
    const auto keep = [&](lxw_error e) {
        if (error == LXW_NO_ERROR) error = e;
    };
    for (lxw_col_t c = 0; c < std::size(kHeaders); ++c)
        keep(worksheet_write_string(sheet, 0, c, std::string(kHeaders[c]).c_str(), header));

    lxw_row_t r = 1;
    for (const Row& row : rows) {
        const std::vector<std::string> cells = cell_texts(row);
        for (lxw_col_t c = 0; c < cells.size(); ++c) {
            if (cells[c].empty()) continue;
            if (c == kTaxColumn || c == kPayableColumn) {
                if (const auto number = number_of(c == kTaxColumn ? row.tax_total : row.payable_amount)) {
                    keep(worksheet_write_number(sheet, r, c, *number, amount));
                    continue;
                }
            } else if (c == kDateColumn) {
                if (auto when = date_of(row.issue_date)) {
                    keep(worksheet_write_datetime(sheet, r, c, &*when, date));
                    continue;
                }
            }
            keep(worksheet_write_string(sheet, r, c, cell_text(cells[c]).c_str(), nullptr));
        }
        ++r;
    }
    if (rows.size() > 0) worksheet_autofilter(sheet, 0, 0, r - 1, std::size(kHeaders) - 1);

    const lxw_error closed = workbook_close(workbook.release());
    if (error != LXW_NO_ERROR) return lxw_strerror(error);
    if (closed != LXW_NO_ERROR) return lxw_strerror(closed);
    return {};
}

}  // namespace ebelge::doclist
