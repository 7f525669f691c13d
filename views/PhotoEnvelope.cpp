/*
 * Runs a page that shows one photo list through several child views. The constructor builds the
 * views once and ShowView switches between them; the grid serves two of the view commands, told
 * apart by whether the timeline is set as its filter. Menu and button commands of one id range
 * meet in OnCommand, which acts itself, sends a command word to the parent, calls a registered
 * opener or lets the event travel on. The current photo and the selection live in the list, not in
 * the page, so the views and commands read them from there.
 */
#include "views/PhotoEnvelope.h"

#include <vector>
#include <wx/clipbrd.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "app/common/MarkedJpegImage.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"
#include "ui/NotAvailable.h"
#include "ui/Toolbar.h"
#include "ui/ToolItem.h"
#include "ui/ZKBitmapButton.h"
#include "ui/content/ControlBase.h"
#include "views/BlankMapView.h"
#include "views/MediaDeletion.h"
#include "views/PhotoDetailsControl.h"
#include "views/PhotoWizardOpeners.h"
#include "views/SinglePhotoControl.h"
#include "views/SlideShow.h"
#include "views/ThumbnailControl.h"
#include "views/TimeLineFilterControl.h"

namespace {

// Bind takes both ends as inclusive, so a new command needs an id from 6100 to 6175 to reach
// OnCommand.
constexpr int kFirstPhotoCommand = 6100;
constexpr int kLastPhotoCommand = 6175;
constexpr int kSingleViewId = 6100;
constexpr int kThumbnailViewId = 6101;
constexpr int kTimelineViewId = 6106;
constexpr int kMapViewId = 6107;
constexpr int kDetailsViewId = 6134;
constexpr int kFolderImportTool = 6125;
constexpr int kEditTool = 6111;
constexpr int kGeotagTool = 6142;
constexpr int kSlideShowCommand = 6114;
constexpr int kCopyCommand = 6129;
constexpr int kSearchGroupId = 6164;

bool IsViewCommand(int id)
{
    return id == kSingleViewId || id == kThumbnailViewId || id == kTimelineViewId || id == kMapViewId ||
           id == kDetailsViewId;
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
    // The empty word tells OnCommand that the id is no command word and that it must go on
    // looking.
    default: return wxString();
    }
}

PhotoEnvelope::PhotoEnvelope(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                             long style, const wxString& name)
    : grid(nullptr), timeline(nullptr), single(nullptr), details(nullptr), map(nullptr), mapWindow(nullptr)
{
    // After a failed Create the view pointers stay null, a state LayoutViews tests for through
    // grid.
    if (!Create(parent, id, position, size, style, name))
        return;
    grid = new ThumbnailControl(this, 6001, wxDefaultPosition, wxDefaultSize,
                                wxVSCROLL | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, wxT("ThumbnailControl"));
    timeline = new TimeLineFilterControl(this, 6008, wxDefaultPosition, wxDefaultSize,
                                         wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, wxT("TimelineControl"));
    single = new SinglePhotoControl(this, 6003, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_NONE,
                                    wxT("SinglePhotoControl"));
    details = new PhotoDetailsControl(this, 6007, wxDefaultPosition, wxDefaultSize,
                                      wxVSCROLL | wxHSCROLL | wxBORDER_NONE, wxT("PhotoDetailsControl"));
    if (MapViewMaker make = FindMapViewMaker())
        map = make(this, 6015);
    // Covers both a missing maker and a maker that returned null, so map can be used without a
    // test from here on.
    if (!map)
        map = new BlankMapView(this, 6015, wxDefaultPosition, wxDefaultSize,
                               wxVSCROLL | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, wxT("WebBrowserDialog"));
    // The map's control and its window are held apart: map receives the list and is compared with
    // the current view, while mapWindow is what gets hidden and sized.
    mapWindow = map->GetViewWindow();
    grid->Show();
    single->Hide();
    details->Hide();
    mapWindow->Hide();
    const wxObjectEventFunction forward = wxEventHandler(EnvelopeBase::ForwardToCurrentView);
    // These views put their tools into the same two toolbars, and one forwarding handler of the
    // base passes the tools' events to whichever view is current.
    grid->CreateTools(topToolbar, bottomToolbar, this, forward);
    single->CreateTools(topToolbar, bottomToolbar, this, forward);
    details->CreateTools(topToolbar, bottomToolbar, this, forward);
    if (FindToolControlIn(grid->GetTopTools(), grid->GetBottomTools(), kSearchGroupId))
        LookUpSearchControls();

    // Menu items and buttons share the ids and the handler; OnCommand tells them apart by the
    // event type where it matters.
    Bind(wxEVT_MENU, &PhotoEnvelope::OnCommand, this, kFirstPhotoCommand, kLastPhotoCommand);
    Bind(wxEVT_BUTTON, &PhotoEnvelope::OnCommand, this, kFirstPhotoCommand, kLastPhotoCommand);
    Bind(wxEVT_UPDATE_UI, &PhotoEnvelope::OnUpdateCopy, this, kCopyCommand);
    Bind(EVT_CONTENT_ACTIVATED, &PhotoEnvelope::OnContentActivated, this);
    Bind(EVT_TIMELINE_FILTER, &PhotoEnvelope::OnTimelineFilter, this);
    Bind(wxEVT_SIZE, &PhotoEnvelope::OnSize, this);
    // Has to come last: it lays out every view and marks the tool buttons, so all of them must
    // exist by now.
    ShowView(kThumbnailViewId);
}

wxWindow* PhotoEnvelope::FindTool(int id) const
{
    if (!topTools || !bottomTools)
        return nullptr;
    return FindToolControlIn(*topTools, *bottomTools, id);
}

// Gives the list to each view and to the base, then goes back to the thumbnails whatever view was
// open. SetContentAndReload hands the list over in the same way but does not itself ask for a
// view.
void PhotoEnvelope::ShowNodeContent(ContentItemList* list)
{
    for (ControlBase* view : std::initializer_list<ControlBase*>{grid, single, details, map})
        view->SetContentNode(list);
    EnvelopeBase::ShowNodeContent(list);
    UpdateSourceTools(list);
    ShowView(kThumbnailViewId);
}

void PhotoEnvelope::UpdateSourceTools(ContentItemList* list)
{
    const VynNode* node = list ? list->GetOwnerNode() : nullptr;
    // Without an owner node the tools keep the visibility the previous list gave them.
    if (node) {
        const uint32_t flags = node->GetTypeFlags();
        if (wxWindow* tool = FindTool(kFolderImportTool))
            tool->Show((flags & NODE_DATABASE) != 0);
        // The two flags are tested separately: NODE_INTERNET hides these five tools, while the
        // folder import tool above depends on NODE_DATABASE alone.
        for (int id : {kEditTool, kMapViewId, kGeotagTool, kSlideShowCommand, kTimelineViewId})
            if (wxWindow* tool = FindTool(id))
                tool->Show((flags & NODE_INTERNET) == 0);
    }
    // Showing or hiding a tool changes the room the others have, so the toolbars are laid out
    // again before they repaint.
    for (Toolbar* toolbar : {topToolbar, bottomToolbar}) {
        toolbar->Layout();
        toolbar->Refresh();
    }
}

void PhotoEnvelope::Reload()
{
    // Only the current view is told of the change; the other views get no notice from here.
    if (ControlBase* view = GetCurrentView())
        view->OnContentNodeChanged();
}

void PhotoEnvelope::SetContentAndReload(ContentItemList* list)
{
    for (ControlBase* view : std::initializer_list<ControlBase*>{grid, single, details, map})
        view->SetContentNode(list);
    EnvelopeBase::SetContentAndReload(list);
    for (Toolbar* toolbar : {topToolbar, bottomToolbar}) {
        toolbar->Layout();
        toolbar->Refresh();
    }
}

void PhotoEnvelope::UpdateMenus()
{
    EnvelopeBase::UpdateMenus();
    for (ControlBase* view : std::initializer_list<ControlBase*>{grid, details, single, map})
        view->InstallContextMenus();
    timeline->RefreshTranslation();
}

// Switches the page to the view of a command id. The order of the steps counts: the step order is
// read from the grid while its filter is still set, then the timeline and filter go, then the new
// view becomes current, and layout and button states follow from the result. Pass view ids only,
// since any other id drops the filter before the switch returns.
void PhotoEnvelope::ShowView(int id)
{
    ContentItemList* list = GetShownList();
    const bool timelineView = id == kTimelineViewId;
    if (id == kSingleViewId) {
        // Previous and next go on in the order the grid showed, before leaving the timeline drops it.
        std::vector<long> order;
        // Under a filter a grid position is not a list index: a grid showing the items 4, 7 and 9
        // gives the order 4, 7, 9. Without a filter, or when coming from another view, the order
        // is passed on empty.
        if (GetCurrentView() == grid && grid->GetFilter())
            for (long position = 0; position < grid->GetVisibleCount(); ++position)
                order.push_back(grid->PositionToIndex(position));
        single->SetStepOrder(list, std::move(order));
    }
    if (!timelineView) {
        timeline->Hide();
        if (grid->GetFilter())
            grid->SetFilter(nullptr);
    }
    switch (id) {
    case kThumbnailViewId:
        SetCurrentView(grid);
        break;
    case kSingleViewId:
        // A list with photos but no current one (index below 0) starts at its first photo; an
        // empty list is left without a current index.
        if (list && list->GetCurrentIndex() < 0 && list->GetCount() > 0)
            list->SetCurrentIndex(0);
        SetCurrentView(single);
        break;
    case kDetailsViewId:
        SetCurrentView(details);
        details->SelectFromItems();
        break;
    case kMapViewId:
        SetCurrentView(map);
        break;
    case kTimelineViewId:
        // The filter is set before the timeline is asked whether it is out of date, and the grid
        // is recomputed, if needed, before the timeline appears.
        grid->SetFilter(timeline);
        SetCurrentView(grid);
        if (timeline->IsOutOfDate())
            grid->Recompute();
        timeline->Show();
        break;
    default:
        return;
    }
    LayoutViews(GetSize().GetWidth(), GetSize().GetHeight());
    UpdateViewButtons();
}

void PhotoEnvelope::UpdateViewButtons()
{
    const ControlBase* current = GetCurrentView();
    const auto look = [this](int id, bool selected) {
        // FindTool may return null or a window of another class; wxDynamicCast gives null for
        // both, and that button is skipped.
        if (ZKBitmapButton* button = wxDynamicCast(FindTool(id), ZKBitmapButton))
            button->SetSelected(selected);
    };
    look(kSingleViewId, current == single);
    // The grid alone does not decide which button is lit: without a filter it is the thumbnail
    // button, with the timeline as filter the timeline button.
    look(kThumbnailViewId, current == grid && !grid->GetFilter());
    look(kDetailsViewId, current == details);
    look(kMapViewId, current == map);
    look(kTimelineViewId, current == grid && grid->GetFilter() == timeline);
}

void PhotoEnvelope::LayoutViews(int width, int height)
{
    if (!grid)
        return;
    const wxRect rect = GetViewRects(width, height);
    // Hidden views are sized as well, so each one already fits when ShowView brings it up. The
    // timeline takes the top of the same rectangle at its own full height, while the grid is
    // passed the whole rectangle.
    grid->SetViewRect(rect.x, rect.y, rect.width, rect.height);
    timeline->Place(wxRect(rect.x, rect.y, rect.width, timeline->GetTotalHeight()));
    single->SetSize(rect);
    details->SetSize(rect);
    mapWindow->SetSize(rect);
}

void PhotoEnvelope::OnSize(wxSizeEvent& event)
{
    // Skip lets the other size handlers, those of the base included, see the event too.
    event.Skip();
    LayoutViews(event.GetSize().GetWidth(), event.GetSize().GetHeight());
}

void PhotoEnvelope::SendCommandWord(const wxString& word)
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    wxCommandEvent command(EVT_ZKGO_COMMAND, GetId());
    command.SetString(word);
    command.SetEventObject(this);
    // ProcessEvent runs at once, so the parent has dealt with the word before the caller goes on;
    // OnCommand relies on this order when it sends a word and then switches the view.
    parent->GetEventHandler()->ProcessEvent(command);
}

bool PhotoEnvelope::IsForwardedViewTool(wxCommandEvent& event) const
{
    const ControlBase* view = GetCurrentView();
    if (!view)
        return false;
    // Id and event type must both match, so a menu command is not mistaken for a button tool with
    // the same id.
    for (const NotifyEventItem* item : view->GetNotifyItems())
        if (item->id == event.GetId() && item->eventType == event.GetEventType())
            return true;
    return false;
}

// Tries the possible receivers in a fixed order and stops at the first that fits, ending with the
// notice that the function is not available. The order decides conflicts: an opener registered for
// 6114 would run instead of the slide show, because openers are looked up before the switch.
void PhotoEnvelope::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The search field and its clear button belong to the page base.
    if (id == kSearchFieldId || id == kClearSearchId) {
        event.Skip();
        return;
    }
    const bool menu = event.GetEventType() == wxEVT_MENU;
    if (IsViewCommand(id)) {
        // Only the menu also sends the word to the parent; a button on the page just switches the
        // view.
        if (menu)
            SendCommandWord(wxT("ZKGO:MANAGEPHOTOS"));
        ShowView(id);
        return;
    }
    const wxString word = PhotoCommandWord(id);
    if (!word.empty()) {
        SendCommandWord(word);
        return;
    }
    if (menu && (id == kRotateLeftId || id == kRotateRightId)) {
        if (wxWindow* view = GetCurrentViewWindow()) {
            // The menu's rotation is replayed to the current view as a button event. It is queued,
            // so it runs after this handler has returned, and wxQueueEvent takes ownership of it.
            // StopPropagation keeps it from climbing back to this page, whose button binding would
            // bring it into OnCommand again.
            wxCommandEvent* button = new wxCommandEvent(wxEVT_BUTTON, id);
            button->SetEventObject(this);
            button->StopPropagation();
            wxQueueEvent(view, button);
        }
        return;
    }
    if (PhotoWizardOpener open = FindPhotoWizardOpener(id)) {
        open(GetShownList(), this);
        return;
    }
    switch (id) {
    case kSlideShowCommand:
        SlideShow::Open(GetShownList(), this);
        return;
    case kDeletePhotosId:
        DeleteSelectedPhotos();
        return;
    case kCopyCommand:
        CopyCurrentPhoto();
        return;
    default:
        break;
    }
    // Tools of the current view travel on to it through the page.
    if (IsForwardedViewTool(event)) {
        event.Skip();
        return;
    }
    ShowNotAvailable(this, wxT("Photos"));
}

void PhotoEnvelope::OnContentActivated(wxCommandEvent& event)
{
    if (event.GetId() == grid->GetId() || event.GetId() == details->GetId()) {
        // No item travels with the switch: the photo to show is the one the list's current index
        // names.
        ShowView(kSingleViewId);
        return;
    }
    event.Skip();
}

void PhotoEnvelope::OnTimelineFilter(wxCommandEvent&)
{
    grid->SetFilter(timeline);
}

void PhotoEnvelope::OnUpdateCopy(wxUpdateUIEvent& event)
{
    const ContentItemList* list = GetShownList();
    // Copy is disabled both without a list and when no item stands at the current index.
    event.Enable(list && list->GetItem(list->GetCurrentIndex()) != nullptr);
}

// Deletes the current photo and the selected ones after a question. Sources without the NODE_DISK
// flag are refused with a message, and an album list asks about removal from the album instead of
// the Recycle Bin.
void PhotoEnvelope::DeleteSelectedPhotos()
{
    ContentItemList* list = GetShownList();
    VynNode* source = list ? list->GetOwnerNode() : nullptr;
    if (!list || !source)
        return;
    if (!(source->GetTypeFlags() & NODE_DISK)) {
        wxString text = _("You can not delete photo(s) from %s.");
        // Replace inserts the name as plain text, so a translated sentence is not run as a printf
        // format.
        text.Replace(wxT("%s"), source->GetName());
        wxMessageBox(text, _("Delete Error"), wxOK, this);
        return;
    }
    long selected = 0;
    for (size_t i = 0; i < list->GetCount(); ++i)
        if (list->GetItem(static_cast<long>(i))->selected)
            ++selected;
    if (selected == 0 && list->GetCurrentIndex() < 0)
        return;
    wxString question;
    if (list->albumList) {
        question = _("Remove Photo(s) from Album?");
    } else {
        question = _("Are you sure you want to send %d selected photo(s) to the Recycle Bin?");
        question.Replace(wxT("%d"), wxString::Format(wxT("%ld"), selected));
    }
    if (wxMessageBox(question, _("Confirm Delete"), wxYES_NO, this) != wxYES)
        return;
    // The current photo goes first, then the selected ones from the end of the list to its start;
    // the comparison with the front keeps the current one from being entered twice. With 2 current
    // and 1, 2 and 5 selected, the order is 2, 5, 1.
    std::vector<ContentItem*> doomed;
    if (ContentItem* current = list->GetItem(list->GetCurrentIndex()))
        doomed.push_back(current);
    for (long i = static_cast<long>(list->GetCount()) - 1; i >= 0; --i) {
        ContentItem* item = list->GetItem(i);
        if (item->selected && (doomed.empty() || item != doomed.front()))
            doomed.push_back(item);
    }
    // A photo that stays where it was stays in the list too.
    ContentItemList* filteredFrom = list == GetSearchResult() ? GetUnfilteredList() : nullptr;
    // For a search result the unfiltered list behind it is passed along as well. The view is
    // reloaded before the failures are reported, so it has been told of the change by the time the
    // report comes.
    const std::vector<wxString> failed = DeleteListItems(*list, filteredFrom, doomed, this);
    Reload();
    ReportUndeletedItems(_("These photos could not be deleted:"), failed, this);
}

void PhotoEnvelope::CopyCurrentPhoto()
{
    ContentItemList* list = GetShownList();
    ContentItem* item = list ? list->GetItem(list->GetCurrentIndex()) : nullptr;
    // Makes the cast below valid, since the list holds items through their base type and may
    // contain other media.
    if (!item || item->MediaType() != MEDIA_PHOTO)
        return;
    CIPhoto* photo = static_cast<CIPhoto*>(item);
    // The order of the tests matters: fullImage is only followed after LoadFullImage has
    // succeeded.
    if (!photo->LoadFullImage() || !photo->fullImage->GetImage() || !photo->fullImage->GetImage()->IsOk())
        return;
    const wxBitmap bitmap(*photo->fullImage->GetImage(), wxBITMAP_SCREEN_DEPTH);
    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object, so it is not deleted here.
        wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
        wxTheClipboard->Close();
    }
}
