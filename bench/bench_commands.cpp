// Times the host commands on files and compares them with a bare expat parse and `xmllint --noout`
// of the same bytes, all measured in this run. Prints median time, MB/s, ratios and peak memory.
//
// usage: bench_commands [--runs N] FILE...
//        bench_commands --once COMMAND FILE REPORT   (internal: one call; writes its peak memory)
#include <expat.h>
#include <time.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/commands.hpp"
#include "lib/dispatch/document_replies.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string read_all(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(std::max(0L, std::ftell(f))));
        std::fseek(f, 0, SEEK_SET);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    return bytes;
}

// The reference: read the file and run expat over it in namespace mode, with no handlers.
bool bare_expat_parse(const std::string& path) {
    const std::string bytes = read_all(path);
    XML_Parser p = XML_ParserCreateNS("UTF-8", '\x1f');
    const bool ok = XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(p);
    return ok;
}

int run_process(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double median_ms(int runs, const std::function<void()>& fn) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        fn();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Median wall and CPU time of a call and of the bare expat parse, run in turns so that both
// see the same load on a shared machine. CPU time is this thread's (the calls run on it).
struct Paired {
    double wall_ms, cpu_ms, expat_wall_ms, expat_cpu_ms;
};
Paired paired_medians(int runs, const std::function<void()>& fn, const std::function<void()>& expat) {
    std::vector<double> wall, cpu, expat_wall, expat_cpu;
    const auto time = [](const std::function<void()>& f, std::vector<double>& w, std::vector<double>& c) {
        const double cpu_start = thread_cpu_ms();
        const auto start = Clock::now();
        f();
        w.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        c.push_back(thread_cpu_ms() - cpu_start);
    };
    for (int i = 0; i < runs; ++i) {
        time(expat, expat_wall, expat_cpu);
        time(fn, wall, cpu);
    }
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(wall), median(cpu), median(expat_wall), median(expat_cpu)};
}

ebelge::dispatch::JsonReply call(const std::string& command, const std::string& path) {
    if (command == "parse_ebelge") return ebelge::dispatch::parse_ebelge(path);
    if (command == "validate_xml") return ebelge::dispatch::validate_xml(path);
    if (command == "extract_xslt") return ebelge::dispatch::extract_xslt(path);
    if (command == "extract_from_zip") return ebelge::dispatch::extract_from_zip(path);
    if (command == "expat") return {bare_expat_parse(path), ""};
    return {};
}

// This process's peak resident memory in KiB (VmHWM belongs to the address space made at exec,
// unlike ru_maxrss, which a spawned child inherits from its parent).
long own_peak_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Peak resident memory, in KiB, of a fresh process that makes one call.
long peak_kib(const std::string& self, const std::string& command, const std::string& path) {
    const std::string report = "/tmp/bench_commands_peak." + std::to_string(getpid());
    if (run_process({self, "--once", command, path, report}) < 0) return -1;
    std::ifstream in(report);
    long kib = -1;
    in >> kib;
    std::remove(report.c_str());
    return kib;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--once") == 0) {
        call(argv[2], argv[3]);
        std::ofstream(argv[4]) << own_peak_kib() << "\n";
        return 0;
    }
    int runs = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else files.emplace_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: bench_commands [--runs N] FILE...\n");
        return 2;
    }
    for (const auto& path : files) {
        if (read_all(path).empty()) {
            std::fprintf(stderr, "bench_commands: %s is missing or empty\n", path.c_str());
            return 2;
        }
    }
    const std::string self = argv[0];
    const long idle_kib = peak_kib(self, "none", "/dev/null");
    std::printf("%-44s %-16s %10s %9s %8s %8s %8s %10s %8s\n", "file", "command", "median ms", "MB/s", "x expat",
                "cpu x", "x xmllint", "peak MiB", "x size");
    for (const auto& path : files) {
        const double mb = static_cast<double>(read_all(path).size()) / 1e6;
        const bool is_zip = path.size() > 4 && path.compare(path.size() - 4, 4, ".zip") == 0;
        const double expat_ms = is_zip ? 0 : median_ms(runs, [&] { bare_expat_parse(path); });
        const double xmllint_ms =
            is_zip ? 0 : median_ms(runs, [&] { run_process({"xmllint", "--noout", "--huge", path}); });
        std::string name = path.substr(path.find_last_of('/') + 1);
        if (name.size() > 44) name = name.substr(0, 41) + "...";
        const std::vector<std::string> commands =
            is_zip ? std::vector<std::string>{"extract_from_zip"}
                   : std::vector<std::string>{"expat", "parse_ebelge", "validate_xml", "extract_xslt"};
        for (const auto& command : commands) {
            // Each command against an expat parse timed in turn with it: the ratios of this row.
            Paired paired{expat_ms, 0, expat_ms, 0};
            if (command != "expat") paired = paired_medians(runs, [&] { call(command, path); }, [&] { bare_expat_parse(path); });
            const double ms = paired.wall_ms;
            const double cpu_ratio = paired.expat_cpu_ms > 0 ? paired.cpu_ms / paired.expat_cpu_ms : 1.0;
            const long peak = peak_kib(self, command, path);
            const double peak_mib = static_cast<double>(peak) / 1024.0;
            const double over_idle = static_cast<double>(peak - idle_kib) * 1024.0 / (mb * 1e6);
            if (is_zip)
                std::printf("%-44s %-16s %10.2f %9.1f %8s %8s %8s %10.1f %8.2f\n", name.c_str(), command.c_str(), ms,
                            mb / (ms / 1000), "-", "-", "-", peak_mib, over_idle);
            else
                std::printf("%-44s %-16s %10.2f %9.1f %8.2f %8.2f %8.2f %10.1f %8.2f\n", name.c_str(), command.c_str(),
                            ms, mb / (ms / 1000), ms / paired.expat_wall_ms, cpu_ratio, ms / xmllint_ms, peak_mib,
                            over_idle);
        }
        if (!is_zip)
            std::printf("%-44s %-16s %10.2f %9.1f %8.2f %8s %8s\n", name.c_str(), "xmllint --noout", xmllint_ms,
                        mb / (xmllint_ms / 1000), xmllint_ms / expat_ms, "-", "1.00");
    }
    std::printf("\n'x expat' and 'x xmllint': median time over that reference, measured in this run; each\n"
                "command's runs alternate with expat's. 'cpu x': the same ratio in CPU time, which the load of a\n"
                "shared machine does not change.\n"
                "'x size': peak memory above an idle process, over the file size.\n");
    return 0;
}
