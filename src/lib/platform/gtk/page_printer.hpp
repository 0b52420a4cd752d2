#pragma once
// Printing through WebKit's print operation, on A4: the window's own page (the detailed view,
// laid out by its print style sheet), or a page given as markup (the official page as settled)
// printed alone in a view of its own that runs no scripts and fetches nothing. Either goes to
// GTK's print dialog, or without one to a PDF file through GTK's "Print to File" printer.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/shell/backend.hpp"

namespace ebelge::platform {

// A page printed alone gets this long to load before the job fails.
inline constexpr unsigned kPrintLoadTimeoutMs = 20000;

// `window_view` is printed when the request carries no markup; `parent` owns the dialog.
// `done` runs once, on the GTK main thread.
void print_page(WebKitWebView* window_view, GtkWindow* parent, const shell::PrintRequest& request,
                shell::Printed done);

}  // namespace ebelge::platform
