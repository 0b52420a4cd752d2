/*
 * Runs a batch of "layout" jobs through the viewer and checks each page it gives back against its
 * document. Each job calls settings.page with the markup first and then the finishing callback,
 * which takes the page from the same slot and fills the outcome of that index. A failure of one
 * document stays in its own outcome, while a lacking viewer or display fails the whole call.
 */
#include "cli/layout_pages.hpp"

#include "cli/pdf_batch.hpp"

namespace ebelge::cli {

Result<std::vector<LayoutOutcome>> layout_reports(const std::vector<std::string>& paths, unsigned workers,
                                                  std::chrono::seconds time_limit,
                                                  const std::function<void(std::size_t)>& progress) {
    // Sized up front, like `pages`, so worker threads write to separate elements and nothing is
    // reallocated under them.
    std::vector<LayoutOutcome> outcomes(paths.size());
    if (paths.empty()) return outcomes;
    auto viewer = find_viewer();
    if (!viewer) return std::move(viewer).take_error();
    auto found = display_for_viewers("the official pages are");
    if (!found) return std::move(found).take_error();
    std::optional<PrivateDisplay> display = std::move(found).value();
    std::vector<PdfJob> jobs;
    // A layout job writes nothing; its output names only where a PDF would have gone.
    for (const auto& path : paths) jobs.push_back({path, "layout", path + ".layout.pdf"});
    std::vector<std::optional<std::string>> pages(paths.size());
    BatchSettings settings;
    settings.viewer = viewer.value();
    if (display) settings.display = display->name();
    settings.workers = workers;
    settings.time_limit = time_limit;
    // This runs without the batch's lock, which holds because each index is handed to one worker
    // only.
    settings.page = [&](std::size_t index, std::string page) { pages[index] = std::move(page); };
    std::size_t done = 0;
    // The batch calls this under its lock, so `done` needs no atomic, and the layout checks run
    // one at a time even with several workers.
    run_pdf_batch(jobs, settings, [&](std::size_t index, const Result<Done>& outcome) {
        LayoutOutcome& out = outcomes[index];
        if (!outcome) {
            out.error = outcome.error().message;
        } else if (!pages[index]) {
            out.error = "the viewer gave back no page";
        } else {
            auto report = checks::layout::check_layout(paths[index], *pages[index]);
            // The markup is freed as soon as it is checked, so finished pages do not pile up
            // during a long batch.
            pages[index].reset();
            if (report) {
                out.report = std::move(report.value());
            } else {
                out.error = report.error().message;
            }
        }
        if (progress) progress(++done);
    });
    return outcomes;
}

}  // namespace ebelge::cli
