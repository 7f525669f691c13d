/*
 * Helpers for skinned dialogs: graphic lookup, and button placement that takes over the button.
 */
#include "ui/DialogLayout.h"

#include "app/common/AppResources.h"
#include "ui/ZKBitmapButton.h"

wxString FindDialogGraphic(const wxString& name)
{
    // Without an application object, a temporary AppResources answers for this one call.
    AppResources* resources = GetAppResources();
    return resources ? resources->FindGraphicsFile(name) : AppResources().FindGraphicsFile(name);
}

void AddDialogButton(wxSizer* sizer, ZKBitmapButton* button, int flags, int border)
{
    if (button->GetParent())
        sizer->Add(button, 0, flags, border);
    else
        delete button;
}
