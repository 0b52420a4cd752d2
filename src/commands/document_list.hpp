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
};

// The row of a parsed document, or of a file that failed with `error`.
Row row_from_document(const std::string& path, const EBelgeDocument& document);
Row error_row(const std::string& path, std::string error);

// Reads and parses the file (the same decoding as parse_ebelge) into its row.
Row build_row(const std::string& path);

// Rows of many files in their order, built on up to `threads` threads (0: one per core).
// `progress(done, total)` is called from the calling thread as rows finish.
using Progress = std::function<void(std::size_t done, std::size_t total)>;
std::vector<Row> build_rows(const std::vector<std::string>& paths, std::size_t threads = 0,
                            const Progress& progress = {});

// One row as a JSON object (keys in the order of docs/document-list.md).
std::string to_json(const Row& row);
// Rows as a JSON array.
std::string to_json(const std::vector<Row>& rows);

// The whole CSV text: byte-order mark, header line, one line per row, CRLF line ends.
std::string to_csv(const std::vector<Row>& rows);

enum class Format { Csv, Xlsx };
std::optional<Format> format_named(std::string_view name);  // "csv", "xlsx"

// Writes the rows to `path` atomically: a failure leaves no file there (and no temporary file).
// Returns the written path; errors are "IO_ERROR" "Cannot write <path>: <reason>".
Result<std::string> write_file(const std::vector<Row>& rows, Format format, const std::string& path);

// The XLSX workbook written to `path` directly (write_file wraps it in the atomic rename).
// An empty string on success, else the reason.
std::string write_xlsx(const std::vector<Row>& rows, const std::string& path);

// Column headers, shared by both writers.
inline constexpr std::string_view kHeaders[] = {
    "Belge No",        "Belge Türü", "Tip",           "Senaryo",      "Tarih", "Satıcı", "Satıcı VKN/TCKN", "Alıcı",
    "Alıcı VKN/TCKN",  "Vergi Toplamı", "Ödenecek Tutar", "Para Birimi", "İmza", "Dosya", "Durum",  "Hata"};

// The cell texts of a row in header order, as the CSV writes them (before quoting).
std::vector<std::string> cell_texts(const Row& row);

// Turkish words of the exported cells.
std::string_view document_type_label(const Row& row);                 // Fatura, Serbest Meslek Makbuzu, İrsaliye, ""
std::string_view signature_label(const OptionalText& status);           // Geçerli, Geçersiz, İmzasız, Doğrulanamadı, ""
std::string_view status_label(const Row& row);                          // Okundu, Hata

// A plain decimal number: optional "-", digits, optionally "." and digits.
bool is_plain_decimal(std::string_view text);

}  // namespace ebelge::doclist
