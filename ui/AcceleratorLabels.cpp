#include "ui/AcceleratorLabels.h"

#include <gtk/gtk.h>
#include <wx/intl.h>

namespace {

void Replace(gchar*& name, const wxString& text)
{
    g_free(name);
    name = g_strdup(text.utf8_str());
}

}  // namespace

void TranslateAcceleratorModifiers()
{
    // The toolkit names the modifiers once, through the C library's locale, which may lack the interface
    // language (chosen in the program rather than the system's); the menus' labels read the names from
    // here, so the program's catalogue names them.
    static GtkAccelLabelClass* const labels =
        static_cast<GtkAccelLabelClass*>(g_type_class_ref(GTK_TYPE_ACCEL_LABEL));
    Replace(labels->mod_name_shift, _("Shift"));
    Replace(labels->mod_name_control, _("Ctrl"));
    Replace(labels->mod_name_alt, _("Alt"));
}
