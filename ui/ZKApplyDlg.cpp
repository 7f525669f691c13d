/*
 * Shows a translucent dialog with two skinned buttons and lets the user drag it by its own
 * surface. A left press records the pointer and dialog positions, motion moves the dialog to the
 * clamped result of DragTarget, and release gives the mouse back. Either button posts an event to
 * the parent and then lets the normal dialog handling continue.
 */
#include "ui/ZKApplyDlg.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/sizer.h>

#include "app/common/AppResources.h"
#include "app/common/ProgramEvents.h"
#include "ui/ZKBitmapButton.h"

wxBEGIN_EVENT_TABLE(ZKApplyDlg, wxDialog)
    EVT_LEFT_DOWN(ZKApplyDlg::OnLeftDown)
    EVT_MOTION(ZKApplyDlg::OnMotion)
    EVT_LEFT_UP(ZKApplyDlg::OnLeftUp)
    EVT_MOUSE_CAPTURE_LOST(ZKApplyDlg::OnCaptureLost)
    EVT_BUTTON(wxID_OK, ZKApplyDlg::OnApply)
    EVT_BUTTON(wxID_CANCEL, ZKApplyDlg::OnCancel)
wxEND_EVENT_TABLE()

namespace {

wxString OverlayButtonGraphic()
{
    // A temporary resource object does the lookup when there is no shared one.
    AppResources* resources = GetAppResources();
    return resources ? resources->FindGraphicsFile(wxT("wiz_overlay_btn.png"))
                     : AppResources().FindGraphicsFile(wxT("wiz_overlay_btn.png"));
}

}  // namespace

ZKApplyDlg::ZKApplyDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, wxT("dialog"))
{
    SetBackgroundColour(*wxBLACK);
    SetTransparent(200);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    const wxString graphic = OverlayButtonGraphic();
    const struct { wxWindowID id; const char* key; } buttons[] = {
        {wxID_CANCEL, "Cancel"}, {wxID_OK, "Apply"}};
    for (const auto& entry : buttons) {
        const wxString key = wxString::FromUTF8(entry.key);
        auto* button = new ZKBitmapButton(this, entry.id, graphic, key, wxGetTranslation(key));
        // The invalid second colour leaves the button's shadow colour unchanged.
        button->SetTextColours(*wxWHITE, wxColour());
        row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }
    sizer->Fit(this);
    sizer->SetSizeHints(this);
    // Centring comes after the fit because it depends on the final size.
    CentreOnParent(wxBOTH);
}

void ZKApplyDlg::OnLeftDown(wxMouseEvent&)
{
    // Both positions are in screen coordinates and stay fixed during the drag, so each move is
    // computed from the press and rounding or clamping does not add up.
    pointerAtPress = wxGetMousePosition();
    positionAtPress = GetPosition();
    if (!HasCapture())
        CaptureMouse();
}

wxPoint ZKApplyDlg::DragTarget(const wxPoint& screenPointer) const
{
    wxPoint target = positionAtPress + (screenPointer - pointerAtPress);
    if (wxWindow* parent = GetParent()) {
        const wxRect area = parent->GetScreenRect();
        const wxSize client = GetClientSize();
        // For a parent at x 100 that is 800 wide and a client width of 200, the largest x is 699,
        // so a target of 750 becomes 699. If the dialog is wider than the parent, the outer max
        // wins and pins it to the parent's left edge.
        target.x = std::max(area.x, std::min(target.x, area.x + area.width - client.x - 1));
        target.y = std::max(area.y, std::min(target.y, area.y + area.height - client.y - 1));
    }
    return target;
}

void ZKApplyDlg::OnMotion(wxMouseEvent& event)
{
    if (!event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        event.Skip();
        return;
    }
    Move(DragTarget(wxGetMousePosition()));
}

void ZKApplyDlg::OnLeftUp(wxMouseEvent& event)
{
    if (HasCapture())
        ReleaseMouse();
    event.Skip();
}

// wxWidgets expects a window that captures the mouse to handle this event. Nothing needs
// resetting, as no drag flag is kept.
void ZKApplyDlg::OnCaptureLost(wxMouseCaptureLostEvent&)
{
}

void ZKApplyDlg::OnApply(wxCommandEvent& event)
{
    // Queued, so the parent reacts after this click has been handled; the queue takes ownership of
    // the event.
    if (GetParent())
        wxQueueEvent(GetParent()->GetEventHandler(), new wxCommandEvent(EVT_APPLY_ACCEPTED, 0));
    event.Skip();
}

void ZKApplyDlg::OnCancel(wxCommandEvent& event)
{
    if (GetParent())
        wxQueueEvent(GetParent()->GetEventHandler(), new wxCommandEvent(EVT_APPLY_CANCELLED, 0));
    event.Skip();
}
