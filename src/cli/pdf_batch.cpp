#include "cli/pdf_batch.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <rapidjson/document.h>

#include "model/json_writer.hpp"

extern char** environ;

namespace ebelge::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kReportPrefix = "telvaro-print-batch: ";
constexpr std::size_t kKeptErrorBytes = 2048;

std::string os_text(int error) { return std::strerror(error); }

// The environment of a child: ours, with the given NAME=value entries put over it.
std::vector<std::string> child_environment(const std::vector<std::string>& over) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        bool replaced = false;
        for (const std::string& o : over) {
            if (text.substr(0, text.find('=') + 1) == std::string_view(o).substr(0, o.find('=') + 1)) replaced = true;
        }
        if (!replaced) env.emplace_back(text);
    }
    env.insert(env.end(), over.begin(), over.end());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

void stop_process(pid_t pid, bool group) {
    if (pid <= 0) return;
    ::kill(group ? -pid : pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// One viewer in the batch mode, with its stdin, stdout and stderr.
class Viewer {
public:
    Viewer() = default;
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;
    ~Viewer() { close(); }

    bool running() const { return pid_ > 0; }

    std::string start(const BatchSettings& settings) {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return os_text(errno);
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return os_text(errno);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A group of its own: a viewer that runs over its time goes with its web processes.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        std::vector<std::string> over{"TELVARO_EBELGE_PRINT_BATCH=1"};
        if (settings.display) {
            over.push_back("DISPLAY=" + *settings.display);
            over.push_back("GDK_BACKEND=x11");
            over.push_back("WAYLAND_DISPLAY=");
        }
        std::vector<std::string> env = child_environment(over);
        std::vector<std::string> argv_texts{settings.viewer};
        auto argv = pointers(argv_texts);
        auto envp = pointers(env);
        pid_t pid = -1;
        const int failed = ::posix_spawn(&pid, settings.viewer.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        if (failed != 0) {
            ::close(in[1]);
            ::close(out[0]);
            ::close(err[0]);
            return "the viewer " + settings.viewer + " could not start: " + os_text(failed);
        }
        pid_ = pid;
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        for (int fd : {out_, err_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        out_buffer_.clear();
        errors_.clear();
        return {};
    }

    bool send(const std::string& line) {
        std::string_view rest = line;
        while (!rest.empty()) {
            const ssize_t n = ::write(in_, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    enum class Wait { Report, TimedOut, Ended };

    // The next report line (without its prefix), until `deadline`.
    Wait next_report(Clock::time_point deadline, std::string& report) {
        for (;;) {
            const std::size_t newline = out_buffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = out_buffer_.substr(0, newline);
                out_buffer_.erase(0, newline + 1);
                if (line.rfind(kReportPrefix, 0) == 0) {
                    report = line.substr(kReportPrefix.size());
                    return Wait::Report;
                }
                continue;  // anything else a library printed
            }
            if (out_ < 0) return Wait::Ended;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return Wait::TimedOut;
            pollfd watch[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            const int ready = ::poll(watch, err_ >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (ready < 0 && errno != EINTR) return Wait::Ended;
            if (ready <= 0) continue;
            if (err_ >= 0 && watch[1].revents) drain(err_, errors_, true);
            if (watch[0].revents) drain(out_, out_buffer_, false);
        }
    }

    // What the viewer last said on stderr, on one line.
    std::string last_words() {
        if (err_ >= 0) drain(err_, errors_, true);
        std::string text = errors_;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        const std::size_t last = text.rfind('\n');
        return last == std::string::npos ? text : text.substr(last + 1);
    }

    // Ends the viewer at once, with its web processes.
    void kill() {
        stop_process(pid_, true);
        pid_ = -1;
        close();
    }

    // No more jobs: the viewer ends by itself; it is stopped if it does not.
    void close() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
        if (pid_ > 0) {
            const auto until = Clock::now() + std::chrono::seconds(5);
            int status = 0;
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (Clock::now() > until) {
                    stop_process(pid_, true);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            pid_ = -1;
        }
        for (int* fd : {&out_, &err_}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }

private:
    void drain(int& fd, std::string& into, bool keep_tail) {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                into.append(buffer, static_cast<std::size_t>(n));
                if (keep_tail && into.size() > kKeptErrorBytes) into.erase(0, into.size() - kKeptErrorBytes);
                continue;
            }
            if (n < 0 && (errno == EINTR)) continue;
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                ::close(fd);
                fd = -1;
            }
            return;
        }
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string out_buffer_;
    std::string errors_;
};

PdfOutcome outcome_of(const std::string& report) {
    rapidjson::Document doc;
    doc.Parse(report.data(), report.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("ok") || !doc["ok"].IsBool()) {
        return {false, "the viewer answered something unexpected: " + report};
    }
    if (doc["ok"].GetBool()) {
        const auto page = doc.FindMember("page");
        if (page != doc.MemberEnd() && page->value.IsString()) {
            return {true, {}, std::string(page->value.GetString(), page->value.GetStringLength())};
        }
        return {true, {}};
    }
    const auto error = doc.FindMember("error");
    return {false, error != doc.MemberEnd() && error->value.IsString() ? error->value.GetString() : "failed"};
}

// A viewer stopped in the middle of a job may leave its temporary file beside the output
// (".<name>.tmp-<random>"): it goes.
void remove_partials(const std::string& output) {
    const std::size_t slash = output.rfind('/');
    const std::string folder = output.substr(0, slash + 1);
    const std::string prefix = "." + output.substr(slash + 1) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::string_view(entry->d_name).rfind(prefix, 0) == 0) ::unlink((folder + entry->d_name).c_str());
    }
    ::closedir(dir);
}

std::string seconds_text(std::chrono::milliseconds limit) {
    const auto count = limit.count();
    return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

}  // namespace

void run_pdf_batch(const std::vector<PdfJob>& jobs, const BatchSettings& settings,
                   const std::function<void(std::size_t, const PdfOutcome&)>& finished) {
    std::atomic<std::size_t> next{0};
    std::mutex report_mutex;
    const auto report = [&](std::size_t index, const PdfOutcome& outcome) {
        std::lock_guard lock(report_mutex);
        finished(index, outcome);
    };
    const auto worker = [&] {
        Viewer viewer;
        for (std::size_t index; (index = next.fetch_add(1)) < jobs.size();) {
            const PdfJob& job = jobs[index];
            const auto deadline = Clock::now() + settings.time_limit;
            if (!viewer.running()) {
                const std::string failed = viewer.start(settings);
                if (!failed.empty()) {
                    report(index, {false, failed});
                    continue;
                }
            }
            const std::string line = "{\"file\":" + json_string(job.input) + ",\"view\":" + json_string(job.view) +
                                     ",\"output\":" + json_string(job.output) + "}\n";
            std::string answer;
            Viewer::Wait waited = viewer.send(line) ? viewer.next_report(deadline, answer) : Viewer::Wait::Ended;
            if (waited == Viewer::Wait::Report) {
                report(index, outcome_of(answer));
                continue;
            }
            std::string why;
            if (waited == Viewer::Wait::TimedOut) {
                why = "not done within the time limit of " + seconds_text(settings.time_limit);
            } else {
                const std::string words = viewer.last_words();
                why = "the viewer stopped" + (words.empty() ? std::string() : ": " + words);
            }
            viewer.kill();
            remove_partials(job.output);
            report(index, {false, why});
        }
    };
    const unsigned count = std::max(1u, std::min<unsigned>(settings.workers, static_cast<unsigned>(jobs.size())));
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < count; ++i) threads.emplace_back(worker);
    worker();
    for (auto& thread : threads) thread.join();
}

Result<std::string> find_viewer() {
    if (const char* chosen = std::getenv("TELVARO_EBELGE_VIEWER"); chosen && *chosen) return std::string(chosen);
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string path(self, static_cast<std::size_t>(n));
        path = path.substr(0, path.rfind('/') + 1) + "telvaro-ebelge";
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    const std::string on_path = find_on_path("telvaro-ebelge");
    if (!on_path.empty()) return on_path;
    return HostError{ErrorCode::Unsupported,
                     "the viewer program telvaro-ebelge was not found beside telvaro-ebelge-cli or on PATH; "
                     "PDFs are made by its web engine"};
}

std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + program;
        struct stat st{};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

Result<PrivateDisplay> PrivateDisplay::start() {
    const std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty()) return HostError{ErrorCode::Unsupported, "Xvfb is not installed"};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return HostError{ErrorCode::IoError, "no pipe for Xvfb: " + os_text(errno)};
    std::vector<std::string> argv_texts{xvfb, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"};
    auto argv = pointers(argv_texts);
    // Forked by hand for the one thing posix_spawn cannot ask: Xvfb ends with us, however we end.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
            ::dup2(null, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        // The display number's pipe as fd 3, kept open across exec.
        if (fds[1] == 3 ? ::fcntl(3, F_SETFD, 0) < 0 : ::dup2(fds[1], 3) < 0) ::_exit(127);
        ::execv(xvfb.c_str(), argv.data());
        ::_exit(127);
    }
    const int failed = pid < 0 ? errno : 0;
    ::close(fds[1]);
    if (failed != 0) {
        ::close(fds[0]);
        return HostError{ErrorCode::Unsupported, "Xvfb could not start: " + os_text(failed)};
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd watch{fds[0], POLLIN, 0};
        if (::poll(&watch, 1, 500) <= 0) continue;
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        stop_process(pid, false);
        return HostError{ErrorCode::Unsupported, "Xvfb did not start a display"};
    }
    return PrivateDisplay(pid, ":" + number);
}

PrivateDisplay::PrivateDisplay(PrivateDisplay&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), name_(std::move(other.name_)) {}

PrivateDisplay::~PrivateDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (Clock::now() > until) {
            stop_process(pid_, false);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace ebelge::cli
