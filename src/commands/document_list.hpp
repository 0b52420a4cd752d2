#pragma once
// The document list: one row per file (what is it, from whom, how much), built the same way for
// the window and the CLI, and its two writers. A file that cannot be read or parsed is a row
// with its error. The columns and the CSV form are described in docs/document-list.md.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/document_list_figures.hpp"
#include "model/document.hpp"
#include "model/host_error.hpp"

namespace ebelge::doclist {

struct Row {
    std::string file_path;
    std::string file_name;
    bool parsed = false;  // status: "parsed" or "error"
    std::string error;    // the host error text when not parsed

    std::string number;
    std::optional<DocumentType> document_type;
    OptionalText type_code;
    OptionalText profile_id;
    std::string issue_date;
    std::string seller_name;
    std::string seller_id;  // VKN or TCKN
    std::string buyer_name;
    std::string buyer_id;
    OptionalText tax_total;
    OptionalText payable_amount;
    OptionalText currency;
    OptionalText signature;  // the signature verdict's status, when verified

    // What an accountant books from it (document_list_figures.hpp); empty where the kind has none.
    Accounting accounting;
    std::string direction;  // "Gelen", "Giden", "—"; empty when no own tax number was given
    Duplicate duplicate;    // marked across the rows listed together (mark_duplicates)
    std::vector<LineRow> lines;  // only when asked for (Options::lines)
};

// The row of a parsed document, or of a file that failed with `error`.
Row row_from_document(const std::string& path, const EBelgeDocument& document);
Row error_row(const std::string& path, std::string error);

// What a list is built with: our own VKN/TCKNs ("Firmam") give each row its direction; `lines`
// keeps every document's lines for the line sheet; `signatures` off leaves the verdicts out (the
// window has its own).
struct Options {
    std::vector<std::string> own;
    bool lines = false;
    bool signatures = true;
};

// Reads and parses the file (the same decoding as parse_ebelge) into its row.
Row build_row(const std::string& path, const Options& options = {});

// Rows of many files in their order, built on up to `threads` threads (0: one per core), with
// their directions and duplicate marks. `progress(done, total)` is called from the calling thread
// as rows finish.
using Progress = std::function<void(std::size_t done, std::size_t total)>;
std::vector<Row> build_rows(const std::vector<std::string>& paths, std::size_t threads = 0,
                            const Progress& progress = {}, const Options& options = {});

// One row as a JSON object (keys in the order of docs/document-list.md).
std::string to_json(const Row& row);
// Rows as a JSON array.
std::string to_json(const std::vector<Row>& rows);
// The line sheet as JSON lines: one object per line, keyed by the sheet's headers.
std::string lines_json(const std::vector<Row>& rows);

// The two sheets of an export: one row per document ("Belgeler"), one per line ("Kalemler").
enum class Sheet { Documents, Lines };

// How a cell is written to a workbook: money with two decimals, other numbers (rates, percents,
// quantities, prices), dates, text. A number cell whose text is no plain decimal stays text.
enum class CellKind { Text, Amount, Number, Date };

template <class Item>
struct Column {
    std::string header;
    CellKind kind = CellKind::Text;
    std::function<std::string(const Item&)> text;  // the cell as the CSV writes it (before quoting)
};

// A line of the line sheet with the row of its document.
struct LineItem {
    const Row* row;
    const LineRow* line;
};
std::vector<LineItem> line_items(const std::vector<Row>& rows);

// The sheets' columns, only those with a value in some row: VAT base and VAT for each rate
// present, percent and amount for each withholding code, each other tax by its code.
std::vector<Column<Row>> document_columns(const std::vector<Row>& rows);
std::vector<Column<LineItem>> line_columns(const std::vector<LineItem>& items);

// Marks rows sharing an ETTN, or a number and supplier under different ETTNs (build_rows does).
void mark_duplicates(std::vector<Row>& rows);

// The whole CSV text of a sheet: byte-order mark, header line, one line per row, CRLF line ends.
std::string to_csv(const std::vector<Row>& rows, Sheet sheet = Sheet::Documents);

enum class Format { Csv, Xlsx };
std::optional<Format> format_named(std::string_view name);  // "csv", "xlsx"

// Writes the rows to `path` atomically: a failure leaves no file there (and no temporary file).
// A CSV holds `sheet`, a workbook both sheets. Returns the written path; errors are "IO_ERROR"
// "Cannot write <path>: <reason>".
Result<std::string> write_file(const std::vector<Row>& rows, Format format, const std::string& path,
                               Sheet sheet = Sheet::Documents);

// The XLSX workbook written to `path` directly (write_file wraps it in the atomic rename).
// An empty string on success, else the reason.
std::string write_xlsx(const std::vector<Row>& rows, const std::string& path);

// The texts of the marks, as the "Mükerrer" and "Denetim" columns write them.
std::string duplicate_text(const Duplicate& duplicate);
std::string checks_text(const std::optional<CheckCounts>& checks);

// Turkish words of the exported cells.
std::string_view document_type_label(const Row& row);                 // Fatura, Serbest Meslek Makbuzu, İrsaliye, ""
std::string_view signature_label(const OptionalText& status);           // Geçerli, Geçersiz, İmzasız, Doğrulanamadı, ""
std::string_view status_label(const Row& row);                          // Okundu, Hata

// A plain decimal number: optional "-", digits, optionally "." and digits.
bool is_plain_decimal(std::string_view text);

}  // namespace ebelge::doclist
