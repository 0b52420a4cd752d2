#include "page_printer.hpp"

#include "lone_page.hpp"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "commands/official_page.hpp"
#include "lib/shell/print.hpp"

namespace ebelge::platform {
namespace {

// Print to File has no unprintable edge; these margins stand in for a printer's.
constexpr double kMarginMm = 10.0;

GtkPageSetup* a4_setup() {
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size(setup, a4);
    gtk_paper_size_free(a4);
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(setup, kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, kMarginMm, GTK_UNIT_MM);
    return setup;
}

// A page printed alone runs in a context of its own: no storage on disk, no scheme of ours, no
// message handler; its own web process.
WebKitWebContext* alone_context() {
    static WebKitWebContext* context = new_ephemeral_context();
    return context;
}

// A view for pages printed alone is kept between jobs, so that the next page does not wait for a
// web process to start (a batch prints one after another). A second job while it is busy gets a
// view of its own.
struct AloneView : LoneView {
    bool busy = false;
};
AloneView kept;

// The temporary files of the PDFs being written. A window that loses its display ends through
// exit() in the middle of a job; what it was writing goes with it.
std::set<std::string> unfinished;

void remove_unfinished() { remove_unfinished_pdfs(); }

void track(const std::string& path) {
    static const bool registered = std::atexit(remove_unfinished) == 0;
    (void)registered;
    unfinished.insert(path);
}

struct PrintJob {
    shell::PrintRequest request;
    shell::Printed done;
    GtkWindow* parent = nullptr;
    std::optional<AtomicFile> file;  // the PDF's temporary file beside its target
    GtkWidget* holder = nullptr;     // the offscreen window of a page printed alone
    WebKitWebView* view = nullptr;
    WebKitPrintOperation* operation = nullptr;
    guint load_timeout = 0;
    bool started = false;
    std::string failure;  // from WebKit's "failed"
    bool answered = false;
};

void answer(PrintJob* job, Result<bool> result) {
    if (job->answered) return;
    job->answered = true;
    shell::Printed done = std::move(job->done);
    done(std::move(result));
}

// After the operation's last signal; the view and its window go once nothing of theirs runs.
void end_job(PrintJob* job) {
    if (job->load_timeout) g_source_remove(job->load_timeout);
    job->load_timeout = 0;
    if (job->view && job->holder) {
        g_signal_handlers_disconnect_matched(job->view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, job);
    }
    g_idle_add(
        [](gpointer data) -> gboolean {
            std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
            if (job->operation) g_object_unref(job->operation);
            if (!job->holder) return G_SOURCE_REMOVE;
            // The printed page stays until the next one replaces it: a load started now could
            // still be ending when the next job connects to the view.
            if (job->holder == kept.holder) {
                kept.busy = false;
            } else if (!kept.holder) {
                kept = AloneView{{job->holder, job->view}, false};
            } else {
                gtk_widget_destroy(job->holder);
            }
            return G_SOURCE_REMOVE;
        },
        job);
}

void on_failed(WebKitPrintOperation*, GError* error, gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    if (job->failure.empty()) job->failure = error && error->message ? error->message : "printing failed";
}

// A whole PDF's last step reads and rewrites the file (its fonts cut to the glyphs shown): it
// runs on a thread of its own so that the window keeps drawing, and answers on the main thread.
struct Finishing {
    AtomicFile file;
    shell::Printed done;
    std::optional<Result<bool>> result;
};

void finish_aside(PrintJob* job) {
    job->answered = true;
    auto* finishing = new Finishing{std::move(*job->file), std::move(job->done), std::nullopt};
    job->file.reset();
    std::thread([finishing] {
        finishing->result = shell::finish_pdf(finishing->file);
        g_idle_add(
            [](gpointer data) -> gboolean {
                std::unique_ptr<Finishing> finishing(static_cast<Finishing*>(data));
                unfinished.erase(finishing->file.temp_path());
                finishing->done(std::move(*finishing->result));
                return G_SOURCE_REMOVE;
            },
            finishing);
    }).detach();
}

void on_finished(WebKitPrintOperation*, gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    if (job->file) {
        if (!job->failure.empty()) {
            job->file->discard();
            unfinished.erase(job->file->temp_path());
            answer(job, shell::pdf_failure(job->request.path, job->failure));
        } else {
            finish_aside(job);
        }
    } else if (!job->failure.empty()) {
        answer(job, HostError{ErrorCode::IoError, "Printing failed: " + job->failure});
    } else {
        answer(job, true);
    }
    end_job(job);
}

void start(PrintJob* job) {
    if (job->started) return;
    job->started = true;
    if (job->load_timeout) g_source_remove(job->load_timeout);
    job->load_timeout = 0;
    job->operation = webkit_print_operation_new(job->view);
    GtkPageSetup* setup = a4_setup();
    webkit_print_operation_set_page_setup(job->operation, setup);
    g_object_unref(setup);
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_paper_size(settings, gtk_page_setup_get_paper_size(webkit_print_operation_get_page_setup(job->operation)));
    if (!job->request.title.empty()) gtk_print_settings_set(settings, "output-basename", job->request.title.c_str());
    if (job->file) {
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gchar* uri = g_filename_to_uri(job->file->temp_path().c_str(), nullptr, nullptr);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
    }
    webkit_print_operation_set_print_settings(job->operation, settings);
    g_object_unref(settings);
    g_signal_connect(job->operation, "failed", G_CALLBACK(on_failed), job);
    g_signal_connect(job->operation, "finished", G_CALLBACK(on_finished), job);
    if (job->file) {
        webkit_print_operation_print(job->operation);
        return;
    }
    // Modal: returns once the user has chosen; the printing itself then ends with "finished".
    if (webkit_print_operation_run_dialog(job->operation, job->parent) != WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        g_signal_handlers_disconnect_matched(job->operation, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, job);
        answer(job, false);
        end_job(job);
    }
}

void fail_before_print(PrintJob* job, const std::string& why) {
    if (job->file) {
        job->file->discard();
        unfinished.erase(job->file->temp_path());
        answer(job, shell::pdf_failure(job->request.path, why));
    } else {
        answer(job, HostError{ErrorCode::IoError, "Printing failed: " + why});
    }
    end_job(job);
}

void on_page_loaded(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) start(static_cast<PrintJob*>(data));
}

gboolean on_page_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    if (!job->started) {
        job->started = true;
        fail_before_print(job, std::string("the page did not load: ") + (error ? error->message : "unknown error"));
    }
    return TRUE;
}

gboolean on_load_timeout(gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    job->load_timeout = 0;
    if (!job->started) {
        job->started = true;
        fail_before_print(job, "the page did not load in time");
    }
    return G_SOURCE_REMOVE;
}

// The given markup loads once; nothing it holds navigates anywhere afterwards.
gboolean only_the_page(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    return decide_lone_page(decision, type, !static_cast<PrintJob*>(data)->started);
}

// A kept or new view for the markup alone: scripts off, and the page's policy forbids every
// fetch but inline styles and data images.
void load_alone(PrintJob* job, const std::string& html) {
    if (kept.holder && !kept.busy) {
        kept.busy = true;
        job->holder = kept.holder;
        job->view = kept.view;
    } else {
        const LoneView lone = new_lone_view(alone_context(), false);
        job->holder = lone.holder;
        job->view = lone.view;
    }
    job->load_timeout = g_timeout_add(kPrintLoadTimeoutMs, on_load_timeout, job);
    load_lone_page(job->view, html, {only_the_page, on_page_loaded, on_page_failed}, job);
}

}  // namespace

void remove_unfinished_pdfs() {
    for (const std::string& path : unfinished) ::unlink(path.c_str());
}

void print_page(WebKitWebView* window_view, GtkWindow* parent, const shell::PrintRequest& request,
                shell::Printed done) {
    auto* job = new PrintJob;
    job->request = request;
    job->done = std::move(done);
    job->parent = parent;
    if (request.action == shell::PrintRequest::Action::Pdf) {
        auto file = shell::begin_pdf(request.path);
        if (!file) {
            answer(job, file.error());
            delete job;
            return;
        }
        job->file.emplace(std::move(file.value()));
        track(job->file->temp_path());
    }
    if (!request.html) {
        job->view = window_view;
        start(job);
        return;
    }
    load_alone(job, *request.html);
}

}  // namespace ebelge::platform
