// What the document checks cost: check_document against parse_ebelge on the same file, and
// read_document with the checks against read_document without them, each pair timed in turns in
// this run so both see the same load. Targets: check_document ≤ 0.3 × parse_ebelge, read_document
// with checks ≤ 1.15 × without.
//
// Beside them, from the same run: the floor every command that reads a document pays (the file
// read into the parser's buffer and parsed, every root child dropped as it ends: check_document
// without its checks), and the window's pair, read_document {checks: "later"} and the
// check_document that finishes from what it left. Each figure is the median of N runs, in wall
// time and in the calling thread's CPU time (which a loaded machine disturbs much less).
//
// usage: bench_checks [--runs N] FILE...
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/checks_later.hpp"
#include "commands/commands.hpp"
#include "commands/document_reading.hpp"
#include "parser/xml_dom.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Timing {
    double wall_ms = 0, cpu_ms = 0;
};

struct Sampler {
    std::vector<double> wall, cpu;
    void run(const std::function<void()>& f) {
        const auto start = Clock::now();
        const double cpu_start = thread_cpu_ms();
        f();
        cpu.push_back(thread_cpu_ms() - cpu_start);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    Timing median() {
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
    }
};

// Drops every root child as it ends: the parse alone, as check_document's own handler sees it.
struct DropAll final : ebelge::xml::RootChildHandler {
    bool take(ebelge::xml::Node) override { return true; }
};

void read_and_parse(const std::string& file) {
    ebelge::xml::Document tree;
    const ebelge::commands::PreparedFile prepared = ebelge::commands::prepare_file(file, tree);
    DropAll drop;
    if (!prepared.text) (void)tree.load_prepared(prepared.length, &drop);
}

void row(const char* what, Timing a, Timing b, const char* target) {
    std::printf("  %-44s %9.1f / %9.1f ms = %5.2fx   cpu %8.1f / %8.1f ms = %5.2fx   %s\n", what, a.wall_ms, b.wall_ms,
                a.wall_ms / b.wall_ms, a.cpu_ms, b.cpu_ms, a.cpu_ms / b.cpu_ms, target);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else files.emplace_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: bench_checks [--runs N] FILE...\n");
        return 2;
    }
    for (const std::string& file : files) {
        if (!ebelge::commands::check_document(file)) {
            std::fprintf(stderr, "%s: not a document the checks read\n", file.c_str());
            return 1;
        }
        ebelge::commands::ChecksLater later;
        Sampler parse, check, floor, read, read_checked, read_later, finish;
        // In turns, so that every measure sees the same load.
        for (int i = 0; i < runs; ++i) {
            parse.run([&] { (void)ebelge::commands::parse_ebelge(file); });
            check.run([&] { (void)ebelge::commands::check_document(file); });
            floor.run([&] { read_and_parse(file); });
            read.run([&] { (void)ebelge::commands::read_document(file, false); });
            read_checked.run([&] { (void)ebelge::commands::read_document(file, true); });
            read_later.run([&] { (void)ebelge::commands::read_document(file, later); });
            finish.run([&] { (void)ebelge::commands::check_document(file, later); });
        }
        const Timing p = parse.median(), r = read.median();
        std::printf("%s (median of %d)\n", file.c_str(), runs);
        row("check_document / parse_ebelge", check.median(), p, "target <= 0.30x");
        row("  floor: read + parse alone / parse_ebelge", floor.median(), p, "");
        row("read_document with checks / without", read_checked.median(), r, "target <= 1.15x");
        row("window: read_document, checks later / without", read_later.median(), r, "(the document's reply)");
        row("window: check_document after it / parse_ebelge", finish.median(), p, "(the checks' reply)");
    }
    return 0;
}
