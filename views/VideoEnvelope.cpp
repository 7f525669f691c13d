/*
 * Runs the video page: a grid, a single view and a details view take turns over the same content
 * list, while one media control, held in playback, serves the players of the first two. Switching
 * views by button, menu or activated item ends in ShowView, and requests to pause arrive as
 * EVT_VIDEO_COMMAND. Several of these events are queued, so that they run after the one that
 * caused them. playback.currentVideo ties the parts together: snapshots are taken from it, and it
 * is cleared before its video is deleted.
 */
#include "views/VideoEnvelope.h"

#include <wx/config.h>
#include <wx/image.h>
#include <wx/mediactrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>

#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/GrabVideoFrame.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "library/VynNode.h"
#include "ui/NotAvailable.h"
#include "ui/Toolbar.h"
#include "ui/ZKBitmapButton.h"
#include "views/DetailsVideoControl.h"
#include "views/MediaDeletion.h"
#include "views/MySubclassingwxWindow.h"
#include "views/SingleVideoControl.h"
#include "views/ThumbnailVideoControl.h"
#include "views/ThumbnailVideoPlayer.h"
#include "views/VideoPlayer.h"
#include "views/VideoSnapshot.h"

namespace {

// These three ids must stay consecutive, because Create binds OnViewCommand to the range from the
// first to the last.
constexpr int kThumbnailViewId = 6230;
constexpr int kSingleViewId = 6231;
constexpr int kDetailsViewId = 6232;
constexpr int kSnapshotId = 6240;
constexpr int kMovieMakerId = 6241;
constexpr int kImportFolderId = 6125;
constexpr int kDeleteId = 6141;
const wxChar* const kSnapshotAlbum = wxT("Snapshot Images");

// The same ids stand in the loop in Create that binds OnUpload; a new upload target has to be
// added in both places.
wxString UploadWord(int id)
{
    switch (id) {
    case 6145: return wxT("ZKGO:WIZFLIKR");
    case 6148: return wxT("ZKGO:WIZPHOTOBUCKET");
    case 6149: return wxT("ZKGO:WIZYOUTUBE");
    default: return wxString();
    }
}

bool HasCurrentItem(const ContentItemList* list)
{
    return list && list->GetCount() > 0 && list->GetItem(list->GetCurrentIndex());
}

}  // namespace

VideoEnvelope::VideoEnvelope(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                             long style, const wxString& name)
{
    Create(parent, id, position, size, style, name);
}

VideoEnvelope::~VideoEnvelope()
{
    delete playback.hook;
    playback.hook = nullptr;
    if (playback.media) {
        // The control may stand inside a player's surface; it goes down here, under the page, first.
        playback.media->Reparent(this);
        delete playback.media;
        playback.media = nullptr;
    }
    // The players were given the address of playback, a member of this page, and have to let go of
    // it before they are destroyed below.
    if (thumbnails && thumbnails->GetPlayer())
        thumbnails->GetPlayer()->BindPlayback(nullptr);
    if (single && single->GetPlayer())
        single->GetPlayer()->BindPlayback(nullptr);
    // The views refer to the page's members: they go before the page's own parts.
    currentView = nullptr;
    currentViewWindow = nullptr;
    DestroyChildren();
}

bool VideoEnvelope::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                           const wxString& name)
{
    if (!EnvelopeBase::Create(parent, id, position, size, style, name))
        return false;
    // Created in two steps so that a failure can be seen. Without a working backend playback.media
    // stays null and the page goes on without playback, so the pointer has to be tested before
    // use.
    wxMediaCtrl* media = new wxMediaCtrl();
    if (media->Create(this, kMediaControlId, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                      wxMEDIABACKEND_GSTREAMER, wxDefaultValidator, wxT("mediaCtrl"))) {
        playback.media = media;
        media->Hide();
        media->Bind(wxEVT_SET_FOCUS, &VideoEnvelope::OnMediaFocus, this);
    } else {
        delete media;
    }

    const long viewStyle = wxVSCROLL | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE;
    thumbnails = new ThumbnailVideoControl(this, 6200, wxDefaultPosition, wxDefaultSize, viewStyle,
                                           wxT("ThumbnailVideoControl"));
    single = new SingleVideoControl(this, 6201, wxDefaultPosition, wxDefaultSize, viewStyle,
                                    wxT("SingleVideoControl"));
    details = new DetailsVideoControl(this, 6202, wxDefaultPosition, wxDefaultSize, viewStyle,
                                      wxT("DetailsVideoControl"));
    thumbnails->Show();
    single->Hide();
    details->Hide();
    const wxObjectEventFunction forward = wxEventHandler(EnvelopeBase::ForwardToCurrentView);
    thumbnails->CreateTools(topToolbar, bottomToolbar, this, forward);
    single->CreateTools(topToolbar, bottomToolbar, this, forward);
    details->CreateTools(topToolbar, bottomToolbar, this, forward);
    // The two players get the same state, so there is one control and one current video between
    // them. The details view gets none.
    thumbnails->GetPlayer()->BindPlayback(&playback);
    single->GetPlayer()->BindPlayback(&playback);
    ShowViewSelected(kThumbnailViewId);

    Bind(wxEVT_SIZE, &VideoEnvelope::OnSize, this);
    Bind(EVT_CONTENT_ACTIVATED, &VideoEnvelope::OnContentActivated, this, 6200);
    Bind(EVT_CONTENT_ACTIVATED, &VideoEnvelope::OnContentActivated, this, 6202);
    Bind(wxEVT_BUTTON, &VideoEnvelope::OnViewCommand, this, kThumbnailViewId, kDetailsViewId);
    Bind(wxEVT_MENU, &VideoEnvelope::OnViewCommand, this, kThumbnailViewId, kDetailsViewId);
    Bind(wxEVT_BUTTON, &VideoEnvelope::OnSnapshot, this, kSnapshotId);
    Bind(wxEVT_BUTTON, &VideoEnvelope::OnMovieMaker, this, kMovieMakerId);
    Bind(wxEVT_MENU, &VideoEnvelope::OnDelete, this, kDeleteId);
    for (int id : {6145, 6148, 6149})
        Bind(wxEVT_MENU, &VideoEnvelope::OnUpload, this, id);
    Bind(wxEVT_MENU, &VideoEnvelope::OnPlayerMenu, this, kPlayId, kPauseId);
    Bind(EVT_VIDEO_NOTIFY, &VideoEnvelope::OnVideoNotify, this);
    Bind(EVT_VIDEO_COMMAND, &VideoEnvelope::OnVideoCommand, this);
    Bind(wxEVT_UPDATE_UI, &VideoEnvelope::OnUpdatePlay, this, kPlayId);
    Bind(wxEVT_UPDATE_UI, &VideoEnvelope::OnUpdatePause, this, kPauseId);
    Bind(wxEVT_UPDATE_UI, &VideoEnvelope::OnUpdateDelete, this, kDeleteId);
    Bind(wxEVT_UPDATE_UI, &VideoEnvelope::OnUpdateSnapshot, this, kSnapshotId);
    LayOutViews(GetSize());
    return true;
}

void VideoEnvelope::ShowViewSelected(int viewId)
{
    for (int id : {kThumbnailViewId, kSingleViewId, kDetailsViewId})
        if (ZKBitmapButton* button = wxDynamicCast(FindToolControlIn(*topTools, *bottomTools, id), ZKBitmapButton))
            button->SetSelected(id == viewId);
}

void VideoEnvelope::LayOutViews(const wxSize& size)
{
    // All three views, hidden ones too, get the same rectangle, so a switch of view needs no new
    // layout.
    viewRect = GetViewRects(size.GetWidth(), size.GetHeight());
    for (wxWindow* view : {static_cast<wxWindow*>(thumbnails), static_cast<wxWindow*>(single),
                           static_cast<wxWindow*>(details)})
        if (view)
            view->SetSize(viewRect);
}

void VideoEnvelope::OnSize(wxSizeEvent& event)
{
    event.Skip();
    LayOutViews(event.GetSize());
}

void VideoEnvelope::ShowNodeContent(ContentItemList* list)
{
    // The single view needs a current item to show, so a list whose current index leads nowhere
    // starts at its first one.
    if (list && GetCurrentView() == single && list->GetCount() > 0 && !list->GetItem(list->GetCurrentIndex()))
        list->SetCurrentIndex(0);
    // The views take the new list before the page reloads the current one: the old list may be gone.
    thumbnails->SetContentNode(list);
    single->SetContentNode(list);
    details->SetContentNode(list);
    EnvelopeBase::ShowNodeContent(list);
    // The import button shows for database nodes only; without a list or an owner node it stays as
    // it was. The toolbars are laid out afterwards because a tool may have come or gone.
    if (list && list->GetOwnerNode()) {
        if (wxWindow* import = FindToolControlIn(*topTools, *bottomTools, kImportFolderId))
            import->Show((list->GetOwnerNode()->GetTypeFlags() & NODE_DATABASE) != 0);
    }
    topToolbar->Layout();
    bottomToolbar->Layout();
    topToolbar->Refresh();
    bottomToolbar->Refresh();
}

void VideoEnvelope::Activate()
{
    EnvelopeBase::Activate();
    // At the first activation no view is current yet. The queued event takes the same path as a
    // click on the grid's button, once this activation is done.
    if (!GetCurrentView())
        wxQueueEvent(GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, kThumbnailViewId));
}

void VideoEnvelope::Deactivate()
{
    EnvelopeBase::Deactivate();
    // Being queued, the pause runs after the deactivation and goes to the player of whichever view
    // is current by then.
    wxQueueEvent(GetEventHandler(), new wxCommandEvent(EVT_VIDEO_COMMAND, 0));
}

void VideoEnvelope::UpdateMenus()
{
    EnvelopeBase::UpdateMenus();
    thumbnails->InstallContextMenus();
    single->InstallContextMenus();
    details->InstallContextMenus();
    for (ToolItemArray* tools : {topTools, bottomTools})
        for (ToolItem* item : *tools)
            if (ZKBitmapButton* button = wxDynamicCast(item->control, ZKBitmapButton))
                button->RefreshTranslation();
}

int VideoEnvelope::GetPlayerState() const
{
    // Without a control the result is 0, the value of wxMEDIASTATE_STOPPED, so the page counts as
    // stopped.
    return playback.media ? static_cast<int>(playback.media->GetState()) : 0;
}

void VideoEnvelope::SendCommandWord(const wxString& word)
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    // The parent receives the word after the current event is finished. wxQueueEvent takes
    // ownership of the event, so it is not deleted here.
    wxCommandEvent* command = new wxCommandEvent(EVT_ZKGO_COMMAND, GetId());
    command->SetString(word);
    command->SetEventObject(this);
    wxQueueEvent(parent->GetEventHandler(), command);
}

void VideoEnvelope::ShowView(int viewId)
{
    SendCommandWord(wxT("ZKGO:MANAGEVIDEOS"));
    ContentItemList* list = GetShownList();
    switch (viewId) {
    case kThumbnailViewId:
        SetCurrentView(thumbnails);
        break;
    case kSingleViewId:
        // Leaving here keeps both the current view and the marked button as they were.
        if (!list)
            return;
        if (list->GetCount() > 0 && !list->GetItem(list->GetCurrentIndex()))
            list->SetCurrentIndex(0);
        SetCurrentView(single);
        break;
    case kDetailsViewId:
        // PauseCurrentView goes by the view that is current, so it has to run before the switch;
        // afterwards the details view would be current and nothing would be paused.
        PauseCurrentView();
        SetCurrentView(details);
        details->SelectFromItems();
        break;
    default:
        return;
    }
    ShowViewSelected(viewId);
}

void VideoEnvelope::OnViewCommand(wxCommandEvent& event)
{
    ShowView(event.GetId());
}

void VideoEnvelope::OnContentActivated(wxCommandEvent&)
{
    // Queued, because the view that sent the activation is still handling it and the switch should
    // wait until it has finished.
    wxQueueEvent(GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, kSingleViewId));
}

void VideoEnvelope::PauseCurrentView()
{
    if (GetCurrentView() == single && single->GetPlayer())
        single->GetPlayer()->RequestPause();
    else if (GetCurrentView() == thumbnails && thumbnails->GetPlayer())
        thumbnails->GetPlayer()->RequestPause();
}

void VideoEnvelope::OnVideoCommand(wxCommandEvent&)
{
    PauseCurrentView();
}

void VideoEnvelope::OnVideoNotify(wxCommandEvent& event)
{
    const wxString root = event.GetString().Lower();
    // Both paths are compared in lower case, so "/media/usb" matches a video under "/media/USB".
    // An empty root is ruled out first, because every path starts with an empty string.
    if (playback.currentVideo && !root.empty() && playback.currentVideo->path.Lower().StartsWith(root)) {
        wxCommandEvent pause(EVT_VIDEO_COMMAND, 0);
        GetEventHandler()->ProcessEvent(pause);
    }
}

void VideoEnvelope::OnMediaFocus(wxFocusEvent& event)
{
    event.Skip();
    wxWindow* parent = playback.media ? playback.media->GetParent() : nullptr;
    // wxPanel's own SetFocus passes the focus on to a child, which could be the media control
    // again; SetFocusIgnoringChildren keeps it on the panel.
    if (wxPanel* panel = wxDynamicCast(parent, wxPanel))
        panel->SetFocusIgnoringChildren();
    else if (parent)
        parent->SetFocus();
}

void VideoEnvelope::OnPlayerMenu(wxCommandEvent& event)
{
    // A view has to handle these ids itself. A menu event it leaves alone climbs to its parent,
    // this page, and would be queued for the view again without end.
    if (wxWindow* view = GetCurrentViewWindow())
        wxQueueEvent(view->GetEventHandler(), new wxCommandEvent(wxEVT_MENU, event.GetId()));
}

void VideoEnvelope::OnUpload(wxCommandEvent& event)
{
    SendCommandWord(UploadWord(event.GetId()));
}

namespace {
// One opener serves all pages; until it is set, the button leads to the "not available" message.
VideoEnvelope::MovieMakerOpener movieMakerOpener;
}

void VideoEnvelope::SetMovieMakerOpener(MovieMakerOpener opener) { movieMakerOpener = std::move(opener); }

void VideoEnvelope::OnMovieMaker(wxCommandEvent&)
{
    if (movieMakerOpener)
        movieMakerOpener(this);
    else
        ShowNotAvailable(this, wxTRANSLATE("Movie Maker"));
}

void VideoEnvelope::TakeSnapshot()
{
    ContentItem* video = playback.currentVideo;
    if (!video)
        return;
    wxImage image;
    int duration = 0;
    wxSize size;
    double frameRate = 0;
    int streams = 0;
    // The frame is read from the video file at the player's position in milliseconds, not from the
    // screen; without a control that position is 0. Duration, size, frame rate and streams are
    // filled in by the call but not used here.
    const long position = playback.media ? static_cast<long>(playback.media->Tell()) : 0;
    if (!GrabVideoFrame(video->path, image, duration, size, frameRate, streams, position, true)) {
        wxMessageBox(_("Error : Can't Get screenshot"), _("Message"), wxOK, this);
        return;
    }
    const wxString folder = MakeSnapshotFolder(GetPicturesFolder());
    if (folder.empty())
        return;
    wxConfigBase* config = wxConfigBase::Get();
    long index = config ? config->ReadLong(wxT("/Snapshot/Index"), 1) : 1;
    const wxString path = FindSnapshotPath(folder, index);
    if (path.empty() || !SaveSnapshotJpeg(image, path))
        return;
    NodeRegistry* registry = NodeRegistry::Current();
    // Without a database node the picture stays a plain file. With one, the album is asked for at
    // every snapshot, not just at the first.
    if (VynNode* database = registry ? registry->FindDatabaseNode() : nullptr) {
        database->CreatePhotoAlbum(kSnapshotAlbum);
        // A known path means that a new picture was written under a name the library already has.
        // Its thumbnail would still show the earlier picture, so it is loaded again.
        if (ContentItem* known = database->FindPhotoByPath(path)) {
            known->UnloadThumbnail();
            known->LoadThumbnail(LIBRARY_THUMBNAIL_SIZE);
        } else if (NodeDB* db = dynamic_cast<NodeDB*>(database)) {
            // No size floor: a plain picture makes a small file, and the message says it is in the album.
            db->ImportPhotoFile(path, false);
        }
        database->AddPhotoToAlbum(kSnapshotAlbum, path);
    }
    // The next number is stored only once the file has been written: with index 7, 8 is stored. A
    // snapshot that failed above uses up no number.
    if (config) {
        config->Write(wxT("/Snapshot/Index"), index + 1);
        config->Flush();
    }
    wxMessageBox(wxString::Format(_("Snapshot was saved to '%s' and added to album '%s'"), path, kSnapshotAlbum),
                 _("Message"), wxOK, this);
}

void VideoEnvelope::OnSnapshot(wxCommandEvent&)
{
    TakeSnapshot();
}

void VideoEnvelope::DeleteVideos()
{
    ContentItemList* list = GetShownList();
    VynNode* source = list ? list->GetOwnerNode() : nullptr;
    if (!source)
        return;
    if (!(source->GetTypeFlags() & NODE_DISK)) {
        wxMessageBox(wxString::Format(_("You can not delete video(s) from %s."), source->GetName()),
                     _("Delete Error"), wxOK, this);
        return;
    }
    const long current = list->GetCurrentIndex();
    bool anySelected = false;
    for (long i = 0; i < static_cast<long>(list->GetCount()); ++i)
        anySelected = anySelected || list->GetItem(i)->selected;
    // The current video counts as chosen even when it is not selected, here and in the collection
    // below. With neither there is nothing to ask about.
    if (!list->GetItem(current) && !anySelected)
        return;
    const wxString question = list->albumList
                                  ? wxString(_("Remove Video(s) from Album?"))
                                  : wxString(_("Are you sure you want to send the Selected Video(s) to the recycle bin?"));
    if (wxMessageBox(question, _("Confirm Delete"), wxYES_NO, this) != wxYES)
        return;
    // The items are gathered before any of them goes, starting from the end: with five videos,
    // current index 1 and index 3 selected, the order is 3, 1.
    std::vector<ContentItem*> doomed;
    for (long i = static_cast<long>(list->GetCount()) - 1; i >= 0; --i) {
        ContentItem* item = list->GetItem(i);
        if (item && (item->selected || i == current))
            doomed.push_back(item);
    }
    // The player must not hold a video that is about to go.
    for (ContentItem* item : doomed) {
        if (item == playback.currentVideo) {
            if (playback.media)
                playback.media->Stop();
            playback.currentVideo = nullptr;
            playback.loadState = VIDEO_NOT_LOADED;
        }
    }
    // A video that stays where it was stays in the list too.
    ContentItemList* filteredFrom = list == GetSearchResult() ? GetUnfilteredList() : nullptr;
    const std::vector<wxString> failed = DeleteListItems(*list, filteredFrom, doomed, this);
    // The current index may now point past the end: with current 4 and three videos left it
    // becomes 2. An emptied list gets -1, for no current video.
    if (list->GetCount() == 0)
        list->SetCurrentIndex(-1);
    else if (current >= static_cast<long>(list->GetCount()))
        list->SetCurrentIndex(static_cast<long>(list->GetCount()) - 1);
    Reload();
    ReportUndeletedItems(_("These videos could not be deleted:"), failed, this);
}

void VideoEnvelope::OnDelete(wxCommandEvent&)
{
    DeleteVideos();
}

void VideoEnvelope::OnUpdatePlay(wxUpdateUIEvent& event)
{
    event.Enable(HasCurrentItem(GetShownList()) && GetPlayerState() != wxMEDIASTATE_PLAYING);
}

void VideoEnvelope::OnUpdatePause(wxUpdateUIEvent& event)
{
    event.Enable(GetPlayerState() == wxMEDIASTATE_PLAYING);
}

void VideoEnvelope::OnUpdateDelete(wxUpdateUIEvent& event)
{
    const ContentItemList* list = GetShownList();
    bool anySelected = false;
    for (long i = 0; list && i < static_cast<long>(list->GetCount()); ++i)
        anySelected = anySelected || list->GetItem(i)->selected;
    // The kind of source is not tested here: Delete can be chosen for one that does not allow it,
    // and DeleteVideos then says so in a message.
    event.Enable(list && list->GetCount() > 0 && (HasCurrentItem(list) || anySelected));
}

void VideoEnvelope::OnUpdateSnapshot(wxUpdateUIEvent& event)
{
    // A video can still be the current one of playback after a switch to the details view, which
    // has no player, so the view is tested as well.
    event.Enable(playback.currentVideo && GetCurrentView() != details);
}
