// check [--json] [--layout] [--report OUT.pdf] FILE|ARCHIVE...: the document checks of every
// document. One line per document with its counts, then one line per finding; with --json one
// record per document; with --report also a printable report of them all (check_report.hpp).
// Exit 0 when no document has an error (or cannot be read), 1 otherwise, 2 when the report
// cannot be written. A progress bar on stderr when it is a terminal.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "checks/layout/qr_comparison.hpp"
#include "checks/report_json.hpp"
#include "cli/check_report.hpp"
#include "cli/inputs.hpp"
#include "cli/layout_pages.hpp"
#include "model/json_writer.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "commands/commands.hpp"

namespace ebelge::cli {

namespace {

// What the page answers for a document without a stylesheet of its own (no official view).
constexpr std::string_view kNoStylesheet = "The document has no stylesheet of its own, so it has no official view";

using checks::CheckReport;
using checks::Finding;

// Gives the status name and then, for instance, "(2 errors, 1 warnings, 0 notes)"; infos are
// called notes here.
std::string counts_text(const CheckReport& report) {
    const checks::Counts c = checks::count_findings(report);
    return std::string(checks::status_name(report.status())) + " (" + std::to_string(c.errors) + " errors, " +
           std::to_string(c.warnings) + " warnings, " + std::to_string(c.infos) + " notes)";
}

std::string finding_text(const Finding& f) {
    std::string line = "  ";
    line += checks::severity_name(f.severity);
    line += ' ';
    line += f.rule;
    line += " at ";
    line += f.where.path;
    if (f.where.line) line += " (line " + std::to_string(*f.where.line + 1) + ")";
    line += ": ";
    line += f.message;
    if (f.declared && f.computed) line += " [declared " + *f.declared + ", computed " + *f.computed + "]";
    return line;
}

void draw_progress(std::size_t done, std::size_t total) {
    constexpr std::size_t width = 30;
    // Multiplied before dividing, as whole numbers would otherwise give 0 until the end: 3 of 12
    // gives 3 * 30 / 12 = 7 marks and 23 dots. A total of 0 draws a full bar instead of dividing
    // by zero.
    const std::size_t filled = total == 0 ? width : done * width / total;
    std::string bar(filled, '#');
    bar.resize(width, '.');
    std::fprintf(stderr, "\r\033[K[%s] %zu/%zu", bar.c_str(), done, total);
    std::fflush(stderr);
}

}  // namespace

// Works in stages: options, a trial of the report's target, the official pages if asked for, then
// the document checks in a pool of threads. This thread alone prints, in input order, while the
// pool is still working, and writes the report last. A failed document sets the exit status and
// the run goes on; a failure of the page stage as a whole ends it before any document is checked.
int run_check(CommandService&, std::span<const std::string> args) {
    bool json = false;
    bool layout = false;
    std::optional<std::string> report_path;
    std::vector<std::string> operands;
    bool options_done = false;
    for (std::size_t a = 0; a < args.size(); ++a) {
        const std::string& arg = args[a];
        if (!options_done && arg == "--json") json = true;
        else if (!options_done && arg == "--layout") layout = true;
        else if (!options_done && arg == "--report") {
            // The next argument is taken as the path whatever it looks like, even with a leading
            // dash.
            if (a + 1 == args.size() || args[a + 1].empty()) return usage_error("check", "--report needs the PDF to write: --report OUT.pdf");
            report_path = args[++a];
        } else if (!options_done && arg.rfind("--report=", 0) == 0) {
            // 9 is the length of "--report=".
            report_path = arg.substr(9);
            if (report_path->empty()) return usage_error("check", "--report needs the PDF to write: --report OUT.pdf");
        }
        else if (!options_done && arg == "--") options_done = true;
        else if (!options_done && arg.size() > 1 && arg[0] == '-') return usage_error("check", "unknown option " + arg);
        else operands.push_back(arg);
    }
    if (operands.empty()) return usage_error("check", "expects at least one FILE or ARCHIVE");

    // The report's target is tried first, so that a folder that takes no file is said before the work.
    if (report_path) {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(*report_path, error);
        if (!error) report_path = absolute.lexically_normal().string();
        if (auto writable = check_report_target(*report_path); !writable) {
            std::fprintf(stderr, "telvaro-ebelge-cli check: --report: %s\n", writable.error().message.c_str());
            return kExitUsage;
        }
    }
    const std::vector<Input> inputs = expand_inputs(operands);
    // Empty without --report, so every use of entries below has to stay behind a test of
    // report_path.
    std::vector<checks::ReportEntry> entries(report_path ? inputs.size() : 0);
    // --layout: each official page made and settled by the viewer's engine, as `pdf` makes it, and
    // its layout findings added to the document's. Without it no page is made, and that is said once.
    std::vector<std::optional<LayoutOutcome>> layouts(inputs.size());
    if (layout) {
        std::vector<std::string> paths;
        // Unreadable inputs get no page, so index remembers where each path came from. With inputs
        // 0, 1 and 2 and a failed 1, index is {0, 2}, and the second outcome goes to layouts[2].
        std::vector<std::size_t> index;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (!inputs[i].error.empty()) continue;
            std::error_code error;
            const auto absolute = std::filesystem::absolute(inputs[i].path, error);
            paths.push_back(error ? inputs[i].path : absolute.lexically_normal().string());
            index.push_back(i);
        }
        // hardware_concurrency may return 0 when the number is not known, hence the floor of one
        // worker.
        auto made = layout_reports(paths, std::max(1u, std::thread::hardware_concurrency()), std::chrono::seconds(60));
        if (!made) {
            std::fprintf(stderr, "telvaro-ebelge-cli check: --layout: %s\n", made.error().message.c_str());
            return kExitFailed;
        }
        for (std::size_t k = 0; k < index.size(); ++k) layouts[index[k]] = std::move(made.value()[k]);
    } else {
        // Goes to stderr, so that the records on stdout stay undisturbed.
        std::fprintf(stderr, "telvaro-ebelge-cli check: the official pages were not made, so their QR codes and texts were not checked (--layout does)\n");
    }
    std::vector<std::optional<Result<CheckReport>>> results(inputs.size());
    // Guards results, the slots the pool fills and this thread empties; ready tells that a slot
    // was filled.
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    // At least 1 and at most 8 threads: 0 gives 1, 4 gives 4, 32 gives 8.
    const unsigned workers = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 8));
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w) {
        pool.emplace_back([&] {
            // The atomic increment hands each index to one worker only; a worker stops when its
            // number is past the last input.
            for (std::size_t i = next++; i < inputs.size(); i = next++) {
                std::optional<Result<CheckReport>> result;
                // An input that could not be opened up still fills its slot; the printing loop
                // would otherwise wait for it forever.
                if (!inputs[i].error.empty()) result.emplace(HostError{ErrorCode::ZipError, inputs[i].error});
                else result.emplace(commands::check_document(inputs[i].path));
                // Taken only to store the result, so the checks themselves run side by side.
                std::lock_guard lock(mutex);
                results[i] = std::move(result);
                ready.notify_all();
            }
        });
    }

    const bool terminal = inputs.size() > 1 && ::isatty(STDERR_FILENO) == 1;
    int status = kExitOk;
    std::size_t printed = 0;
    if (terminal) draw_progress(0, inputs.size());
    {
        std::unique_lock lock(mutex);
        while (printed < inputs.size()) {
            // Waits for the next document in input order, not for any document. If 1 and 2 finish
            // before 0, nothing is printed; once 0 arrives, the inner loop prints all three. The
            // wait gives up the lock, which is held again during printing.
            ready.wait(lock, [&] { return results[printed].has_value(); });
            if (terminal) std::fputs("\r\033[K", stderr);
            while (printed < inputs.size() && results[printed]) {
                const Input& input = inputs[printed];
                const Result<CheckReport>& result = *results[printed];
                if (!result) {
                    status = kExitFailed;
                    if (report_path) entries[printed] = {input.label, result.error().text(), {}, {}, {}, {}, {}, {}};
                    if (json) std::printf("{\"file\":%s,\"error\":%s}\n", json_string(input.label).c_str(), json_string(result.error().text()).c_str());
                    else std::printf("%s: error: %s\n", input.label.c_str(), result.error().text().c_str());
                } else {
                    // A copy, because the layout findings are added to it. The status is asked
                    // after that, so an error on the page fails the document too.
                    CheckReport report = result.value();
                    if (layouts[printed]) {
                        if (layouts[printed]->report) {
                            for (const auto& f : layouts[printed]->report->findings) report.findings.push_back(f);
                        } else if (layouts[printed]->error == kNoStylesheet) {
                            report.findings.push_back(checks::layout::layout_finding(
                                "NoOfficialPage", checks::Severity::Info, "The document has no stylesheet of its own: it has no official page to check",
                                "Belgenin kendi görünüm şablonu yok; denetlenecek resmi görünümü yok", "(resmi görünüm)"));
                        } else {
                            report.findings.push_back(checks::layout::layout_finding(
                                "PageNotMade", checks::Severity::Info, "The official page could not be made: " + layouts[printed]->error,
                                "Resmi görünüm yapılamadı: " + layouts[printed]->error, "(resmi görünüm)"));
                        }
                    }
                    if (report.status() == checks::Status::Errors) status = kExitFailed;
                    if (json) {
                        const std::string record = checks::to_json(report);
                        // The + 1 skips the record's opening brace so that "file" becomes its
                        // first member: {"a":1} turns into {"file":"x.xml","a":1}. This needs a
                        // record with at least one member.
                        std::printf("{\"file\":%s,%s\n", json_string(input.label).c_str(), record.c_str() + 1);
                    } else {
                        std::printf("%s: %s\n", input.label.c_str(), counts_text(report).c_str());
                        for (const Finding& f : report.findings) std::printf("%s\n", finding_text(f).c_str());
                    }
                    if (report_path) {
                        entries[printed].file = input.label;
                        entries[printed].report = std::move(report);
                    }
                }
                results[printed].reset();  // a large report is let go once printed
                ++printed;
            }
            // Flushed before the bar is drawn again, so that the printed lines do not land behind
            // it on a terminal.
            std::fflush(stdout);
            if (terminal) {
                // Counts the printed documents and the finished ones still waiting for their turn:
                // 3 printed and 2 waiting show as 5. Slots before printed are already emptied, so
                // the count starts there.
                std::size_t done = printed;
                for (std::size_t i = printed; i < results.size(); ++i) done += results[i] ? 1 : 0;
                draw_progress(done, inputs.size());
            }
        }
    }
    if (terminal) std::fputs("\r\033[K", stderr);
    // Each thread must be joined before pool is destroyed, or the program is terminated.
    for (std::thread& t : pool) t.join();
    if (report_path) {
        std::vector<std::string> paths;
        // Failed inputs are included, so that paths and entries match position by position.
        for (const Input& input : inputs) paths.push_back(input.path);
        describe_entries(entries, paths);
        if (terminal) std::fputs("writing the report...", stderr);
        const Result<Done> written = write_check_report(entries, *report_path);
        if (terminal) std::fputs("\r\033[K", stderr);
        if (!written) {
            std::fprintf(stderr, "telvaro-ebelge-cli check: --report: %s\n", written.error().message.c_str());
            // A report that cannot be written overrides the status gathered from the documents.
            return kExitUsage;
        }
        std::fprintf(stderr, "telvaro-ebelge-cli check: report written to %s\n", report_path->c_str());
    }
    return status;
}

}  // namespace ebelge::cli
