// telvaro-ebelge: the viewer window. Every argument is a file path to open.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app.hpp"
#include "instance/channel.hpp"
#include "instance/handoff.hpp"
#include "io/extraction_folder.hpp"

namespace {

using namespace ebelge::platform;

std::string current_dir() {
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

// A later copy hands its working directory and arguments to the running one. true when the
// running copy took them; false means no channel answered and this copy starts on its own.
bool hand_off(const instance::ChannelPaths& paths, int argc, char** argv) {
    // An unreadable working directory (deleted, say) still hands absolute paths over whole.
    std::string working_dir = current_dir();
    if (working_dir.empty()) working_dir.push_back('/');
    instance::Handoff handoff{std::move(working_dir), std::vector<std::string>(argv, argv + argc)};
    const std::string message = instance::encode_handoff(handoff);
    if (message.size() > instance::kMaxHandoffBytes) return false;
    return instance::send_to_running(paths.socket, message, std::chrono::milliseconds(1000));
}

struct StartupPaths {
    App* app;
    std::vector<std::string> paths;
};

gboolean emit_startup_paths(gpointer data) {
    auto* startup = static_cast<StartupPaths*>(data);
    startup->app->events.emit_open_files(startup->paths);
    delete startup;
    return G_SOURCE_REMOVE;
}

// The command line's paths, as given, about 500 ms after start, from one short-lived thread.
// The page may subscribe later; the event hub holds them until it does.
void forward_startup_paths(App& app, int argc, char** argv) {
    if (argc < 2) return;
    auto* startup = new StartupPaths{&app, std::vector<std::string>(argv + 1, argv + argc)};
    std::thread([startup] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        g_idle_add(emit_startup_paths, startup);
    }).detach();
}

// WebKit's DMA-BUF renderer paints nothing on machines without a GPU render node (virtual
// machines, Xvfb): fall back to its shared-memory renderer there, unless the user chose.
void prefer_working_renderer() {
    if (std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER")) return;
    for (int node = 128; node < 136; ++node)
        if (::access(("/dev/dri/renderD" + std::to_string(node)).c_str(), R_OK | W_OK) == 0) return;
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

}  // namespace

int main(int argc, char** argv) {
    // Single instance, before any window exists and before a display is needed.
    int listen_fd = -1;
    std::string channel_error;
    if (auto paths = instance::private_channel_paths(channel_error)) {
        instance::Instance self = instance::acquire_instance(*paths);
        if (self.role == instance::Role::Secondary && hand_off(*paths, argc, argv)) return 0;
        listen_fd = self.listen_fd;  // the lock fd stays open (and held) until exit
    } else {
        g_printerr("telvaro-ebelge: single-instance channel unavailable (%s); running on our own\n",
                   channel_error.c_str());
    }

    // Archives extracted over a week ago belong to no open tab any more. Done before any window
    // exists, so no batch of this run is reading from them.
    ebelge::remove_stale_extractions(ebelge::ExtractionFolder::default_path());

    prefer_working_renderer();
    g_set_prgname(kProgramName);
    g_set_application_name(kWindowTitle);
    // GTK must not take options out of the argument list: every argument is a path.
    if (!gtk_init_check(nullptr, nullptr)) {
        g_printerr("telvaro-ebelge: cannot open the window: no graphical display is available "
                   "(DISPLAY or WAYLAND_DISPLAY is not set or cannot be reached).\n");
        return 1;
    }

    static App app;
    const char* automation = std::getenv("TELVARO_EBELGE_AUTOMATION");
    app.automation = automation && std::strcmp(automation, "1") == 0;

    std::string error;
    if (!create_main_window(app, error)) {
        g_printerr("telvaro-ebelge: cannot start the web view: %s\n", error.c_str());
        show_message_box(nullptr, GTK_MESSAGE_ERROR, "Telvaro e-Belge cannot start: " + error);
        return 1;
    }
    if (listen_fd >= 0) listen_for_handoffs(app, listen_fd);
    forward_startup_paths(app, argc, argv);
    gtk_main();
    return 0;
}
