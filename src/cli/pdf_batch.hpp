#pragma once
// The road of `telvaro-ebelge-cli pdf` to the web engine: the viewer program in its headless
// batch mode (TELVARO_EBELGE_PRINT_BATCH=1), one process per worker, each fed job lines on its
// stdin and answering one report line per job. A job that takes longer than the time limit, or
// a viewer that stops, fails that one document; the worker starts a fresh viewer for the next.
// The viewers run as transform/child_process children; the job and report lines are the print
// job's protocol (lib/shell/print_job.hpp). The CLI knows no GTK or WebKit.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/shell/print_job.hpp"
#include "model/host_error.hpp"

namespace ebelge::cli {

// A document's job: its path, "official" or "detailed", the PDF's path; all absolute.
using PdfJob = shell::PrintJob;

struct BatchSettings {
    std::string viewer;                // the viewer program
    std::optional<std::string> display;  // DISPLAY for the viewers when the CLI started its own
    unsigned workers = 1;
    std::chrono::milliseconds time_limit{60000};  // per document, starting the viewer included
    // Called (from the worker's thread, before `finished`) with a "layout" job's settled page.
    std::function<void(std::size_t, std::string)> page;
};

// Runs every job; `finished(index, outcome)` is called once per job, from one thread at a time,
// with Done or the failure's text.
void run_pdf_batch(const std::vector<PdfJob>& jobs, const BatchSettings& settings,
                   const std::function<void(std::size_t, const Result<Done>&)>& finished);

// The viewer program beside this executable (or TELVARO_EBELGE_VIEWER); an error naming what is missing.
Result<std::string> find_viewer();

// A display the viewers can use: none needed when DISPLAY or WAYLAND_DISPLAY is set; else a
// private Xvfb when one is on PATH, stopped when this object goes.
class PrivateDisplay {
public:
    static Result<PrivateDisplay> start();
    PrivateDisplay(PrivateDisplay&& other) noexcept;
    PrivateDisplay& operator=(PrivateDisplay&&) = delete;
    ~PrivateDisplay();
    const std::string& name() const { return name_; }  // ":N"

private:
    PrivateDisplay(int pid, std::string name) : pid_(pid), name_(std::move(name)) {}
    int pid_ = -1;
    std::string name_;
};

bool has_display();

// What the viewers run on: nothing to start when there is a display, else a private Xvfb. The
// error says why there is none and that `what` is made by the viewer's web engine, which needs one.
Result<std::optional<PrivateDisplay>> display_for_viewers(const std::string& what);
// The absolute path of `program` on PATH, or empty.
std::string find_on_path(const std::string& program);

}  // namespace ebelge::cli
