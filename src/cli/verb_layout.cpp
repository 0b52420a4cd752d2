// layout [--json] [--jobs N] [--timeout SECONDS] FILE|ARCHIVE...: does each document's official
// page tell the truth? The page is made and settled by the viewer's web engine, as the window
// shows it, and its QR codes and text are compared with the document's data. One line per
// document with its counts, then one line per finding; --json gives one record per document.
// Exit status 1 when any page disagrees with its data (an "error" finding) or cannot be made.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "checks/layout/layout_json.hpp"
#include "checks/report_json.hpp"
#include "cli/inputs.hpp"
#include "cli/layout_pages.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "model/json_writer.hpp"

namespace ebelge::cli {
namespace {

constexpr std::array kOptions{ValueOption{"-j", "--jobs"}, ValueOption{"", "--timeout"}};

std::string absolute(const std::string& path) {
    std::error_code error;
    const auto made = std::filesystem::absolute(path, error);
    return error ? path : made.lexically_normal().string();
}

unsigned number_or(const std::string* text, unsigned fallback, unsigned low, unsigned high, bool& ok) {
    if (!text) return fallback;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text->c_str(), &end, 10);
    ok = !text->empty() && *end == '\0' && v >= low && v <= high;
    return static_cast<unsigned>(v);
}

}  // namespace

int run_layout(CommandService&, std::span<const std::string> args) {
    // --json is a switch; the rest are options with values.
    bool json = false;
    std::vector<std::string> rest;
    bool options_done = false;
    for (const std::string& arg : args) {
        if (arg == "--") options_done = true;
        if (!options_done && arg == "--json") {
            json = true;
            continue;
        }
        rest.push_back(arg);
    }
    const Result<SplitArguments> line = split_arguments(rest, kOptions);
    if (!line) return usage_error("layout", line.error().message);
    const SplitArguments& split = line.value();
    if (split.operands.empty()) return usage_error("layout", "expects at least one FILE or ARCHIVE");
    bool ok = true;
    const unsigned workers = number_or(split.value("--jobs"), std::max(1u, std::thread::hardware_concurrency()), 1, 64, ok);
    if (!ok) return usage_error("layout", "--jobs is a number from 1 to 64");
    const unsigned timeout = number_or(split.value("--timeout"), 60, 1, 86400, ok);
    if (!ok) return usage_error("layout", "--timeout is a number of seconds");

    std::vector<Input> inputs = expand_inputs(split.operands);
    std::vector<std::string> paths;
    for (const Input& input : inputs) {
        if (input.error.empty()) paths.push_back(absolute(input.path));
    }
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    auto reports = layout_reports(paths, workers, std::chrono::seconds(timeout), [&](std::size_t done) {
        if (terminal) std::fprintf(stderr, "\r\033[K%zu/%zu", done, paths.size());
    });
    if (terminal) std::fputs("\r\033[K", stderr);
    if (!reports) {
        std::fprintf(stderr, "telvaro-ebelge-cli layout: %s\n", reports.error().message.c_str());
        return kExitFailed;
    }
    bool failed = false;
    std::size_t at = 0;
    for (const Input& input : inputs) {
        LayoutOutcome outcome;
        if (!input.error.empty()) {
            outcome.error = input.error;
        } else {
            outcome = std::move(reports.value()[at++]);
        }
        if (!outcome.report) {
            failed = true;
            if (json) {
                std::printf("{\"file\":%s,\"error\":%s}\n", json_string(input.label).c_str(), json_string(outcome.error).c_str());
            } else {
                std::printf("%s: resmi görünüm denetlenemedi: %s\n", input.label.c_str(), outcome.error.c_str());
            }
            continue;
        }
        const auto& report = *outcome.report;
        std::size_t errors = 0, warnings = 0, infos = 0;
        for (const auto& f : report.findings) {
            errors += f.severity == checks::Severity::Error;
            warnings += f.severity == checks::Severity::Warning;
            infos += f.severity == checks::Severity::Info;
        }
        failed = failed || errors > 0;
        if (json) {
            std::printf("{\"file\":%s,\"layout\":%s}\n", json_string(input.label).c_str(), checks::layout::to_json(report).c_str());
            continue;
        }
        std::printf("%s: %zu hata, %zu uyarı, %zu bilgi\n", input.label.c_str(), errors, warnings, infos);
        for (const auto& f : report.findings) {
            std::printf("  %s %s: %s\n", std::string(checks::severity_name(f.severity)).c_str(), f.rule.c_str(), f.text.c_str());
        }
    }
    std::fflush(stdout);
    return failed ? kExitFailed : kExitOk;
}

}  // namespace ebelge::cli
