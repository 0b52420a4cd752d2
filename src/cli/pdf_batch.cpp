/*
 * Drives viewer processes that take print jobs as JSON lines on stdin and answer with prefixed
 * lines on stdout. run_pdf_batch lets several workers draw jobs from one shared counter; each
 * worker keeps one viewer alive from job to job and replaces it after a timeout or a crash. The
 * rest of the code finds the viewer program and, where the environment names no display, runs a
 * private Xvfb. That display must outlive the batch, since its destructor stops the server.
 */
#include "cli/pdf_batch.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

#include "transform/child_process.hpp"

namespace ebelge::cli {
namespace {

using transform::ChildProcess;
using transform::Clock;
using transform::Polled;

// Only the tail of stderr is held, so a talkative viewer cannot grow the buffer without end.
constexpr std::size_t kKeptErrorBytes = 2048;

std::string os_text(int error) { return std::strerror(error); }

// The pointers lead into `texts`, which must stay unchanged until exec. The closing null is how
// execv finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// The guard matters because kill treats 0 as the caller's process group and -1 as every process it
// may signal. The wait then reaps the child, so no zombie stays behind.
void stop_process(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// One viewer in the batch mode, with its stdin, stdout and stderr.
class Viewer {
public:
    bool running() const { return process_.has_value(); }

    // Returns an empty string on success, otherwise the reason as text for the job's error.
    std::string start(const BatchSettings& settings) {
        transform::SpawnOptions options;
        options.argv = {settings.viewer};
        options.environment = {"TELVARO_EBELGE_PRINT_BATCH=1"};
        // A private display is an X server, so GTK is held to its X11 backend and kept off any
        // Wayland session.
        if (settings.display) {
            options.environment.push_back("DISPLAY=" + *settings.display);
            options.environment.push_back("GDK_BACKEND=x11");
            options.environment.push_back("WAYLAND_DISPLAY=");
        }
        options.wiring = transform::SpawnOptions::Wiring::pipes;
        // A group of its own: a viewer that runs over its time goes with its web processes.
        options.own_group = true;
        auto started = ChildProcess::spawn(options);
        if (!started) {
            const HostError& error = started.error();
            return error.code == ErrorCode::IoError ? error.message
                                                    : "the viewer " + settings.viewer + " could not start: " + error.message;
        }
        process_.emplace(std::move(started).value());
        // The same object starts again after kill(), and output left from the former process could
        // pass for an answer from the new one.
        out_buffer_.clear();
        errors_.clear();
        out_open_ = err_open_ = true;
        return {};
    }

    bool send(const std::string& line) { return transform::write_all(process_->input(), line); }

    enum class Wait { Report, TimedOut, Ended };

    // The next report line (without its prefix), until `deadline`.
    Wait next_report(Clock::time_point deadline, std::string& report) {
        for (;;) {
            // Buffered lines are used up before polling, since one read may bring several. With
            // "noise\n" and then a report line in the buffer, the first is dropped and the second
            // returned without a wait.
            const std::size_t newline = out_buffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = out_buffer_.substr(0, newline);
                out_buffer_.erase(0, newline + 1);
                if (line.rfind(shell::kBatchReportPrefix, 0) == 0) {
                    report = line.substr(shell::kBatchReportPrefix.size());
                    return Wait::Report;
                }
                continue;  // anything else a library printed
            }
            // Tested only when no full line is left, so a report written just before the viewer
            // exited is still delivered.
            if (!out_open_) return Wait::Ended;
            pollfd watch[2] = {{process_->output(), POLLIN, 0}, {process_->errors(), POLLIN, 0}};
            // stderr is second in the array so that it can be left out once closed; its hang-up
            // would otherwise wake each poll at once.
            const Polled polled = transform::poll_once(watch, err_open_ ? 2 : 1, deadline);
            if (polled == Polled::deadline_passed) return Wait::TimedOut;
            if (polled == Polled::failed) return Wait::Ended;
            if (polled == Polled::idle) continue;
            // stderr is read during the wait as well, because a viewer blocked on a full pipe
            // would never finish its job.
            if (err_open_ && watch[1].revents) err_open_ = drain(process_->errors(), errors_, true);
            if (watch[0].revents) out_open_ = drain(process_->output(), out_buffer_, false);
        }
    }

    // What the viewer last said on stderr, on one line.
    std::string last_words() {
        // Needs the live `process_`, so it must be called before kill(). Trailing newlines are cut
        // first, or the search for the last line would find an empty one: "a\nno display\n" gives
        // "no display".
        if (err_open_) err_open_ = drain(process_->errors(), errors_, true);
        std::string text = errors_;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        const std::size_t last = text.rfind('\n');
        return last == std::string::npos ? text : text.substr(last + 1);
    }

    // Ends the viewer at once, with its web processes.
    void kill() {
        if (!process_) return;
        process_->kill();
        // Reaping follows the kill so that the process is gone before its handle is dropped and
        // the caller clears up its files.
        process_->reap();
        process_.reset();
    }

    // No more jobs: the viewer ends by itself; it is stopped if it does not.
    void close() {
        if (!process_) return;
        // Waits up to five seconds. The destructor comes here too, so a worker ends only when its
        // viewer has.
        process_->reap_by(Clock::now() + std::chrono::seconds(5));
        process_.reset();
    }

    ~Viewer() { close(); }

private:
    // Reads what is there; false once the stream has ended.
    static bool drain(int fd, std::string& into, bool keep_tail) {
        char buffer[16384];
        for (;;) {
            // Reading goes on until EAGAIN, so the descriptor must be non-blocking; a blocking one
            // would hold the loop here past the caller's deadline.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                into.append(buffer, static_cast<std::size_t>(n));
                // With 3000 bytes collected, the first 952 go and the last 2048 stay.
                if (keep_tail && into.size() > kKeptErrorBytes) into.erase(0, into.size() - kKeptErrorBytes);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // EAGAIN means empty for now and keeps the stream open; end of file or another error
            // closes it.
            return !(n == 0 || (n < 0 && errno != EAGAIN));
        }
    }

    std::optional<ChildProcess> process_;
    bool out_open_ = false;
    bool err_open_ = false;
    std::string out_buffer_;
    std::string errors_;
};

// A viewer stopped in the middle of a job may leave its temporary file beside the output
// (".<name>.tmp-<random>"): it goes.
void remove_partials(const std::string& output) {
    // "/out/a.pdf" gives the folder "/out/" and the prefix ".a.pdf.tmp-". The path needs its
    // folder part: without a slash the folder is empty and opendir fails, so nothing is removed.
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

// 60000 ms becomes "60 s", while 60250 ms stays "60250 ms" so that no fraction is lost.
std::string seconds_text(std::chrono::milliseconds limit) {
    const auto count = limit.count();
    return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

}  // namespace

// Blocks until each job has had one call to `finished`, which comes in order of completion, not of
// index, and may come from a worker thread. `settings.page` is called outside the lock, before
// `finished` for the same index.
void run_pdf_batch(const std::vector<PdfJob>& jobs, const BatchSettings& settings,
                   const std::function<void(std::size_t, const Result<Done>&)>& finished) {
    std::atomic<std::size_t> next{0};
    std::mutex report_mutex;
    const auto report = [&](std::size_t index, const Result<Done>& outcome) {
        // Callers may update shared state in `finished` without a lock of their own; a slow
        // callback holds up the other workers' reports.
        std::lock_guard lock(report_mutex);
        finished(index, outcome);
    };
    const auto worker = [&] {
        Viewer viewer;
        // fetch_add gives each index to exactly one worker, and a worker leaves once its number is
        // past the end.
        for (std::size_t index; (index = next.fetch_add(1)) < jobs.size();) {
            const PdfJob& job = jobs[index];
            // The clock starts before the viewer does, so a job that has to start one spends part
            // of its limit on that.
            const auto deadline = Clock::now() + settings.time_limit;
            if (!viewer.running()) {
                const std::string failed = viewer.start(settings);
                if (!failed.empty()) {
                    report(index, HostError{ErrorCode::TransformFailed, failed});
                    // Only this job fails; the next one tries to start a viewer again.
                    continue;
                }
            }
            // The newline ends the job for the viewer, so the JSON itself must stay on one line.
            const std::string line = shell::print_job_json(job) + "\n";
            std::string answer;
            Viewer::Wait waited = viewer.send(line) ? viewer.next_report(deadline, answer) : Viewer::Wait::Ended;
            if (waited == Viewer::Wait::Report) {
                if (settings.page) {
                    // The page goes out before the report, so whoever handles the finished job
                    // finds it already stored.
                    if (auto page = shell::read_batch_page(answer)) settings.page(index, std::move(*page));
                }
                report(index, shell::read_batch_report(answer));
                continue;
            }
            std::string why;
            if (waited == Viewer::Wait::TimedOut) {
                why = "not done within the time limit of " + seconds_text(settings.time_limit);
            } else {
                const std::string words = viewer.last_words();
                why = "the viewer stopped" + (words.empty() ? std::string() : ": " + words);
            }
            // After a timeout a late answer could be taken for the next job's, so the viewer is
            // given up and the next job starts a new one. It must be dead before the partial files
            // are removed, or it could still write them.
            viewer.kill();
            remove_partials(job.output);
            report(index, HostError{ErrorCode::TransformFailed, why});
        }
    };
    // Never more workers than jobs and never fewer than one: 8 workers for 3 jobs make 3, and 0
    // workers make 1.
    const unsigned count = std::max(1u, std::min<unsigned>(settings.workers, static_cast<unsigned>(jobs.size())));
    std::vector<std::thread> threads;
    // Counting starts at 1 because the calling thread is a worker too; with one worker no thread
    // is made.
    for (unsigned i = 1; i < count; ++i) threads.emplace_back(worker);
    worker();
    for (auto& thread : threads) thread.join();
}

// Tries the environment variable first, then the folder of the running program, then PATH. The
// variable's value is returned as given, without a look at the file.
Result<std::string> find_viewer() {
    if (const char* chosen = std::getenv("TELVARO_EBELGE_VIEWER"); chosen && *chosen) return std::string(chosen);
    char self[PATH_MAX];
    // readlink adds no terminator, so the path is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string path(self, static_cast<std::size_t>(n));
        // "/opt/bin/telvaro-ebelge-cli" is cut after its last slash and becomes
        // "/opt/bin/telvaro-ebelge".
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
        // An empty PATH element traditionally means the current folder; here it is skipped.
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + program;
        struct stat st{};
        // The regular file test is needed because a folder with search permission also passes
        // access with X_OK.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

bool has_display() {
    // A variable that is set but empty counts as no display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Success with an empty optional means the environment's display will do. Otherwise the caller
// must hold the returned object for as long as viewers run. `what` is the start of a clause that
// ends in "made by the viewer's web engine", such as "the report is".
Result<std::optional<PrivateDisplay>> display_for_viewers(const std::string& what) {
    if (has_display()) return std::optional<PrivateDisplay>{};
    auto started = PrivateDisplay::start();
    if (!started) {
        return HostError{ErrorCode::IoError, "no graphical display: DISPLAY is not set and a private one could not be started (" +
                                                 started.error().message + "); " + what +
                                                 " made by the viewer's web engine, which needs one"};
    }
    return std::optional<PrivateDisplay>(std::move(started.value()));
}

Result<PrivateDisplay> PrivateDisplay::start() {
    const std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty()) return HostError{ErrorCode::Unsupported, "Xvfb is not installed"};
    // Both ends are close-on-exec, and the child passes on only fd 3. If the write end already is
    // 3, dup2 onto itself would leave that flag set, so the child clears it with fcntl instead.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return HostError{ErrorCode::IoError, "no pipe for Xvfb: " + os_text(errno)};
    std::vector<std::string> argv_texts{xvfb, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"};
    // Built before the fork, because the child of a process with threads may not allocate memory
    // without risk of deadlock.
    auto argv = pointers(argv_texts);
    // Forked by hand for the one thing posix_spawn cannot ask: Xvfb ends with us, however we end.
    const pid_t pid = ::fork();
    // The parent-death signal follows the thread that forked, not the whole process, so this must
    // be called from a thread that outlives the display. The child leaves with _exit so that it
    // does not run the parent's exit handlers or flush its buffers.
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
    // errno is kept before close can change it. The parent must close its write end, or the read
    // below would never see end of file when Xvfb dies.
    const int failed = pid < 0 ? errno : 0;
    ::close(fds[1]);
    if (failed != 0) {
        ::close(fds[0]);
        return HostError{ErrorCode::Unsupported, "Xvfb could not start: " + os_text(failed)};
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    // Polls in steps of half a second; a timeout or an interrupted poll comes back here, where the
    // 15 s limit is tested.
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd watch{fds[0], POLLIN, 0};
        if (::poll(&watch, 1, 500) <= 0) continue;
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // End of file means Xvfb went away, and the check below then judges what was read.
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    // "99\n" has been trimmed to "99" and becomes ":99"; empty or non-digit text stops the
    // process, since no PrivateDisplay owns it yet.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        stop_process(pid);
        return HostError{ErrorCode::Unsupported, "Xvfb did not start a display"};
    }
    return PrivateDisplay(pid, ":" + number);
}

// The source's pid becomes -1, so its destructor returns at once and the server is stopped by the
// new owner only.
PrivateDisplay::PrivateDisplay(PrivateDisplay&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), name_(std::move(other.name_)) {}

// SIGTERM comes first so that the X server can remove its lock file and socket. After three
// seconds it is killed outright.
PrivateDisplay::~PrivateDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto until = Clock::now() + std::chrono::seconds(3);
    // Zero means still running; the pid, once reaped, or an error ends the loop.
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (Clock::now() > until) {
            stop_process(pid_);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace ebelge::cli
