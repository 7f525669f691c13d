/*
 * Shows, raises and focuses a window, in that order; null is ignored.
 */
#include "ui/WindowInFront.h"

#include <wx/window.h>

void ShowInFront(wxWindow* window)
{
    if (!window)
        return;
    window->Show();
    window->Raise();
    window->SetFocus();
}
