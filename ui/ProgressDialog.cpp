/*
 * Builds a skinned frame with an animation strip, a message and a Cancel button, and reports a
 * cancel click to the parent as a queued event. The constructor does all the building, and the
 * frame never closes itself. The animation is optional: without its window the pointer stays null,
 * while the message always exists.
 */
#include "ui/ProgressDialog.h"

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "ui/DialogLayout.h"
#include "app/common/ProgramEvents.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKAnimateCtl.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"

wxBEGIN_EVENT_TABLE(ProgressDialog, wxFrame)
    EVT_BUTTON(wxID_CANCEL, ProgressDialog::OnCancel)
wxEND_EVENT_TABLE()

namespace {

// The strip holds its frames one below the other, each this high.
constexpr int kFrameSize = 16;

// Counts whole frames only: a strip 128 pixels high gives 8, one of 40 gives 2. An unreadable or
// too short image counts as one frame, so the caller never passes zero.
int FramesInStrip(const wxString& path)
{
    wxLogNull quiet;
    wxImage strip;
    if (!strip.LoadFile(path, wxBITMAP_TYPE_ANY) || strip.GetHeight() < kFrameSize)
        return 1;
    return strip.GetHeight() / kFrameSize;
}

}  // namespace

ProgressDialog::ProgressDialog(wxWindow* parent, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style)
{
    // Set before Create so that it holds from the start: command events of the children stop at
    // this frame instead of travelling on to the parent's handlers.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    Create(parent, kWindowId, title, pos, size, style, wxT("frame"));

    auto* frameSizer = new ZKBitmapSizer(wxVERTICAL, this, wxT("Dialogs"));
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    frameSizer->Add(panel, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 10);

    const wxString stripPath = FindDialogGraphic(wxT("animation_progress_16.png"));
    animation = new ZKAnimateCtl(this, wxID_ANY, stripPath, FramesInStrip(stripPath));
    if (animation->GetParent()) {
        // Centred rather than stretched: the control draws its frame at its own size.
        panel->Add(animation, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
        animation->Play(50);
        animation->Show();
    } else {
        // Having no parent, the control would never be destroyed along with this frame, so it is
        // freed here.
        delete animation;
        animation = nullptr;
    }
    const wxString working = wxTRANSLATE("Working...");
    message = new wxTrnspStaticText(this, wxID_STATIC, working, wxGetTranslation(working));
    panel->Add(message, 0, wxEXPAND | wxALL, 5);

    // The stretching gap is at least 20 pixels high and takes up spare height, which keeps the
    // button row at the bottom.
    frameSizer->Add(0, 20, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddSpacer(100);
    auto* cancel = new XMLBitmapButton(this, wxID_CANCEL, FindDialogGraphic(wxT("dlg_btn_bottom.png")), wxT("Cancel"),
                                       _("Cancel"), wxT("Dialogs"));
    if (cancel->GetParent())
        row->Add(cancel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    else
        delete cancel;
    frameSizer->Add(row, 0, wxALIGN_RIGHT | wxTOP | wxBOTTOM, 10);

    SetSizer(frameSizer);
    frameSizer->Fit(this);
    frameSizer->SetSizeHints(this);
    Centre(wxBOTH);
    AttachBitmapSizers(this);
    Refresh();
}

void ProgressDialog::SetMessage(const wxString& text)
{
    message->SetLabel(text);
}

// Only ever grows the window: with a fitting width of 420, a 300 wide window becomes 420 wide at
// its old height, and a 500 wide one keeps its size. The children are laid out again in both
// cases.
void ProgressDialog::WidenToMessage()
{
    wxSizer* sizer = GetSizer();
    if (!sizer)
        return;
    // Drops the cached best size, so that the sizer measures the current text.
    message->InvalidateBestSize();
    const wxSize fitting = sizer->ComputeFittingWindowSize(this);
    if (fitting.x > GetSize().x) {
        SetMinSize(wxSize(fitting.x, GetMinSize().y));
        SetSize(wxSize(fitting.x, GetSize().y));
        Centre(wxBOTH);
    }
    Layout();
}

void ProgressDialog::OnCancel(wxCommandEvent&)
{
    // Only the owner knows what to stop; it also closes this window.
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    auto* notice = new wxCommandEvent(EVT_WIZARD_NOTIFY, -1);
    notice->SetEventObject(parent);
    // Queued rather than sent, so the parent acts after this click handler has returned and may
    // then destroy the window. The queue takes over the event.
    wxQueueEvent(parent->GetEventHandler(), notice);
}
