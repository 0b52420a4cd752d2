// The document list as an XLSX workbook (libxlsxwriter): "Belgeler", one row per document, and
// "Kalemler", one row per line; amounts as number cells with two decimals, dates as date cells,
// everything else as text.
#include <algorithm>
#include <charconv>
#include <memory>

#include <xlsxwriter.h>

#include "commands/document_list.hpp"

namespace ebelge::doclist {
namespace {

// Compared with a count of UTF-8 bytes, which is never below the count of characters, so text
// within it also fits a limit counted in characters; text with many non-ASCII letters is cut
// sooner.
constexpr std::size_t kMaxCellBytes = 32767;  // the format's limit per string cell

// Text a worksheet can hold: valid UTF-8 without the control characters XML forbids, within
// the cell length limit.
std::string cell_text(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        // The lead byte gives the length: 0x41 is 1, 0xC5 is 2, 0xE2 is 3, 0xF0 is 4. A stray
        // continuation byte such as 0x80 matches none and gets 0, which marks it invalid.
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // The bounds test comes before the loop below, which reads in[i + k]; a sequence cut off
        // by the end of the text is never read past it.
        bool valid = len != 0 && i + len <= in.size();
        for (std::size_t k = 1; valid && k < len; ++k) valid = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
        // 0xC0 and 0xC1 could only start an overlong form of an ASCII character, which UTF-8
        // forbids.
        if (valid && len == 2) valid = b >= 0xC2;
        // A bad byte becomes U+FFFD and the scan moves on by one byte, not len, so a good
        // character right after it is kept: 0xFF followed by "A" gives U+FFFD and "A".
        if (!valid) {
            if (out.size() + 3 > kMaxCellBytes) break;
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        // Stopping before the append keeps a character whole: at 32766 bytes a two-byte letter
        // would make 32768, so the text ends there.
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

// The nearest double to the decimal text: the workbook's number; its digits stay the document's.
std::optional<double> number_of(std::string_view text) {
    if (!is_plain_decimal(text)) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A parse that stops early or leaves the range of a double gives no number, and write_sheet
    // then writes the cell as text.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Gives a value only for a real calendar day from 1900 on; for anything else write_sheet keeps the
// text as it stands.
std::optional<lxw_datetime> date_of(std::string_view text) {
    // YYYY-MM-DD
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    // Half-open ranges that step over the dashes: "2024-02-29" is read as [0,4), [5,7) and [8,10),
    // giving 2024, 2 and 29.
    const std::size_t from[3] = {0, 5, 8}, to[3] = {4, 7, 10};
    for (int p = 0; p < 3; ++p) {
        const auto [end, error] = std::from_chars(text.data() + from[p], text.data() + to[p], parts[p]);
        // Each field must be used up to its end: in "2024-1a-05" the month stops at the "a" and
        // the date is refused.
        if (error != std::errc() || end != text.data() + to[p]) return std::nullopt;
    }
    // February has 29 here; the leap-year test further down refuses that day in other years.
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = parts[0], month = parts[1], day = parts[2];
    // The month's range is tested before days[month - 1] is read, so the index stays within 0 to
    // 11.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > days[month - 1]) return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return std::nullopt;
    return lxw_datetime{year, month, day, 0, 0, 0.0};
}

// Closes the workbook on early returns and exceptions. The result of workbook_close is lost here,
// which is why write_xlsx releases the pointer and closes it itself on the normal path.
struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

// Counts code points by skipping continuation bytes: "İş" is four bytes and has width 2.
std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return width;
}

// The formats belong to the workbook and are freed with it, so these pointers must not be used
// after it is closed.
struct Formats {
    lxw_format* header;
    lxw_format* amount;
    lxw_format* number;
    lxw_format* date;
};

// One sheet: a bold frozen header, an autofilter over the rows, widths that fit the texts.
template <class Item>
lxw_error write_sheet(lxw_workbook* workbook, const char* name, const std::vector<Column<Item>>& columns,
                      const std::vector<Item>& items, const Formats& formats) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, name);
    if (sheet == nullptr) return LXW_ERROR_MEMORY_MALLOC_FAILED;
    lxw_error error = LXW_NO_ERROR;
    // Remembers the first failure only; later writes still run but cannot replace it.
    const auto keep = [&](lxw_error e) {
        if (error == LXW_NO_ERROR) error = e;
    };
    worksheet_freeze_panes(sheet, 1, 0);
    std::vector<std::size_t> widths(columns.size());
    for (lxw_col_t c = 0; c < columns.size(); ++c) {
        keep(worksheet_write_string(sheet, 0, c, columns[c].header.c_str(), formats.header));
        widths[c] = display_width(columns[c].header) + 3;  // room for the filter's button
    }
    // Row 0 is the header. In the constant memory mode write_xlsx sets, a row can no longer be
    // changed once a later one is begun, so cells must be written row by row, downwards.
    lxw_row_t r = 1;
    for (const Item& item : items) {
        for (lxw_col_t c = 0; c < columns.size(); ++c) {
            const Column<Item>& column = columns[c];
            const std::string text = column.text(item);
            // An empty text leaves its cell unwritten; the row is still counted, so the items
            // below keep their places.
            if (text.empty()) continue;
            std::size_t width = display_width(text);
            bool written = false;
            if (column.kind == CellKind::Amount || column.kind == CellKind::Number) {
                if (const auto number = number_of(text)) {
                    keep(worksheet_write_number(sheet, r, c, *number,
                                                column.kind == CellKind::Amount ? formats.amount : formats.number));
                    // "1234567.89" has width 10 and becomes 10 + 3 + 3 = 16, enough for the 12
                    // characters of 1,234,567.89.
                    width += width / 3 + 3;  // the thousands marks and the two decimals
                    written = true;
                }
            } else if (column.kind == CellKind::Date) {
                if (auto when = date_of(text)) {
                    keep(worksheet_write_datetime(sheet, r, c, &*when, formats.date));
                    // The length of the dd.mm.yyyy form the date format shows.
                    width = 10;
                    written = true;
                }
            }
            // Reached by text columns and also by amounts, numbers and dates that did not parse,
            // so an odd value still shows in the sheet.
            if (!written) keep(worksheet_write_string(sheet, r, c, cell_text(text).c_str(), nullptr));
            widths[c] = std::max(widths[c], width);
        }
        ++r;
    }
    // Widths are set last because each is known only after the final row. The clamp keeps a column
    // between 6 and 60, so a 200-character text gets 60.
    for (lxw_col_t c = 0; c < columns.size(); ++c)
        keep(worksheet_set_column(sheet, c, c, static_cast<double>(std::clamp<std::size_t>(widths[c] + 1, 6, 60)), nullptr));
    // r is one past the last row: three items leave it at 4 and the filter covers rows 0 to 3.
    // Without columns, size() - 1 would wrap around, hence the test.
    if (!items.empty() && !columns.empty()) keep(worksheet_autofilter(sheet, 0, 0, r - 1, columns.size() - 1));
    return error;
}

}  // namespace

// Returns an empty string on success and a message for the user otherwise.
std::string write_xlsx(const std::vector<Row>& rows, const std::string& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(path.c_str(), &options));
    if (!workbook) return "cannot start the workbook";
    // The order must follow the fields of Formats: header, amount, number, date.
    Formats formats{workbook_add_format(workbook.get()), workbook_add_format(workbook.get()),
                    workbook_add_format(workbook.get()), workbook_add_format(workbook.get())};
    if (formats.header == nullptr || formats.amount == nullptr || formats.number == nullptr || formats.date == nullptr)
        return "cannot start the workbook";
    format_set_bold(formats.header);
    format_set_num_format(formats.amount, "#,##0.00");
    // At least two decimals and at most six: 1.5 shows 1.50, while 0.123456 shows in full.
    format_set_num_format(formats.number, "#,##0.00####");
    format_set_num_format(formats.date, "dd.mm.yyyy");

    lxw_error error = write_sheet(workbook.get(), "Belgeler", document_columns(rows), rows, formats);
    if (error == LXW_NO_ERROR) {
        const std::vector<LineItem> items = line_items(rows);
        error = write_sheet(workbook.get(), "Kalemler", line_columns(items), items, formats);
    }
    // The file is put together on closing, so this result counts as much as the writes do.
    // release() comes first, or the closer would close the workbook a second time. It also runs
    // after a failed sheet, to free the workbook.
    const lxw_error closed = workbook_close(workbook.release());
    // A sheet's error is reported ahead of the closing one, as it happened first.
    if (error != LXW_NO_ERROR) return lxw_strerror(error);
    if (closed != LXW_NO_ERROR) return lxw_strerror(closed);
    return {};
}

}  // namespace ebelge::doclist
