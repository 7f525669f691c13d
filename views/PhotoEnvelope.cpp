#include "views/PhotoEnvelope.h"

#include <wx/intl.h>

#include "app/common/ProgramEvents.h"
#include "ui/content/ControlBase.h"
#include "ui/NotAvailable.h"
#include "views/SlideShow.h"
#include "views/ItemListView.h"

namespace {

constexpr int kFirstPhotoCommand = 6100;
constexpr int kLastPhotoCommand = 6175;
constexpr int kListViewId = 6001;
constexpr int kSlideShowCommand = 6114;

bool IsViewCommand(int id)
{
    return id == 6100 || id == 6101 || id == 6106 || id == 6107 || id == 6134;
}

}  // namespace

wxString PhotoCommandWord(int id)
{
    switch (id) {
    case 6145: return wxT("ZKGO:WIZFLIKR");
    case 6146: return wxT("ZKGO:WIZFACEBOOK");
    case 6147: return wxT("ZKGO:WIZPICASA");
    case 6148: return wxT("ZKGO:WIZPHOTOBUCKET");
    case 6166: return wxT("ZKGO:WIZMYSPACE");
    case 6167: return wxT("ZKGO:WIZSHUTTERFLY");
    case 6168: return wxT("ZKGO:WIZKODAK");
    case 6175: return wxT("ZKGO:WIZORDERPRINTS");
    default: return wxString();
    }
}

PhotoEnvelope::PhotoEnvelope(wxWindow* parent, wxWindowID id, const wxPoint& position,
                             const wxSize& size, long style, const wxString& name)
{
    if (!CreatePage(parent, id, position, size, style, name, kListViewId))
        return;
    Bind(wxEVT_MENU, &PhotoEnvelope::OnCommand, this, kFirstPhotoCommand, kLastPhotoCommand);
    Bind(wxEVT_BUTTON, &PhotoEnvelope::OnCommand, this, kFirstPhotoCommand, kLastPhotoCommand);
    Bind(EVT_CONTENT_ACTIVATED, &PhotoEnvelope::OnContentActivated, this);
    Bind(EVT_TIMELINE_FILTER, &PhotoEnvelope::OnTimelineFilter, this);
}

void PhotoEnvelope::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The search field and its clear button belong to the page base.
    if (id == kSearchFieldId || id == kClearSearchId) {
        event.Skip();
        return;
    }
    if (IsViewCommand(id)) {
        SendCommandWord(wxT("ZKGO:MANAGEPHOTOS"));
        ShowListView();
        return;
    }
    const wxString word = PhotoCommandWord(id);
    if (!word.empty()) {
        SendCommandWord(word);
        return;
    }
    if (id == kSlideShowCommand) {
        SlideShow::Open(GetShownList(), this);
        return;
    }
    // Commands of the current view (rotation and the like) travel on to it through the page.
    if (ControlBase* view = GetCurrentView()) {
        for (const NotifyEventItem* item : view->GetNotifyItems()) {
            if (item->id == id && item->eventType == event.GetEventType()) {
                event.Skip();
                return;
            }
        }
    }
    ShowNotAvailable(this, wxT("Photos"));
}

void PhotoEnvelope::OnContentActivated(wxCommandEvent& event)
{
    event.Skip();
}

void PhotoEnvelope::OnTimelineFilter(wxCommandEvent& event)
{
    event.Skip();
}
