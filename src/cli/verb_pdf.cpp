// pdf FILE|ARCHIVE... -o DIR [--view official|detailed] [--jobs N] [--timeout SECONDS]: one PDF
// per document, named after its number, made by the viewer's own web engine and page
// preparation (the viewer program in its headless batch mode), so it matches what the window
// saves. The CLI reads the documents for their numbers and stylesheets, decides the names, and
// drives the viewers; it knows no GTK or WebKit.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "cli/inputs.hpp"
#include "cli/options.hpp"
#include "cli/pdf_batch.hpp"
#include "cli/verbs.hpp"
#include "commands/commands.hpp"
#include "commands/document_list.hpp"

namespace ebelge::cli {

namespace {

constexpr std::array kOptions{ValueOption{"-o", "--output"}, ValueOption{"", "--view"}, ValueOption{"-j", "--jobs"},
                              ValueOption{"", "--timeout"}};
constexpr unsigned kDefaultTimeoutSeconds = 60;
// Counted in bytes, not characters. It leaves room for a "-2" style suffix and ".pdf" within the
// 255 bytes that common file systems allow for a name.
constexpr std::size_t kMaxNameBytes = 200;

// A document number as a file name: no folder separators or control characters, no leading dot.
std::string name_base(const std::string& number, const std::string& path) {
    std::string base;
    // The loop variable is unsigned so that UTF-8 bytes from 0x80 up do not turn negative and pass
    // for control characters. A number such as "A/1" becomes "A_1".
    for (unsigned char c : number) base.push_back(c < 0x20 || c == 0x7f || c == '/' || c == '\\' ? '_' : static_cast<char>(c));
    while (!base.empty() && (base.front() == ' ' || base.front() == '.')) base.erase(0, 1);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (base.empty()) {
        base = std::filesystem::path(path).stem().string();  // a document without a number: its file name
        if (base.empty() || base.front() == '.') base = "belge";
    }
    if (base.size() > kMaxNameBytes) {
        // base[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
        // moves back, so a two-byte character at bytes 199 and 200 is left out whole and 199 bytes
        // remain.
        std::size_t cut = kMaxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        base.resize(cut);
    }
    return base;
}

// "<base>.pdf", or "<base>-2.pdf", "<base>-3.pdf"… when taken: the first document keeps the plain
// name, the rest follow in the order given.
std::string distinct_name(const std::string& base, std::set<std::string>& taken) {
    std::string name = base + ".pdf";
    // Suffixed names are checked against the set as well. The bases "A", "A", "A-2" give "A.pdf",
    // "A-2.pdf" and "A-2-2.pdf". The set holds the names of this run only; files already in the
    // folder are not looked at.
    for (unsigned n = 2; taken.count(name) != 0; ++n) name = base + "-" + std::to_string(n) + ".pdf";
    taken.insert(name);
    return name;
}

// A path that is already absolute comes back unchanged, without normalising, and one that cannot
// be resolved is returned as given. Otherwise "." and ".." are removed by text alone, without
// following symbolic links.
std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::error_code error;
    const auto made = std::filesystem::absolute(path, error);
    return error ? path : made.lexically_normal().string();
}

// Cuts after the last "/" or "!", whichever comes later, so "a.zip!x/b.xml" gives "b.xml". A label
// with neither is used whole.
std::string file_name(const std::string& label) {
    const std::size_t cut = label.find_last_of("/!");
    return cut == std::string::npos ? label : label.substr(cut + 1);
}

// The terminal's progress line: "[######......] 12/340 fatura.xml".
void show_progress(std::size_t done, std::size_t total, const std::string& name) {
    constexpr std::size_t width = 24;
    const std::size_t filled = total == 0 ? width : done * width / total;
    std::string bar(filled, '#');
    bar.append(width - filled, '.');
    // The escape sequence erases the old line first, because a shorter name would otherwise leave
    // the tail of a longer one on screen.
    std::fprintf(stderr, "\r\033[K[%s] %zu/%zu %s", bar.c_str(), done, total, name.c_str());
    std::fflush(stderr);
}

// A missing option (null) succeeds and leaves the caller's default in value. The default itself is
// not held to the range.
bool parse_count(const std::string* text, unsigned& value, unsigned low, unsigned high) {
    if (!text) return true;
    char* end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(text->c_str(), &end, 10);
    // Empty text needs its own test, since strtoul then stops at the terminator just as it does
    // after a full number. The range is compared as unsigned long, before the narrowing cast could
    // hide a large value.
    if (text->empty() || *end != '\0' || errno != 0 || parsed < low || parsed > high) return false;
    value = static_cast<unsigned>(parsed);
    return true;
}

// What is known of one input on its way to becoming a job. A non-empty error, whether from
// expanding the input or from parsing it, keeps it out of the job list but still counts it in the
// total.
struct Document {
    std::string label;
    std::string path;
    std::string error;  // not read: no job
    std::string number;
    bool has_stylesheet = false;
};

}  // namespace

int run_pdf(CommandService&, std::span<const std::string> args) {
    const Result<SplitArguments> line = split_arguments(args, kOptions);
    if (!line) return usage_error("pdf", line.error().message);
    const SplitArguments& split = line.value();
    if (split.operands.empty()) return usage_error("pdf", "expects at least one FILE or ARCHIVE");
    const std::string* output = split.value("--output");
    if (!output || output->empty()) return usage_error("pdf", "needs the output folder: -o DIR");
    const std::string* view = split.value("--view");
    if (view && *view != "official" && *view != "detailed") return usage_error("pdf", "--view is official or detailed");
    // hardware_concurrency may return 0 when the count is unknown, so at least one worker is
    // ensured.
    unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    unsigned timeout = kDefaultTimeoutSeconds;
    if (!parse_count(split.value("--jobs"), workers, 1, 64)) return usage_error("pdf", "--jobs is a number from 1 to 64");
    if (!parse_count(split.value("--timeout"), timeout, 1, 86400)) return usage_error("pdf", "--timeout is a number of seconds");

    // The folder: made when missing; it must take files.
    std::error_code error;
    std::filesystem::create_directories(*output, error);
    struct stat st{};
    // The stat result decides, not the error from create_directories, which only adds detail to
    // the message.
    if (::stat(output->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "telvaro-ebelge-cli pdf: %s is not a folder%s%s\n", output->c_str(),
                     error ? ": " : "", error ? error.message().c_str() : "");
        return kExitFailed;
    }
    const std::string folder = absolute(*output);

    // The documents: read here for their numbers and stylesheets; only readable ones become jobs.
    std::vector<Document> documents;
    std::vector<std::string> paths;
    for (Input& input : expand_inputs(split.operands)) {
        documents.push_back({std::move(input.label), absolute(input.path), std::move(input.error), {}, false});
        if (documents.back().error.empty()) paths.push_back(documents.back().path);
    }
    const std::vector<doclist::Row> rows = doclist::build_rows(paths);
    for (std::size_t d = 0, r = 0; d < documents.size(); ++d) {
        Document& doc = documents[d];
        if (!doc.error.empty()) continue;
        // r moves only for documents whose path went into paths, so rows and documents stay in
        // step. If the second of three inputs failed to expand, rows[0] belongs to the first and
        // rows[1] to the third.
        const doclist::Row& row = rows[r++];
        if (!row.parsed) {
            doc.error = row.error;
            continue;
        }
        doc.number = row.number;
        if (!view || *view == "official") {
            const auto stylesheet = commands::extract_xslt(doc.path);
            // A failed extraction and a document without a stylesheet both give false, so without
            // --view either one gets the detailed view.
            doc.has_stylesheet = stylesheet && stylesheet.value().has_value();
        }
    }

    std::vector<PdfJob> jobs;
    // Maps a job's index back to its document, as the two differ once a failed document has been
    // skipped.
    std::vector<std::size_t> job_document;
    std::set<std::string> taken;
    for (std::size_t d = 0; d < documents.size(); ++d) {
        const Document& doc = documents[d];
        if (!doc.error.empty()) continue;
        const std::string chosen = view ? *view : doc.has_stylesheet ? "official" : "detailed";
        jobs.push_back({doc.path, chosen, folder + "/" + distinct_name(name_base(doc.number, doc.path), taken)});
        job_document.push_back(d);
    }

    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::size_t failed = 0;
    std::size_t done = 0;
    const std::size_t total = documents.size();
    // Counts and reports one failure. The progress line is erased first so that the message does
    // not land in the middle of it.
    const auto fail = [&](const std::string& label, std::string why) {
        ++failed;
        for (char& c : why) c = c == '\n' || c == '\r' ? ' ' : c;  // one line per failure
        while (!why.empty() && why.back() == ' ') why.pop_back();
        if (terminal) std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "%s: %s\n", label.c_str(), why.c_str());
    };
    for (const Document& doc : documents) {
        if (doc.error.empty()) continue;
        // Unreadable documents count as done before any job starts, so with 2 of them among 10 the
        // bar opens at 2/10.
        ++done;
        fail(doc.label, doc.error);
    }

    // When no document is readable, neither a viewer nor a display is looked for, and the summary
    // below still appears.
    if (!jobs.empty()) {
        auto viewer = find_viewer();
        if (!viewer) {
            std::fprintf(stderr, "telvaro-ebelge-cli pdf: %s\n", viewer.error().message.c_str());
            return kExitFailed;
        }
        // Declared outside the inner block so that a private display stays alive until
        // run_pdf_batch has returned.
        std::optional<PrivateDisplay> display;
        if (!has_display()) {
            auto started = PrivateDisplay::start();
            if (!started) {
                std::fprintf(stderr,
                             "telvaro-ebelge-cli pdf: no graphical display: DISPLAY is not set and a private one could not "
                             "be started (%s). The PDFs are made by the viewer's web engine, which needs a display; run "
                             "the command under one, for example:\n  xvfb-run -a telvaro-ebelge-cli pdf ...\n",
                             started.error().message.c_str());
                return kExitFailed;
            }
            display.emplace(std::move(started.value()));
        }
        BatchSettings settings;
        settings.viewer = viewer.value();
        if (display) settings.display = display->name();
        settings.workers = workers;
        settings.time_limit = std::chrono::seconds(timeout);
        if (terminal) show_progress(done, total, "");
        // The counters are plain variables changed without a lock, so this callback depends on
        // being called one at a time. Successes are listed on stdout only when stderr is not a
        // terminal; otherwise the bar stands for them.
        run_pdf_batch(jobs, settings, [&](std::size_t index, const Result<Done>& outcome) {
            const Document& doc = documents[job_document[index]];
            ++done;
            if (!outcome) {
                fail(doc.label, outcome.error().message);
            } else if (!terminal) {
                std::printf("%s: %s\n", doc.label.c_str(), jobs[index].output.c_str());
                std::fflush(stdout);
            }
            if (terminal) show_progress(done, total, file_name(doc.label));
        });
    }
    if (terminal) std::fputs("\r\033[K", stderr);
    // Both kinds of failure are subtracted: 10 documents with 2 unreadable and 1 failed job give
    // "7 of 10" and ", 3 failed".
    std::fprintf(stderr, "%zu of %zu PDFs written to %s%s\n", total - failed, total, folder.c_str(),
                 failed ? (", " + std::to_string(failed) + " failed").c_str() : "");
    return failed ? kExitFailed : kExitOk;
}

}  // namespace ebelge::cli
