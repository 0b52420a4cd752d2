// What the transform helper process costs: each corpus page's stylesheet applied in this
// process and through the helper (telvaro-ebelge-xslt with its limits, kept warm between pages as
// the viewer keeps it), both measured in this run. Prints each page's medians and the ratio on the
// median page.
//
// usage: bench_transform [--runs N] FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "transform/helper_pool.hpp"
#include "commands/commands.hpp"
#include "lib/dispatch/document_replies.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Sorts the timings and takes the element at index runs / 2: with nine runs the fifth smallest,
// with four the third, the upper of the two middle ones. runs must be at least 1, since an empty
// vector has no element to return.
template <typename F>
double median_ms(int runs, F&& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One page's two medians in milliseconds. The table prints them in the order of the arguments, and
// in_process is the key by which the median page is chosen.
struct Row {
    std::string name;
    double in_process = 0;
    double helper = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        // A value that is no number reads as 0 and is raised to 1, so each page has at least one
        // sample. A closing --runs with nothing after it falls through and is taken for a file
        // name.
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else files.push_back(argv[i]);
    }
    // Looked up before a file is read, since without the helper there is no second figure and no
    // ratio to print.
    const std::string helper = ebelge::transform::find_transform_helper();
    if (helper.empty()) {
        std::fprintf(stderr, "bench_transform: telvaro-ebelge-xslt not found next to this program\n");
        return 1;
    }
    std::vector<Row> rows;
    for (const std::string& file : files) {
        ebelge::dispatch::JsonReply extracted = ebelge::dispatch::extract_xslt(file);
        rapidjson::Document data;
        data.Parse(extracted.json.c_str());
        // A file whose extraction fails, or whose reply is not a JSON object, is passed over and
        // the rest go on; only a run that leaves no page at all ends in an error.
        if (!extracted.ok || !data.IsObject()) continue;
        const std::string xml = data["raw_xml"].GetString();
        const std::string xslt = data["xslt_content"].GetString();
        // A trial before the timing: it drops pages whose stylesheet does not apply, and it makes
        // the first in-process sample not the first time this stylesheet is applied here. The
        // helper gets no such trial, so its first call is among its samples.
        if (!ebelge::transform::apply_stylesheet(xml, xslt)) continue;
        Row row;
        // For a name without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name
        // is kept.
        row.name = file.substr(file.rfind('/') + 1);
        // Interleaved, so that a busy machine weighs on both alike.
        std::vector<double> a, b;
        for (int i = 0; i < runs; ++i) {
            // With one run median_ms is a plain stopwatch; the medians over the turns are taken
            // after the loop.
            a.push_back(median_ms(1, [&] { ebelge::transform::apply_stylesheet(xml, xslt); }));
            b.push_back(median_ms(1, [&] { ebelge::transform::apply_stylesheet_bounded(xml, xslt, {}, {}, helper); }));
        }
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        row.in_process = a[a.size() / 2];
        row.helper = b[b.size() / 2];
        rows.push_back(row);
    }
    if (rows.empty()) {
        std::fprintf(stderr, "bench_transform: no page to transform\n");
        return 1;
    }
    std::printf("%-70s %12s %12s %7s\n", "page", "in-process", "helper", "ratio");
    for (const Row& r : rows) {
        std::printf("%-70s %10.2fms %10.2fms %7.3f\n", r.name.c_str(), r.in_process, r.helper, r.helper / r.in_process);
    }
    // The page in the middle by in-process time stands for the corpus, and its own ratio is the
    // one judged, not the median of the ratios. With 10 ms in process and 11.2 ms through the
    // helper it is 1.12 and met; with 12 ms it is 1.2 and NOT met. The exit status is 0 either
    // way.
    std::vector<Row> by_time = rows;
    std::sort(by_time.begin(), by_time.end(), [](const Row& x, const Row& y) { return x.in_process < y.in_process; });
    const Row& median = by_time[by_time.size() / 2];
    const double ratio = median.helper / median.in_process;
    std::printf("\nmedian page %s: in-process %.2f ms, helper %.2f ms, ratio %.3f (target <= 1.15) %s\n",
                median.name.c_str(), median.in_process, median.helper, ratio, ratio <= 1.15 ? "met" : "NOT met");
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("load average during the run: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
