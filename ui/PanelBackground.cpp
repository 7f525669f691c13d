/*
 * Passes a panel's colour on to a control, ignoring null controls, invalid colours and the two
 * mark-drawing types.
 */
#include "ui/PanelBackground.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>

void PaintOverPanel(wxWindow* control, const wxColour& background)
{
    if (!control || !background.IsOk())
        return;
    if (wxDynamicCast(control, wxCheckBox) || wxDynamicCast(control, wxRadioButton))
        return;
    control->SetBackgroundColour(background);
}
