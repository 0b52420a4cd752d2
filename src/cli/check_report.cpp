/*
 * Prints check results to a PDF by writing them as an HTML page in a scratch folder and giving
 * that page to the viewer as a batch of one job. check_report_target tests the destination by
 * itself, describe_entries fills in what identifies each document, and write_check_report builds
 * the heading and the page and runs the batch. Setup failures return early as errors, and the
 * batch's own result arrives through a callback. The scratch folder and any private display are
 * local objects that must live until the batch returns.
 */
#include "cli/check_report.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "checks/code_lists.hpp"
#include "checks/document_checker.hpp"
#include "cli/pdf_batch.hpp"
#include "commands/document_list.hpp"
#include "io/atomic_file.hpp"
#include "io/posix_file.hpp"
#include "io/private_file.hpp"

namespace ebelge::cli {
namespace {

// Printing a long report takes longer than one document: the base limit, and more per document.
constexpr std::chrono::seconds kBaseTimeLimit{60};
// Added once per entry: 400 entries give 60 s + 400 × 250 ms = 160 s.
constexpr std::chrono::milliseconds kTimePerDocument{250};

// The non-empty parts, each once ("Müstahsil Makbuzu" is both a kind and a type's name).
std::string joined(std::initializer_list<std::string_view> parts, std::string_view separator) {
    // `taken` holds views into the caller's strings, which live until the call ends. The separator
    // goes in only before a later part, so {"A", "", "A", "B"} with "/" gives "A/B".
    std::string out;
    std::vector<std::string_view> taken;
    for (std::string_view part : parts) {
        if (part.empty() || std::find(taken.begin(), taken.end(), part) != taken.end()) continue;
        taken.push_back(part);
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// Name "Ada" with id "12" gives "Ada (12)"; with either one empty the other stands alone, and with
// both empty the result is empty.
std::string party(const std::string& name, const std::string& id) {
    if (id.empty()) return name;
    return name.empty() ? id : name + " (" + id + ")";
}

// A folder of this process's own for the report's markup, removed when it goes.
class ScratchFolder {
public:
    // mkdtemp replaces the six X characters in place and makes the folder with access for its
    // owner only, so `pattern` is the real path afterwards. An unset or empty TMPDIR means /tmp.
    static Result<ScratchFolder> make() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/telvaro-ebelge-report-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            return HostError{ErrorCode::IoError, "Cannot make a temporary folder for the report: " + std::string(std::strerror(errno))};
        }
        return ScratchFolder(std::move(pattern));
    }
    // The source's path is emptied because an empty path tells the destructor there is nothing to
    // remove; otherwise the folder would be deleted while the new owner still uses it.
    ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ~ScratchFolder() {
        if (path_.empty()) return;
        // Removal errors are dropped, since a destructor has no way to return them and must not
        // throw.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    explicit ScratchFolder(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

std::string now_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The text is 16 characters and a terminator, as in "05.03.2025 09:07", so it fits.
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
    return text;
}

}  // namespace

// Creating the atomic file is itself the test, and the new file is then discarded instead of being
// put in place.
Result<Done> check_report_target(const std::string& target) {
    auto file = AtomicFile::create(target);
    if (!file) return std::move(file).take_error();
    file.value().discard();
    return Done{};
}

// `paths` runs parallel to `entries` and must be at least as long. Only entries without an error
// are sent to build_rows, so the rows are fewer than the entries when some failed.
void describe_entries(std::vector<checks::ReportEntry>& entries, const std::vector<std::string>& paths) {
    std::vector<std::string> readable;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].error.empty()) readable.push_back(paths[i]);
    }
    doclist::Options options;
    options.signatures = false;
    const std::vector<doclist::Row> rows = doclist::build_rows(readable, 0, {}, options);
    // `r` moves only for entries that were sent: if entry 1 of 0..2 has an error, rows 0 and 1
    // belong to entries 0 and 2. It must advance before the `parsed` test, or an unparsed row
    // would shift all the later ones.
    for (std::size_t i = 0, r = 0; i < entries.size(); ++i) {
        if (!entries[i].error.empty()) continue;
        const doclist::Row& row = rows[r++];
        if (!row.parsed) continue;
        checks::ReportEntry& entry = entries[i];
        entry.number = row.number;
        entry.kind = joined({doclist::document_type_label(row), row.accounting.type_label, row.accounting.profile_label}, " · ");
        entry.seller = party(row.seller_name, row.seller_id);
        entry.buyer = party(row.buyer_name, row.buyer_id);
        entry.issue_date = row.issue_date;
    }
}

checks::ReportHeading report_heading(const std::vector<checks::ReportEntry>& entries) {
    // The built-in rule set is the fallback, kept when no entry both succeeded and names its
    // rules.
    checks::ReportHeading heading{now_text(), std::string(checks::rules_name), std::string(checks::codes::release)};
    for (const checks::ReportEntry& entry : entries) {
        if (!entry.error.empty() || entry.report.rules_name.empty()) continue;
        heading.rules_name = entry.report.rules_name;
        heading.rules_release = entry.report.rules_release;
        break;
    }
    return heading;
}

Result<Done> write_check_report(const std::vector<checks::ReportEntry>& entries, const std::string& target) {
    auto viewer = find_viewer();
    if (!viewer) return std::move(viewer).take_error();
    auto scratch = ScratchFolder::make();
    if (!scratch) return std::move(scratch).take_error();
    const std::string markup = checks::report_html(entries, report_heading(entries));
    {
        // The file is written relative to the open folder descriptor, and the block closes that
        // descriptor before the viewer starts.
        UniqueFd folder(::open(scratch.value().path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid()) return HostError{ErrorCode::IoError, "Cannot open " + scratch.value().path() + ": " + std::strerror(errno)};
        if (auto written = write_private_file(folder.get(), "rapor.html", markup); !written) return std::move(written).take_error();
    }
    auto found = display_for_viewers("the report is");
    if (!found) return std::move(found).take_error();
    std::optional<PrivateDisplay> display = std::move(found).value();
    BatchSettings settings;
    settings.viewer = viewer.value();
    // Without a private display the setting stays unset and the viewer uses the one in the
    // environment.
    if (display) settings.display = display->name();
    settings.workers = 1;
    settings.time_limit = kBaseTimeLimit + kTimePerDocument * static_cast<long>(entries.size());
    // Result needs a starting value; the callback replaces it when the single job finishes.
    Result<Done> outcome = HostError{ErrorCode::TransformFailed, "the viewer gave no answer"};
    const std::vector<PdfJob> jobs{{scratch.value().path() + "/rapor.html", "report", target}};
    // The call returns only after the job is reported, so capturing `outcome` by reference holds,
    // and the scratch folder is still there while the viewer reads the page.
    run_pdf_batch(jobs, settings, [&](std::size_t, const Result<Done>& done) { outcome = done; });
    return outcome;
}

}  // namespace ebelge::cli
