#include "views/VideoEnvelope.h"

#include "app/common/ProgramEvents.h"
#include "ui/content/ControlBase.h"
#include "ui/NotAvailable.h"
#include "views/ItemListView.h"

namespace {

constexpr int kListViewId = 6200;

wxString VideoCommandWord(int id)
{
    switch (id) {
    case 6145: return wxT("ZKGO:WIZFLIKR");
    case 6148: return wxT("ZKGO:WIZPHOTOBUCKET");
    case 6149: return wxT("ZKGO:WIZYOUTUBE");
    default: return wxString();
    }
}

bool IsViewCommand(int id)
{
    return id >= 6230 && id <= 6232;
}

}  // namespace

VideoEnvelope::VideoEnvelope(wxWindow* parent, wxWindowID id, const wxPoint& position,
                             const wxSize& size, long style, const wxString& name)
{
    if (!CreatePage(parent, id, position, size, style, name, kListViewId))
        return;
    Bind(wxEVT_MENU, &VideoEnvelope::OnCommand, this, 6141, 6149);
    Bind(wxEVT_MENU, &VideoEnvelope::OnCommand, this, 6230, 6241);
    Bind(wxEVT_BUTTON, &VideoEnvelope::OnCommand, this, 6230, 6241);
    Bind(EVT_VIDEO_COMMAND, &VideoEnvelope::OnVideoCommand, this);
    Bind(EVT_VIDEO_NOTIFY, &VideoEnvelope::OnVideoNotify, this);
}

void VideoEnvelope::Deactivate()
{
    const bool wasActive = IsActive();
    EnvelopeBase::Deactivate();
    if (wasActive)
        wxQueueEvent(this, new wxCommandEvent(EVT_VIDEO_COMMAND, GetId()));
}

void VideoEnvelope::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (IsViewCommand(id)) {
        ShowListView();
        return;
    }
    const wxString word = VideoCommandWord(id);
    if (!word.empty()) {
        SendCommandWord(word);
        return;
    }
    if (id == 6141 || id == 6240 || id == 6241) {
        ShowNotAvailable(this, wxT("Videos"));
        return;
    }
    event.Skip();
}

void VideoEnvelope::OnVideoCommand(wxCommandEvent&)
{
    // No player plays here yet: nothing to pause.
}

void VideoEnvelope::OnVideoNotify(wxCommandEvent&)
{
    // No player plays here yet: nothing lies on a drive that went away.
}
