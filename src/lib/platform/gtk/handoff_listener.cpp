// The running copy's side of the hand-off, on the GTK main loop: accept same-user connections,
// read each message within its bound, and give it to the shell, which opens its paths. Garbage,
// oversized or stalled messages are dropped without touching the window.
#include <glib-unix.h>
#include <unistd.h>

#include <string>

#include "gtk_backend.hpp"
#include "instance/channel.hpp"
#include "lib/shell/handoff.hpp"

namespace ebelge::platform {
namespace {

constexpr guint kReadTimeoutSeconds = 5;

struct Connection {
    GtkBackend* backend;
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
    const auto state = instance::read_available(conn->fd, conn->buffer, shell::kMaxHandoffBytes);
    if (state == instance::ReadState::NeedMore) return G_SOURCE_CONTINUE;

    conn->read_source = 0;  // removed by returning G_SOURCE_REMOVE below
    if (state == instance::ReadState::Complete) conn->backend->shell().handoff_received(conn->buffer);
    close_connection(conn);
    return G_SOURCE_REMOVE;
}

gboolean on_incoming(gint listen_fd, GIOCondition, gpointer data) {
    const int fd = instance::accept_same_user(listen_fd);
    if (fd < 0) return G_SOURCE_CONTINUE;
    auto* conn = new Connection{static_cast<GtkBackend*>(data), fd, {}};
    conn->read_source = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, conn);
    conn->timeout_source = g_timeout_add_seconds(kReadTimeoutSeconds, on_timeout, conn);
    return G_SOURCE_CONTINUE;
}

}  // namespace

void listen_for_handoffs(GtkBackend& backend, int listen_fd) {
    g_unix_fd_add(listen_fd, G_IO_IN, on_incoming, &backend);
}

}  // namespace ebelge::platform
