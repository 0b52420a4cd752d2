// What the document checks cost: check_document against parse_ebelge on the same file, and
// read_document with the checks against read_document without them, each pair timed in turns in
// this run so both see the same load. Targets: check_document ≤ 0.3 × parse_ebelge (the checks'
// own share, read_document with minus without, is printed beside it), read_document with checks
// ≤ 1.15 × without.
//
// usage: bench_checks [--runs N] FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/commands.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Pair {
    double first_ms, second_ms;
};

// Medians of two calls run in turns.
Pair paired(int runs, const std::function<void()>& first, const std::function<void()>& second) {
    std::vector<double> a, b;
    const auto time = [](const std::function<void()>& f, std::vector<double>& out) {
        const auto start = Clock::now();
        f();
        out.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    };
    for (int i = 0; i < runs; ++i) {
        time(first, a);
        time(second, b);
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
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
    std::printf("%-48s %12s %12s %7s %14s %14s %7s %9s\n", "file", "parse ms", "check ms", "ratio", "read ms",
                "read+chk ms", "ratio", "own/parse");
    for (const std::string& file : files) {
        if (!ebelge::commands::check_document(file)) {
            std::fprintf(stderr, "%s: not a document the checks read\n", file.c_str());
            return 1;
        }
        const Pair check = paired(runs, [&] { ebelge::commands::parse_ebelge(file); },
                                  [&] { (void)ebelge::commands::check_document(file); });
        const Pair read = paired(runs, [&] { ebelge::commands::read_document(file, false); },
                                 [&] { ebelge::commands::read_document(file, true); });
        const std::string name = file.size() > 48 ? "…" + file.substr(file.size() - 46) : file;
        std::printf("%-48s %12.1f %12.1f %6.2fx %14.1f %14.1f %6.2fx %8.2fx\n", name.c_str(), check.first_ms,
                    check.second_ms, check.second_ms / check.first_ms, read.first_ms, read.second_ms,
                    read.second_ms / read.first_ms, (read.second_ms - read.first_ms) / check.first_ms);
    }
    std::printf("targets: check/parse <= 0.30x, read+checks/read <= 1.15x\n");
    return 0;
}
