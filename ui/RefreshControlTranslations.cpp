/*
 * Walks a window tree depth first, so inner windows are translated and laid out before the ones
 * around them. Null is accepted.
 */
#include "ui/RefreshControlTranslations.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "app/common/ProgramEvents.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKRadioButton.h"
#include "ui/ZKTrnspStaticText.h"

void RefreshControlTranslations(wxWindow* window)
{
    if (!window)
        return;
    for (wxWindow* child : window->GetChildren()) {
        if (ZKTrnspStaticText* text = wxDynamicCast(child, ZKTrnspStaticText)) {
            text->RefreshTranslation();
        } else if (ZKBitmapButton* button = wxDynamicCast(child, ZKBitmapButton)) {
            button->RefreshTranslation();
        } else if (ZKRadioButton* radio = wxDynamicCast(child, ZKRadioButton)) {
            radio->RefreshTranslation();
        } else {
            // Only children that are not skinned controls are descended into.
            RefreshControlTranslations(child);
            // Queued, so the frame or dialog handles it later from the event loop, not in the
            // middle of this walk.
            if (wxDynamicCast(child, wxFrame) || wxDynamicCast(child, wxDialog))
                wxQueueEvent(child, new wxCommandEvent(EVT_LANGUAGE_CHANGED, child->GetId()));
        }
    }
    if (wxSizer* sizer = window->GetSizer())
        sizer->Layout();
}
