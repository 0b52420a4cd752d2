/* A tiny GTK drag source for the drop test: a window at X,Y that offers the given files as
 * text/uri-list when dragged. Usage: drag_source X Y FILE... */
#include <gtk/gtk.h>
#include <stdlib.h>

/* NULL-terminated list, filled in main before the window is shown and kept until the process
   exits, since a drag can start at any time in the main loop. */
static gchar **uris;

static void on_drag_data_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *data, guint info,
                             guint time, gpointer user) {
    (void)widget; (void)context; (void)info; (void)time; (void)user;
    gtk_selection_data_set_uris(data, uris);
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    if (argc < 4) return 2;
    /* Three arguments are no files (the program, X, Y), so argc - 2 slots hold the URIs and a
       closing NULL: with argc 5, two URIs and one zeroed slot. */
    uris = g_new0(gchar *, argc - 2);
    for (int i = 3; i < argc; ++i) {
        GFile *file = g_file_new_for_commandline_arg(argv[i]);
        uris[i - 3] = g_file_get_uri(file);
        g_object_unref(file);
    }
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
    /* A label has no window of its own to receive button presses, so the event box around it
       serves as the drag source. */
    GtkWidget *box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("drag me"));
    gtk_container_add(GTK_CONTAINER(window), box);
    GtkTargetEntry target = {"text/uri-list", 0, 0};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
