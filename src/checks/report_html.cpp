/*
 * Turns checked entries into one HTML string by appending to a single output buffer from top to
 * bottom. Entries are first ranked by how urgent they are, and the resulting index order drives
 * both the summary rows and the sections after them, so a row's number matches its section's
 * heading. The small lookup functions map statuses, families and severities to Turkish labels and
 * to class names that must exist in the style text. Labels and class names are fixed strings
 * written as they are, while values from an entry or the heading go through the escaping function
 * at the point where they are appended. An entry that could not be read shows its error, and its
 * report is left out of totals and sections.
 */
#include "checks/report_html.hpp"

#include <algorithm>
#include <array>

#include "checks/report_json.hpp"

namespace ebelge::checks {
namespace {

// Print styles: A4 (the printer's margins come from the print setup), one page break before
// each document that has something to say, figures that never split across pages. No ligatures:
// the PDF's text is searched and copied as written ("firma", not "ﬁrma").
constexpr std::string_view kStyles = R"css(
@page { size: A4; }
* { box-sizing: border-box; }
html { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { margin: 0; font-family: "DejaVu Sans", "Noto Sans", "Liberation Sans", Arial, sans-serif; font-size: 9.5pt;
       line-height: 1.4; color: #1b1f24; font-variant-ligatures: none; }
h1 { font-size: 20pt; margin: 0 0 2mm; }
h2 { font-size: 13pt; margin: 0 0 2mm; break-after: avoid; page-break-after: avoid; }
h3 { font-size: 10.5pt; margin: 4mm 0 1.5mm; break-after: avoid; page-break-after: avoid; }
.meta { margin: 0 0 1mm; color: #444; }
.totals { margin: 4mm 0 3mm; }
.summary { font-size: 8.5pt; }
.row { display: block; break-inside: avoid; page-break-inside: avoid; border-bottom: 0.3mm solid #c8cdd3; }
.row > span { display: inline-block; vertical-align: top; padding: 1.2mm 1.5mm; }
.row.head { background: #eef1f4; font-weight: bold; }
.order { width: 6%; text-align: right; }
.number { width: 22%; word-break: break-all; }
.file { width: 42%; word-break: break-all; color: #444; }
.row.head .file { color: inherit; }
.state { width: 12%; }
.count { width: 6%; text-align: right; white-space: nowrap; }
.count.nonzero-error { color: #b3261e; font-weight: bold; }
.count.nonzero-warning { color: #8a5300; font-weight: bold; }
.status { font-weight: bold; white-space: nowrap; }
.status-errors, .status-unread { color: #b3261e; }
.status-warnings { color: #8a5300; }
.status-ok { color: #1e6b34; }
section.document { padding-top: 1mm; margin-top: 8mm; }
section.document.breaks { break-before: page; page-break-before: always; margin-top: 0; }
section.document.clean { break-inside: avoid; page-break-inside: avoid; }
.facts { margin: 0 0 2mm; }
.fact { display: block; break-inside: avoid; page-break-inside: avoid; margin: 0 0 0.6mm; }
.fact > span { display: inline-block; vertical-align: top; }
.fact .label { width: 28mm; color: #555; }
.fact .value { width: calc(100% - 29mm); word-break: break-word; }
.unread { border-left: 1.2mm solid #b3261e; background: #fbeceb; padding: 2mm 3mm; }
.clean-note { color: #1e6b34; margin: 1mm 0; }
ol.findings { list-style: none; margin: 0; padding: 0; }
li.finding { display: block; break-inside: avoid; page-break-inside: avoid; border-left: 1.2mm solid #c8cdd3; padding: 1.2mm 0 1.2mm 3mm;
             margin: 0 0 1.8mm; }
li.finding.error { border-left-color: #b3261e; background: #fdf3f2; }
li.finding.warning { border-left-color: #d08a00; background: #fff8ea; }
li.finding.info { border-left-color: #4a6fa5; background: #f1f5fb; }
.finding-head { font-size: 8.5pt; color: #444; }
.family { font-weight: bold; text-transform: none; }
.rule { font-family: "DejaVu Sans Mono", monospace; }
.text { margin: 0.6mm 0; font-size: 10pt; }
.figures { margin: 0.4mm 0; }
.figures strong { font-family: "DejaVu Sans Mono", monospace; }
.where { font-family: "DejaVu Sans Mono", monospace; font-size: 7.5pt; color: #666; word-break: break-all; }
)css";

// A non-empty error text alone decides this. The functions below ask it before they look at
// entry.report, so an entry with an error is shown as unread whatever its report holds.
bool unread(const ReportEntry& entry) { return !entry.error.empty(); }

// 0: unreadable, 1: errors, 2: warnings, 3: clean.
int rank(const ReportEntry& entry) {
    if (unread(entry)) return 0;
    switch (entry.report.status()) {
        case Status::Errors: return 1;
        case Status::Warnings: return 2;
        case Status::Ok: return 3;
    }
    // Reached only if status() gives a value outside the three cases; such an entry then sorts
    // with the clean ones.
    return 3;
}

// Takes its cases in the same order as rank, so the label shown agrees with the place in the list.
// The result is a literal and is appended without escaping.
std::string_view status_text(const ReportEntry& entry) {
    if (unread(entry)) return "Okunamadı";
    switch (entry.report.status()) {
        case Status::Errors: return "Hatalı";
        case Status::Warnings: return "Uyarılı";
        case Status::Ok: return "Temiz";
    }
    return "";
}

// The names returned are selectors in kStyles; renaming one here without the other loses the
// colour and raises no error.
std::string_view status_class(const ReportEntry& entry) {
    if (unread(entry)) return "status-unread";
    return entry.report.status() == Status::Errors ? "status-errors" : entry.report.status() == Status::Warnings ? "status-warnings" : "status-ok";
}

// The switch has no default, so a compiler that checks enum switches can point out a family added
// later without a label. Until it gets one, the finding's head shows an empty family.
std::string_view family_text(Family family) {
    switch (family) {
        case Family::Gib: return "GİB kuralı";
        case Family::Arithmetic: return "Hesap";
        case Family::Identity: return "Kimlik";
        case Family::Layout: return "Görünüm";
    }
    return "";
}

// The order here is the order of the groups within a section. append_section prints only findings
// whose severity is listed, so a new severity needs an entry here or its findings are not shown.
constexpr std::array<std::pair<Severity, std::string_view>, 3> kGroups{
    {{Severity::Error, "Hatalar"}, {Severity::Warning, "Uyarılar"}, {Severity::Info, "Bilgiler"}}};

// Whatever is neither an error nor a warning is styled as info. The word becomes the second class
// of the finding's list item.
std::string_view severity_class(Severity severity) {
    return severity == Severity::Error ? "error" : severity == Severity::Warning ? "warning" : "info";
}

// "2026-03-12" as "12.03.2026"; anything else as written.
std::string turkish_date(const std::string& date) {
    // The length test comes first, so the fixed positions 4 and 7 are read only when ten
    // characters exist. Only the shape is tested, not the calendar: "2026-13-40" becomes
    // "40.13.2026".
    const bool iso = date.size() == 10 && date[4] == '-' && date[7] == '-' &&
                     std::all_of(date.begin(), date.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
    return iso ? date.substr(8, 2) + "." + date.substr(5, 2) + "." + date.substr(0, 4) : date;
}

// The summary names a file without its folder (its section gives the whole path): rows of one
// line, which a page never cuts.
std::string_view shown_name(std::string_view file) {
    // The search for the slash runs backwards from the "!" that starts an archive entry, so
    // folders inside the archive stay: "in/batch.zip!2026/a.xml" gives "batch.zip!2026/a.xml".
    // Without a "!", find returns npos and rfind searches the whole name. The result is a view
    // into the caller's string and must not outlive it.
    const std::size_t slash = file.rfind('/', file.find('!'));
    return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

// Returns raw text from the document, so callers escape it before appending.
std::string number_text(const ReportEntry& entry) { return entry.number.empty() ? "(numarasız)" : entry.number; }

void append_counts(std::string& out, std::size_t value, std::string_view kind) {
    out += "<span class=\"count";
    // Only a count above zero is coloured: 3 errors get the class "nonzero-error", 0 errors just
    // "count". Info counts stay plain, as the styles have no colour for them.
    if (value > 0 && kind != "info") {
        out += " nonzero-";
        out += kind;
    }
    out += "\">";
    out += std::to_string(value);
    out += "</span>";
}

// The label is written as markup, so it must be a fixed string. The value is escaped here and must
// arrive unescaped, or an "&" would be escaped twice. An empty value leaves out the whole line,
// label included.
void append_fact(std::string& out, std::string_view label, const std::string& value) {
    if (value.empty()) return;
    out += "<div class=\"fact\"><span class=\"label\">";
    out += label;
    out += "</span><span class=\"value\">";
    out += escape_html(value);
    out += "</span></div>";
}

void append_finding(std::string& out, const Finding& f) {
    out += "<li class=\"finding ";
    out += severity_class(f.severity);
    out += "\"><div class=\"finding-head\"><span class=\"family\">";
    out += family_text(f.family);
    out += "</span>";
    // Only findings of the Gib family show their rule identifier; for the others the family label
    // stands alone.
    if (f.family == Family::Gib) {
        out += " · <span class=\"rule\">";
        out += escape_html(f.rule);
        out += "</span>";
    }
    if (f.where.line) {
        out += " · ";
        out += std::to_string(*f.where.line + 1);
        out += ". satır";
    }
    out += "</div><p class=\"text\">";
    out += escape_html(f.text);
    out += "</p>";
    // A comparison needs both values; with only one of them the finding keeps its text alone. The
    // word "Belgede" changes sides: it labels the declared value in general, but the computed one
    // for a layout finding.
    if (f.declared && f.computed) {
        // A page's finding sets what the page shows against what the document's data holds.
        const bool page = f.family == Family::Layout;
        out += "<p class=\"figures\">";
        out += page ? "Sayfada" : "Belgede";
        out += ": <strong>";
        out += escape_html(*f.declared);
        out += "</strong> · ";
        out += page ? "Belgede" : "Hesaplanan";
        out += ": <strong>";
        out += escape_html(*f.computed);
        out += "</strong></p>";
    }
    if (!f.where.path.empty()) {
        out += "<div class=\"where\">";
        out += escape_html(f.where.path);
        out += "</div>";
    }
    out += "</li>";
}

void append_section(std::string& out, const ReportEntry& entry, std::size_t position) {
    // Goes by the findings themselves, not by the status, so a document with nothing but info
    // findings still gets its own page and its list instead of the clean note.
    const bool has_findings = !unread(entry) && !entry.report.findings.empty();
    out += "<section class=\"document ";
    out += unread(entry) || has_findings ? "breaks" : "clean";
    out += "\"><h2>";
    out += std::to_string(position);
    out += ". ";
    out += unread(entry) ? "Dosya okunamadı" : escape_html(number_text(entry));
    out += "</h2><div class=\"facts\">";
    append_fact(out, "Belge türü", entry.kind);
    append_fact(out, "Dosya", entry.file);
    append_fact(out, "Satıcı", entry.seller);
    append_fact(out, "Alıcı", entry.buyer);
    append_fact(out, "Tarih", turkish_date(entry.issue_date));
    // Written out here instead of through append_fact, which would escape the nested status span
    // and show its tags as text.
    out += "<div class=\"fact\"><span class=\"label\">Durum</span><span class=\"value\"><span class=\"status ";
    out += status_class(entry);
    out += "\">";
    out += status_text(entry);
    out += "</span>";
    if (!unread(entry)) {
        const Counts c = count_findings(entry.report);
        out += " — " + std::to_string(c.errors) + " hata, " + std::to_string(c.warnings) + " uyarı, " +
               std::to_string(c.infos) + " bilgi";
    }
    out += "</span></div></div>";
    if (unread(entry)) {
        out += "<p class=\"unread\">";
        out += escape_html(entry.error);
        out += "</p>";
    } else if (!has_findings) {
        out += "<p class=\"clean-note\">Belge GİB kurallarına uyuyor ve tutarları tutarlı.</p>";
    } else {
        // One pass over the findings per severity groups them without sorting or copying the
        // report, and keeps their given order within a group. Counting first lets an empty group
        // go without a heading.
        for (const auto& group : kGroups) {
            const auto severity = group.first;
            const auto& title = group.second;
            const auto n = static_cast<std::size_t>(std::count_if(entry.report.findings.begin(), entry.report.findings.end(),
                                                                  [&](const Finding& f) { return f.severity == severity; }));
            if (n == 0) continue;
            out += "<h3>";
            out += title;
            out += " (" + std::to_string(n) + ")</h3><ol class=\"findings\">";
            for (const Finding& f : entry.report.findings) {
                if (f.severity == severity) append_finding(out, f);
            }
            out += "</ol>";
        }
    }
    out += "</section>";
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Going through the input once, character by character, keeps the "&" of an inserted entity
    // from being escaped again: "a<b&c" becomes "a&lt;b&amp;c". Bytes of multi-byte UTF-8 letters
    // never equal these ASCII characters, so Turkish text passes unchanged.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// Sorts positions, not entries, so the reports are not copied. The stable sort keeps the given
// order among equals: ranks 3, 1, 0, 1 give the order 2, 1, 3, 0.
std::vector<std::size_t> report_order(const std::vector<ReportEntry>& entries) {
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank(entries[a]) < rank(entries[b]); });
    return order;
}

std::string report_html(const std::vector<ReportEntry>& entries, const ReportHeading& heading) {
    const std::vector<std::size_t> order = report_order(entries);
    std::size_t unread_files = 0, with_errors = 0, with_warnings = 0, clean = 0;
    Counts total;
    for (const ReportEntry& entry : entries) {
        // Each entry adds to exactly one document tally, while the finding totals add up
        // separately: a document ranked 1 with 2 errors and 1 warning counts once as "hatalı" but
        // adds 2 and 1 to the totals.
        switch (rank(entry)) {
            case 0: ++unread_files; break;
            case 1: ++with_errors; break;
            case 2: ++with_warnings; break;
            default: ++clean; break;
        }
        // Unread files are part of the "belge" number but add nothing to the finding totals.
        if (unread(entry)) continue;
        const Counts c = count_findings(entry.report);
        total.errors += c.errors;
        total.warnings += c.warnings;
        total.infos += c.infos;
    }

    std::string out;
    out += "<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>Denetim raporu</title><style>";
    out += kStyles;
    out += "</style></head><body><header><h1>Denetim raporu</h1><p class=\"meta\">Oluşturulma: ";
    out += escape_html(heading.made_at);
    out += "</p><p class=\"meta\">Kural seti: ";
    out += escape_html(heading.rules_name);
    out += " · GİB sürümü ";
    out += escape_html(heading.rules_release);
    out += "</p></header>";

    out += "<p class=\"totals\"><strong>" + std::to_string(entries.size()) + " belge:</strong> " + std::to_string(with_errors) +
           " hatalı, " + std::to_string(with_warnings) + " uyarılı, " + std::to_string(clean) + " temiz";
    if (unread_files > 0) out += ", " + std::to_string(unread_files) + " okunamadı";
    out += ". Toplam " + std::to_string(total.errors) + " hata, " + std::to_string(total.warnings) + " uyarı, " +
           std::to_string(total.infos) + " bilgi.</p>";

    // Rows as plain blocks on fixed columns: WebKit keeps a block whole on a sheet, not a table row.
    out += "<div class=\"summary\"><div class=\"row head\"><span class=\"order\">Sıra</span><span class=\"number\">Belge No</span>"
           "<span class=\"file\">Dosya</span><span class=\"state\">Durum</span><span class=\"count\">Hata</span>"
           "<span class=\"count\">Uyarı</span><span class=\"count\">Bilgi</span></div>";
    for (std::size_t k = 0; k < order.size(); ++k) {
        const ReportEntry& entry = entries[order[k]];
        // The seven cells take 6 + 22 + 42 + 12 + 3 × 6 = 100 % of the row. They are inline
        // blocks, so a space or line break between the spans would add width and push the last
        // cell onto a second line.
        out += "<div class=\"row\"><span class=\"order\">" + std::to_string(k + 1) + "</span><span class=\"number\">";
        out += unread(entry) ? "—" : escape_html(number_text(entry));
        out += "</span><span class=\"file\">";
        out += escape_html(shown_name(entry.file));
        out += "</span><span class=\"state status ";
        out += status_class(entry);
        out += "\">";
        out += status_text(entry);
        out += "</span>";
        // Dashes instead of zeros, since a zero would read as checked and without findings.
        if (unread(entry)) {
            out += "<span class=\"count\">—</span><span class=\"count\">—</span><span class=\"count\">—</span>";
        } else {
            const Counts c = count_findings(entry.report);
            append_counts(out, c.errors, "error");
            append_counts(out, c.warnings, "warning");
            append_counts(out, c.infos, "info");
        }
        out += "</div>";
    }
    out += "</div>";

    // Uses the same order and the same k + 1 as the rows above, which lets a reader find a row's
    // section by its number.
    for (std::size_t k = 0; k < order.size(); ++k) append_section(out, entries[order[k]], k + 1);
    out += "</body></html>\n";
    return out;
}

}  // namespace ebelge::checks
