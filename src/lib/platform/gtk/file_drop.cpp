// Files dropped on the window: WebKit keeps handling the drag (the page's DOM drag events drive
// its overlay), and we watch the same drag for its text/uri-list so the page also learns the
// full paths through the "file-drop" event.
#include <string>
#include <vector>

#include "gtk_backend.hpp"

namespace ebelge::platform {
namespace {

struct DropWatch {
    GtkBackend* backend = nullptr;
    GdkDragContext* context = nullptr;  // the drag the fields below belong to; not owned
    std::vector<std::string> paths;
    bool have_data = false;
    bool dropped = false;
    bool reported = false;
};

void forget_context(gpointer data, GObject*) {
    static_cast<DropWatch*>(data)->context = nullptr;
}

void start_watching(DropWatch& watch, GdkDragContext* context) {
    if (watch.context == context) return;
    // A weak reference clears the pointer when the drag ends, so a later drag whose context
    // happens to reuse the address starts afresh.
    if (watch.context) g_object_weak_unref(G_OBJECT(watch.context), forget_context, &watch);
    watch.context = context;
    g_object_weak_ref(G_OBJECT(context), forget_context, &watch);
    watch.paths.clear();
    watch.have_data = watch.dropped = watch.reported = false;
}

void report_if_ready(DropWatch& watch) {
    if (!watch.dropped || !watch.have_data || watch.reported) return;
    watch.reported = true;
    watch.backend->shell().files_dropped(watch.paths);
}

std::vector<std::string> paths_from_uri_list(GtkSelectionData* data) {
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return paths;
    for (gchar** uri = uris; *uri; ++uri) {
        gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);  // file:// only
        if (path) paths.emplace_back(path);
        g_free(path);
    }
    g_strfreev(uris);
    return paths;
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer data) {
    start_watching(*static_cast<DropWatch*>(data), context);
    return FALSE;  // WebKit answers the motion itself
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    auto& watch = *static_cast<DropWatch*>(data);
    start_watching(watch, context);
    watch.dropped = true;
    if (watch.have_data) {
        report_if_ready(watch);
    } else {
        GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
        if (g_list_find(gdk_drag_context_list_targets(context), GDK_ATOM_TO_POINTER(uri_list))) {
            gtk_drag_get_data(widget, context, uri_list, time);
        }
    }
    return FALSE;  // WebKit still delivers the drop to the page
}

void on_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                           guint, gpointer data) {
    auto& watch = *static_cast<DropWatch*>(data);
    if (!selection || gtk_selection_data_get_length(selection) < 0) return;
    if (gtk_selection_data_get_target(selection) != gdk_atom_intern_static_string("text/uri-list")) return;
    start_watching(watch, context);
    watch.paths = paths_from_uri_list(selection);
    watch.have_data = true;
    report_if_ready(watch);
}

}  // namespace

void install_file_drop(GtkBackend& backend) {
    auto* watch = new DropWatch{};  // lives as long as the view
    watch->backend = &backend;
    GtkWidget* view = GTK_WIDGET(backend.view());
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), watch);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), watch);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), watch);
}

}  // namespace ebelge::platform
