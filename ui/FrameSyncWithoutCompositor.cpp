#include "ui/FrameSyncWithoutCompositor.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>

bool StopFrameSyncWithoutCompositor(wxWindow* topLevel)
{
    GtkWidget* widget = topLevel ? topLevel->GetHandle() : nullptr;
    if (!widget)
        return false;
    gtk_widget_realize(widget);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !GDK_IS_X11_WINDOW(window))
        return false;
    // One round trip now instead of one per frame; a compositor that reports frames keeps them in step.
    if (gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(window),
                                            gdk_atom_intern_static_string("_NET_WM_FRAME_DRAWN")))
        return false;
    gdk_x11_window_set_frame_sync_enabled(window, FALSE);
    return true;
}
