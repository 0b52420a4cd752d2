// telvaro-ebelge: the program the desktop starts. When a window already runs for this user it
// hands that window its command line and exits, having loaded neither GTK nor WebKit nor the
// interface; that is what a second "Open with" costs. Otherwise it takes the single-instance
// lock and socket and becomes the window program (exec, same process), which inherits both.
// Links only the C++ runtime and the instance channel.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "instance/channel.hpp"
#include "huge_pages.hpp"
#include "lib/shell/handoff.hpp"

namespace {

using namespace ebelge;
using namespace ebelge::platform;

constexpr const char* kWindowProgram = "telvaro-ebelge-window";

std::string own_folder() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    const std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

// Beside this program (the build folder), else in ../libexec/telvaro-ebelge/ (installed).
std::string find_window_program() {
    const std::string folder = own_folder();
    if (folder.empty()) return {};
    for (const std::string& candidate :
         {folder + kWindowProgram, folder + "../libexec/telvaro-ebelge/" + kWindowProgram}) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string current_dir() {
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

bool hand_off(const instance::ChannelPaths& paths, int argc, char** argv) {
    const std::string message =
        shell::encode_handoff(shell::Handoff{current_dir(), std::vector<std::string>(argv, argv + argc)});
    if (message.size() > shell::kMaxHandoffBytes) return false;
    return instance::send_to_running(paths.socket, message, std::chrono::milliseconds(1000));
}

[[noreturn]] void become_window(const std::string& program, char** argv) {
    ask_for_huge_pages();
    ::execv(program.c_str(), argv);
    const int error = errno;
    std::fprintf(stderr, "telvaro-ebelge: cannot start %s: %s\n", program.c_str(), std::strerror(error));
    std::exit(127);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string window = find_window_program();
    if (window.empty()) {
        std::fprintf(stderr, "telvaro-ebelge: the window program %s is missing beside this program "
                             "and in ../libexec/telvaro-ebelge/\n", kWindowProgram);
        return 127;
    }
    // The headless PDF writer that telvaro-ebelge-cli drives is no second copy of anything.
    if (const char* batch = std::getenv("TELVARO_EBELGE_PRINT_BATCH"); batch && std::strcmp(batch, "1") == 0) {
        become_window(window, argv);
    }
    auto paths = instance::private_channel_paths();
    if (!paths) become_window(window, argv);  // the window says why it runs on its own
    const instance::Instance self = instance::acquire_instance(paths.value());
    switch (self.role) {
        case instance::Role::Secondary:
            if (hand_off(paths.value(), argc, argv)) return 0;
            break;  // no copy answered: this one opens its own window
        case instance::Role::Primary:
            if (!instance::pass_across_exec(self)) {
                // Let go, so that the window takes the lock itself.
                if (self.listen_fd >= 0) ::close(self.listen_fd);
                ::close(self.lock_fd);
            }
            break;
        case instance::Role::Independent:
            break;
    }
    become_window(window, argv);
}
