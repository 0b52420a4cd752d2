// The running copy's side of the hand-off, on the GTK main loop: accept same-user connections,
// read each message within its bound, and pass its paths to the page as "open-files". Garbage,
// oversized or stalled messages are dropped without touching the window.
#include <glib-unix.h>
#include <unistd.h>

#include <string>

#include "app.hpp"
#include "instance/channel.hpp"
#include "instance/handoff.hpp"

namespace ebelge::platform {
namespace {

constexpr guint kReadTimeoutSeconds = 5;

struct Connection {
    App* app;
    int fd;
    std::string buffer;
    guint read_source = 0;
    guint timeout_source = 0;
};

void close_connection(Connection* conn) {
    if (conn->read_source) g_source_remove(conn->read_source);
    if (conn->timeout_source) g_source_remove(conn->timeout_source);
    ::close(conn->fd);
    delete conn;
}

gboolean on_timeout(gpointer data) {
    auto* conn = static_cast<Connection*>(data);
    conn->timeout_source = 0;  // this source ends by returning G_SOURCE_REMOVE
    close_connection(conn);
    return G_SOURCE_REMOVE;
}

gboolean on_readable(gint, GIOCondition, gpointer data) {
    auto* conn = static_cast<Connection*>(data);
    const auto state = instance::read_available(conn->fd, conn->buffer, instance::kMaxHandoffBytes);
    if (state == instance::ReadState::NeedMore) return G_SOURCE_CONTINUE;

    conn->read_source = 0;  // removed by returning G_SOURCE_REMOVE below
    if (state == instance::ReadState::Complete) {
        if (auto handoff = instance::decode_handoff(conn->buffer)) {
            // Emitted at once; the window is not raised.
            conn->app->events.emit_open_files(instance::handoff_paths(*handoff));
        }
    }
    close_connection(conn);
    return G_SOURCE_REMOVE;
}

gboolean on_incoming(gint listen_fd, GIOCondition, gpointer data) {
    const int fd = instance::accept_same_user(listen_fd);
    if (fd < 0) return G_SOURCE_CONTINUE;
    auto* conn = new Connection{static_cast<App*>(data), fd, {}};
    conn->read_source = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, conn);
    conn->timeout_source = g_timeout_add_seconds(kReadTimeoutSeconds, on_timeout, conn);
    return G_SOURCE_CONTINUE;
}

}  // namespace

void listen_for_handoffs(App& app, int listen_fd) {
    g_unix_fd_add(listen_fd, G_IO_IN, on_incoming, &app);
}

}  // namespace ebelge::platform
