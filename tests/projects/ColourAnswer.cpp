#include "tests/projects/ColourAnswer.h"

#include <gtk/gtk.h>
#include <wx/colordlg.h>

int ColourAnswer::Enter(wxDialog* dialog)
{
    auto* colours = dynamic_cast<wxColourDialog*>(dialog);
    if (!colours)
        return wxID_NONE;
    ++shown;
    // The dialog reads its result back from its GTK colour selection when it ends with OK.
    if (answer == wxID_OK && colours->GetHandle()) {
        const GdkRGBA rgba = {colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0, 1.0};
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkWidget* selection
            = gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(colours->GetHandle()));
        gtk_color_selection_set_current_rgba(GTK_COLOR_SELECTION(selection), &rgba);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    return answer;
}
