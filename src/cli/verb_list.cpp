// list FILE|ARCHIVE... [--csv | --xlsx OUT | --json]: the document list the window shows, one
// row per document, written by the same code as the window's export.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "cli/inputs.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "commands/document_list.hpp"

namespace ebelge::cli {

namespace {

// One progress line on a terminal: "[#####.....] 312/1000".
void show_progress(std::size_t done, std::size_t total) {
    // Both counts are unsigned, so done must not exceed total, or width - filled would wrap. For
    // 312 of 1000, 312 * 30 / 1000 rounds down to 9 marks and 21 dots; a total of zero shows a
    // full bar instead of dividing by zero.
    constexpr std::size_t width = 30;
    const std::size_t filled = total == 0 ? width : done * width / total;
    std::string bar(filled, '#');
    bar.append(width - filled, '.');
    std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done, total);
    std::fflush(stderr);
}

// fwrite may only fill the stdio buffer, so a full disk can first show up in the flush. Both
// results are checked, and errno is left for the caller's message.
bool write_stdout(const std::string& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) return false;
    return std::fflush(stdout) == 0;
}

}  // namespace

int run_list(CommandService&, std::span<const std::string> args) {
    enum class Output { Csv, Xlsx, Json } output = Output::Csv;
    std::string xlsx_path;
    int chosen = 0;
    std::vector<std::string> operands;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // An empty word and a lone "-" count as operands, and so does everything after "--", so a
        // file whose name starts with a dash can still be given.
        if (options_ended || word.empty() || word.front() != '-' || word == "-") {
            operands.push_back(word);
        } else if (word == "--") {
            options_ended = true;
        } else if (word == "--csv") {
            output = Output::Csv;
            ++chosen;
        } else if (word == "--json") {
            output = Output::Json;
            ++chosen;
        } else if (word == "--xlsx" || word.rfind("--xlsx=", 0) == 0) {
            if (word == "--xlsx") {
                if (i + 1 == args.size()) return usage_error("list", "option '--xlsx' needs a value");
                // The next word is taken as the path whatever it looks like, and ++i keeps the
                // loop from reading it again as an option or operand.
                xlsx_path = args[++i];
            } else {
                xlsx_path = word.substr(7);
            }
            output = Output::Xlsx;
            ++chosen;
        } else {
            return usage_error("list", "unknown option '" + word + "'");
        }
    }
    if (operands.empty()) return usage_error("list", "expects at least one FILE or ARCHIVE");
    // The counter goes up per option, not per distinct format, so even "--csv --csv" is turned
    // down.
    if (chosen > 1) return usage_error("list", "choose one of --csv, --xlsx OUT, --json");

    // Archives contribute their XML entries; an archive that cannot be extracted is an error row.
    std::vector<std::string> paths;
    std::vector<std::pair<std::size_t, doclist::Row>> archive_errors;  // inserted before paths[index]
    for (Input& input : expand_inputs(operands)) {
        if (input.error.empty()) {
            paths.push_back(std::move(input.path));
        } else {
            // The number of paths so far marks where the error row belongs. For a.xml, bad.zip,
            // b.xml the error gets index 1, because one path comes before it.
            archive_errors.emplace_back(paths.size(), doclist::error_row(input.label, input.error));
        }
    }

    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::vector<doclist::Row> built =
        doclist::build_rows(paths, 0, terminal ? doclist::Progress(show_progress) : doclist::Progress());
    if (terminal) std::fputc('\n', stderr);
    std::vector<doclist::Row> rows;
    rows.reserve(built.size() + archive_errors.size());
    std::size_t next_error = 0;
    // The loop runs one step past the last row, since an archive that fails at the end has an
    // index equal to built.size(). The merge relies on build_rows giving one row per path in the
    // same order.
    for (std::size_t i = 0; i <= built.size(); ++i) {
        while (next_error < archive_errors.size() && archive_errors[next_error].first == i)
            rows.push_back(std::move(archive_errors[next_error++].second));
        if (i < built.size()) rows.push_back(std::move(built[i]));
    }

    int status = kExitOk;
    for (const auto& row : rows) {
        // A failed document is named on stderr and changes the exit status, yet its row stays in
        // the exported list.
        if (!row.parsed) {
            status = kExitFailed;
            std::fprintf(stderr, "%s: %s\n", row.file_path.c_str(), row.error.c_str());
        }
    }

    // A file size limit makes the write fail with an error instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (output == Output::Xlsx) {
        const auto written = doclist::write_file(rows, doclist::Format::Xlsx, xlsx_path);
        if (!written) {
            std::fprintf(stderr, "telvaro-ebelge-cli list: %s\n", written.error().text().c_str());
            return kExitFailed;
        }
        return status;
    }
    std::string text;
    if (output == Output::Csv) {
        text = doclist::to_csv(rows);
    } else {
        for (const auto& row : rows) text.append(doclist::to_json(row)).push_back('\n');
    }
    if (!write_stdout(text)) {
        std::fprintf(stderr, "telvaro-ebelge-cli list: cannot write to standard output: %s\n", std::strerror(errno));
        return kExitFailed;
    }
    return status;
}

}  // namespace ebelge::cli
