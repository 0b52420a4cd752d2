// telvaro-ebelge-window: the viewer window, started by the launcher telvaro-ebelge (which has
// already taken the single-instance lock and socket and passes them on) or by itself. Every
// argument is a file path to open.
// With TELVARO_EBELGE_PRINT_BATCH=1 it is instead the headless PDF writer that
// `telvaro-ebelge-cli pdf` drives: print jobs on stdin, one report line per job on stdout.
#include <glib-unix.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gtk_backend.hpp"
#include "instance/channel.hpp"
#include "io/extraction_folder.hpp"
#include "launcher/huge_pages.hpp"
#include "lib/shell/handoff.hpp"
#include "lib/shell/page.hpp"
#include "lib/shell/shell.hpp"

namespace {

using namespace ebelge;
using namespace ebelge::platform;

std::string current_dir() {
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

// The command line as a hand-off: this copy's working directory and its whole argument list.
// An unreadable working directory (deleted, say) still carries absolute paths whole.
shell::Handoff command_line(int argc, char** argv) {
    std::string working_dir = current_dir();
    if (working_dir.empty()) working_dir.push_back('/');
    return shell::Handoff{std::move(working_dir), std::vector<std::string>(argv, argv + argc)};
}

// A later copy hands its command line to the running one. true when the running copy took it;
// false means no channel answered and this copy starts on its own.
bool hand_off(const instance::ChannelPaths& paths, const shell::Handoff& handoff) {
    const std::string message = shell::encode_handoff(handoff);
    if (message.size() > shell::kMaxHandoffBytes) return false;
    return instance::send_to_running(paths.socket, message, std::chrono::milliseconds(1000));
}

// WebKit's DMA-BUF renderer paints nothing on machines without a GPU render node (virtual
// machines, Xvfb): fall back to its shared-memory renderer there, unless the user chose.
void prefer_working_renderer() {
    if (std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER")) return;
    for (int node = 128; node < 136; ++node)
        if (::access(("/dev/dri/renderD" + std::to_string(node)).c_str(), R_OK | W_OK) == 0) return;
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

// The batch's input: job lines on stdin, read as they come; its end ends the batch.
struct BatchInput {
    shell::PrintBatch* batch = nullptr;
    std::string pending;
};

gboolean on_batch_input(gint fd, GIOCondition, gpointer data) {
    auto* input = static_cast<BatchInput*>(data);
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
    if (got <= 0) {
        if (!input->pending.empty()) input->batch->job_line(input->pending);
        input->pending.clear();
        input->batch->input_ended();
        return G_SOURCE_REMOVE;
    }
    input->pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = input->pending.find('\n', start)) != std::string::npos; start = end + 1) {
        input->batch->job_line(std::string_view(input->pending).substr(start, end - start));
    }
    input->pending.erase(0, start);
    return G_SOURCE_CONTINUE;
}

// Connects GTK to the display; `what` names the window in the message when there is none.
bool open_display(const char* what) {
    prefer_working_renderer();
    g_set_prgname(shell::kProgramName);
    // GTK must not take options out of the argument list: every argument is a path.
    if (!gtk_init_check(nullptr, nullptr)) {
        g_printerr("telvaro-ebelge: cannot open %s: no graphical display is available "
                   "(DISPLAY or WAYLAND_DISPLAY is not set or cannot be reached).\n", what);
        return false;
    }
    watch_display_loss();
    return true;
}

int run_print_batch() {
    std::signal(SIGPIPE, SIG_IGN);
    if (!open_display("the batch window")) return 1;
    static GtkBackend backend;
    static shell::Shell app(backend, shell::embedded_assets());
    app.attach();
    app.start_print_batch(
        [](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        },
        [] { gtk_main_quit(); });
    const auto created = backend.create_batch_window(app);
    if (!created) {
        g_printerr("telvaro-ebelge: cannot start the web view: %s\n", created.error().message.c_str());
        return 1;
    }
    static BatchInput input{app.print_batch(), {}};
    g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_batch_input, &input);
    gtk_main();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    restore_tunables();  // what this program starts gets the environment as the launcher found it
    if (const char* batch = std::getenv("TELVARO_EBELGE_PRINT_BATCH"); batch && std::strcmp(batch, "1") == 0) {
        return run_print_batch();
    }
    // The process keeps the name people know it by, whichever program it was started as.
    ::prctl(PR_SET_NAME, shell::kProgramName, 0, 0, 0);
    const shell::Handoff startup = command_line(argc, argv);
    // Single instance, before any window exists and before a display is needed: the launcher's
    // lock and socket when it passed them, else our own.
    int listen_fd = -1;
    if (auto paths = instance::private_channel_paths()) {
        const auto inherited = instance::take_inherited_instance(paths.value());
        instance::Instance self = inherited && inherited->role == instance::Role::Primary
                                      ? *inherited
                                      : instance::acquire_instance(paths.value());
        if (self.role == instance::Role::Secondary && hand_off(paths.value(), startup)) return 0;
        listen_fd = self.listen_fd;  // the lock fd stays open (and held) until exit
    } else {
        g_printerr("telvaro-ebelge: single-instance channel unavailable (%s); running on our own\n",
                   paths.error().message.c_str());
    }

    // Archives extracted over a week ago belong to no open tab any more. Done before any window
    // exists, so no batch of this run is reading from them.
    ebelge::remove_stale_extractions(ebelge::ExtractionFolder::default_path());

    g_set_application_name(shell::kWindowTitle);
    if (!open_display("the window")) return 1;

    static GtkBackend backend;
    static shell::Shell app(backend, shell::embedded_assets());
    app.attach();
    const char* automation = std::getenv("TELVARO_EBELGE_AUTOMATION");
    const auto created = backend.create_window(app, automation && std::strcmp(automation, "1") == 0);
    if (!created) {
        const std::string& error = created.error().message;
        g_printerr("telvaro-ebelge: cannot start the web view: %s\n", error.c_str());
        show_message_box(nullptr, GTK_MESSAGE_ERROR, "Telvaro e-Belge cannot start: " + error);
        return 1;
    }
    if (listen_fd >= 0) listen_for_handoffs(backend, listen_fd);
    // Held by the shell until the page listens for "open-files".
    app.open_from(startup);
    gtk_main();
    return 0;
}
