#include "views/PhotoEnvelope.h"

#include <wx/intl.h>

#include "app/ProgramEvents.h"
#include "ui/ControlBase.h"
#include "ui/NotAvailable.h"
#include "ui/SkinControlRows.h"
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
    : listView(nullptr)
{
    if (!Create(parent, id, position, size, style, name))
        return;
    listView = new ItemListView(this, kListViewId, wxT("ItemListView"));
    listView->CreateTools(topToolbar, bottomToolbar, this,
                          wxEventHandler(EnvelopeBase::ForwardToCurrentView));
    Bind(wxEVT_SIZE, &PhotoEnvelope::OnSize, this);
    Bind(wxEVT_MENU, &PhotoEnvelope::OnCommand, this, kFirstPhotoCommand, kLastPhotoCommand);
    Bind(wxEVT_BUTTON, &PhotoEnvelope::OnCommand, this, kFirstPhotoCommand, kLastPhotoCommand);
    Bind(EVT_CONTENT_ACTIVATED, &PhotoEnvelope::OnContentActivated, this);
    Bind(EVT_TIMELINE_FILTER, &PhotoEnvelope::OnTimelineFilter, this);
}

void PhotoEnvelope::Reload()
{
    if (listView)
        listView->SetContentNode(GetShownList());
}

void PhotoEnvelope::Activate()
{
    // The list is the page's one view; it becomes current with the first activation.
    if (!IsActive() && !GetCurrentView() && listView)
        SetCurrentView(listView);
    EnvelopeBase::Activate();
}

void PhotoEnvelope::OnSize(wxSizeEvent& event)
{
    if (listView) {
        const wxRect area = GetViewRects(event.GetSize().GetWidth(), event.GetSize().GetHeight());
        listView->SetSize(area);
    }
    event.Skip();
}

void PhotoEnvelope::SendCommandWord(const wxString& word)
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    wxCommandEvent command(EVT_ZKGO_COMMAND, GetId());
    command.SetString(word);
    command.SetEventObject(this);
    parent->GetEventHandler()->ProcessEvent(command);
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
        if (listView && GetCurrentView() != listView)
            SetCurrentView(listView);
        return;
    }
    const wxString word = PhotoCommandWord(id);
    if (!word.empty()) {
        SendCommandWord(word);
        return;
    }
    if (id == kSlideShowCommand) {
        DisposeWizardFrame(new SlideShow(GetShownList(), this, 6012, wxT("Slideshow"),
                                         _("Slideshow"), wxDefaultPosition, wxSize(640, 480),
                                         wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW |
                                             wxFRAME_FLOAT_ON_PARENT,
                                         wxT("SlideShow")));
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
