// GDK ends the process at once when the X server goes away (_exit, no clean-up), so a PDF being
// written would stay behind as its temporary file. Kept apart: Xlib's macros clash with C++ headers.
#include <gdk/gdkx.h>
#include <unistd.h>

namespace ebelge::platform {

void remove_unfinished_pdfs();  // page_printer.hpp

namespace {

int on_display_lost(Display*) {
    remove_unfinished_pdfs();
    ::_exit(1);
}

}  // namespace

void watch_display_loss() {
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) XSetIOErrorHandler(on_display_lost);
}

}  // namespace ebelge::platform
