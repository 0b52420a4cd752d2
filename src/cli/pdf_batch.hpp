#pragma once
// The road of `telvaro-ebelge-cli pdf` to the web engine: the viewer program in its headless
// batch mode (TELVARO_EBELGE_PRINT_BATCH=1), one process per worker, each fed job lines on its
// stdin and answering one report line per job. A job that takes longer than the time limit, or
// a viewer that stops, fails that one document; the worker starts a fresh viewer for the next.
// Plain POSIX: the CLI knows no GTK or WebKit.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/host_error.hpp"

namespace ebelge::cli {

struct PdfJob {
    std::string input;   // the document's path, absolute
    std::string view;    // "official", "detailed" or "layout" (the settled official page, no PDF)
    std::string output;  // the PDF's path, absolute
};

struct PdfOutcome {
    bool ok = false;
    std::string error;  // why it failed
    std::optional<std::string> page = std::nullopt;  // a "layout" job's settled official page
};

struct BatchSettings {
    std::string viewer;                // the viewer program
    std::optional<std::string> display;  // DISPLAY for the viewers when the CLI started its own
    unsigned workers = 1;
    std::chrono::milliseconds time_limit{60000};  // per document, starting the viewer included
};

// Runs every job; `finished(index, outcome)` is called once per job, from one thread at a time.
void run_pdf_batch(const std::vector<PdfJob>& jobs, const BatchSettings& settings,
                   const std::function<void(std::size_t, const PdfOutcome&)>& finished);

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
// The absolute path of `program` on PATH, or empty.
std::string find_on_path(const std::string& program);

}  // namespace ebelge::cli
