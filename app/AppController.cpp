/*
 * Keeps the registry of sources, the tree pane, the mode pages and the import worker in step.
 * Set-up registers the modes and the tree, Start creates the sources and starts watching drives,
 * and SetMode then shows a page and rebuilds the tree from the registry. A selection in the tree
 * comes back through OnNodeSelected, which loads the source if needed and hands one of its lists
 * to the current page. Drives that come and go change the same registry, and a removal detaches
 * rows, pages and the device worker before the source is dropped. The current mode id doubles as
 * the media type passed to the sources.
 */
#include "app/AppController.h"

#include <wx/config.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/socket.h>

#include "app/common/AppResources.h"
#include "app/common/ProgramEvents.h"
#include "app/common/TextUtils.h"
#include "app/MakerSharingOpeners.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DeviceImportJob.h"
#include "library/DlgCreateAlbum.h"
#include "library/GetMediaFromDeviceThread.h"
#include "library/ImportProgress.h"
#include "library/MediaDatabase.h"
#include "library/MediaImportJob.h"
#include "library/MediaImportThread.h"
#include "library/NodeDisk.h"
#include "library/NodeTree.h"
#include "library/VynNode.h"
#include "library/VynTreeCtl.h"
#include "movie/MovieRegistration.h"
#include "photo/PhotoWizards.h"
#include "projects/ProjectMakers.h"
#include "sharing/NodeInternet.h"
#include "sharing/SharingRegistration.h"
#include "ui/ZKBitmapButton.h"
#include "ui/content/EnvelopeBase.h"
#include "views/PhotoWizardBase.h"

namespace {

// Set and cleared by the controller itself; the drive callbacks test it before each use.
AppController* current = nullptr;

// Bits of GetTypeFlags. The database bit lets RebuildTree open a lone source; the web bit makes a
// transfer require a login and selects the sign-in failure text.
constexpr uint32_t kDatabaseFlag = 0x1;
constexpr uint32_t kWebFlag = 0x100;

const wxChar kFirstImportPendingKey[] = wxT("/Library/FirstImportPending");

void ShowBox(const wxString& text, const wxString& title)
{
    wxMessageBox(text, title, wxOK | wxCENTRE, nullptr);
}

// Fills in the first %s only and inserts the name as plain text, so a percent sign in a drive or
// site name cannot act as a format. "Cannot Create Albums for %s" with "100%s" gives "Cannot
// Create Albums for 100%s".
wxString WithName(const wxString& format, const wxString& name)
{
    wxString text = format;
    text.Replace(wxT("%s"), name, false);
    return text;
}

}  // namespace

// The monitor was given a pointer to this listener, so it is stopped before the listener goes
// away.
VynDeviceListener::~VynDeviceListener()
{
    if (monitor)
        monitor->Stop();
}

// Takes ownership. The old monitor is stopped before it is replaced, and passing null just stops
// and releases it.
void VynDeviceListener::SetMonitor(std::unique_ptr<DeviceChangeMonitor> created)
{
    if (monitor)
        monitor->Stop();
    monitor = std::move(created);
}

// The four arrival callbacks end here. Unlike the drives found by Start, one that arrives later
// gets its tree row at once.
void VynDeviceListener::OnDriveArrived(const DriveInfo& drive)
{
    if (AppController::Get())
        AppController::Get()->AddDriveNode(drive, true);
}

void VynDeviceListener::OnDriveRemoved(const std::string& root)
{
    if (AppController::Get())
        AppController::Get()->RemoveDriveNode(root);
}

AppController::AppController()
{
    // Set before the registrations, so that Get already answers for whatever they call.
    current = this;
    RegisterSharing();
    RegisterMovieMaker();
    RegisterPhotoWizards();
    RegisterProjectMakers();
    RegisterMakerSharing();
}

AppController::~AppController()
{
    // Detaches from the pane so it cannot call a dead listener. The pane must still exist here,
    // unless SetTree(nullptr) was called before it was destroyed.
    SetTree(nullptr);
    listener.SetMonitor(nullptr);
    if (current == this)
        current = nullptr;
}

AppController* AppController::Get() { return current; }

// The old pane loses its listener before the new one gets it, so only one pane reports here. Null
// detaches.
void AppController::SetTree(NodeTree* panel)
{
    if (tree)
        tree->SetListener(nullptr);
    tree = panel;
    if (tree)
        tree->SetListener(this);
}

void AppController::SetInstanceChecker(std::unique_ptr<wxSingleInstanceChecker> checker)
{
    instanceChecker = std::move(checker);
}

void AppController::AddMode(int id, ZKBitmapButton* tool, EnvelopeBase* page)
{
    auto mode = std::make_unique<AppMode>();
    mode->id = id;
    mode->tool = tool;
    mode->page = page;
    // Each mode has its own heap allocation, so currentMode stays valid when the vector grows.
    modes.push_back(std::move(mode));
}

void AppController::Start()
{
    wxSocketBase::Initialize();
    // The tree is passed on as the notify window, so SetTree has to come before Start.
    sources.SetNotifyWindow(tree);
    sources.CreateNodes();
    listener.SetMonitor(std::make_unique<DeviceChangeMonitor>(&listener));
    listener.GetMonitor()->Start();
    // Drives already connected are registered without a row, because no mode is chosen yet; the
    // SetMode that follows lists them when it rebuilds the tree.
    for (const DriveInfo& drive : listener.GetMonitor()->Drives()) {
        if (drive.kind == DeviceKind::Removable || drive.kind == DeviceKind::DataCD
            || drive.kind == DeviceKind::DataDisc)
            AddDriveNode(drive, false);
    }
}

// Walks the modes in the order they were added, activating the chosen one and deactivating the
// others. Asking for the current mode again does nothing, so its page is not activated twice.
void AppController::SetMode(int id)
{
    if (currentMode && currentMode->id == id)
        return;
    for (auto& mode : modes) {
        const bool chosen = mode->id == id;
        if (chosen) {
            if (mode->page)
                mode->page->Activate();
            if (mode->tool)
                mode->tool->SetSelected(true);
            if (pageSizer && mode->page)
                pageSizer->Show(mode->page, true);
            currentMode = mode.get();
        } else {
            if (mode->page)
                mode->page->Deactivate();
            if (mode->tool)
                mode->tool->SetSelected(false);
            if (pageSizer && mode->page)
                pageSizer->Show(mode->page, false);
        }
    }
    // Id 0 counts as no mode, as in HasMode: the tree keeps its rows and the layout is left alone.
    if (id == 0)
        return;
    // Must follow the loop: the rebuild filters the sources by currentMode and loads them for its
    // page.
    RebuildTree();
    if (pageSizer)
        pageSizer->Layout();
}

bool AppController::HasMode() const { return currentMode && currentMode->id != 0; }

int AppController::GetCurrentModeId() const { return currentMode ? currentMode->id : 0; }

EnvelopeBase* AppController::GetCurrentEnvelope() const { return currentMode ? currentMode->page : nullptr; }

void AppController::ReloadCurrentEnvelope()
{
    if (currentMode && currentMode->page)
        currentMode->page->Reload();
}

// Applies the page visibility again without changing the mode. The current page is also
// deactivated and activated once more, except in mode 0, where it is only shown.
void AppController::RefreshModeViews()
{
    if (!currentMode || !pageSizer)
        return;
    for (auto& mode : modes) {
        if (!mode->page)
            continue;
        if (mode.get() == currentMode) {
            if (mode->id != 0) {
                mode->page->Deactivate();
                mode->page->Activate();
            }
            pageSizer->Show(mode->page, true);
        } else {
            pageSizer->Show(mode->page, false);
        }
    }
}

// Deactivates the current page in either mode; only the video page also gets the stop command.
// currentMode stays set, so SetMode with the same id will not bring the page back, but
// RefreshModeViews will.
void AppController::DeactivateVideoMode()
{
    if (!currentMode || currentMode->id == 0 || !currentMode->page)
        return;
    currentMode->page->Deactivate();
    if (currentMode->id == 2) {
        wxCommandEvent stop(EVT_VIDEO_COMMAND);
        // Posted, not sent: the page handles it from the event loop after this method has
        // returned.
        wxPostEvent(currentMode->page, stop);
    }
}

bool AppController::ListsInCurrentMode(VynNode* node) const
{
    // With no mode the id is 0, both tests fail and no source is listed.
    const int mode = GetCurrentModeId();
    return (mode == 1 && node->AcceptsPhotos()) || (mode == 2 && node->AcceptsVideos());
}

VynNode* AppController::GetDatabaseNode() const { return sources.FindDatabaseNode(); }

bool AppController::IsNewDatabase() const
{
    return MediaDatabase::Current() && MediaDatabase::Current()->IsNew();
}

namespace {

VynTreeCtl* TreeOf(NodeTree* tree) { return tree ? tree->GetTreeCtl() : nullptr; }

}  // namespace

// Throws away every row and creates new ones, so item pointers kept from before must not be used
// afterwards.
void AppController::RebuildTree()
{
    VynTreeCtl* ctl = TreeOf(tree);
    if (!ctl || !currentMode)
        return;
    ctl->DeleteAllItems();
    VynTreeItem* first = nullptr;
    for (size_t i = 0; i < sources.GetCount(); ++i) {
        VynNode* node = sources.GetNode(i);
        if (!ListsInCurrentMode(node))
            continue;
        wxString label;
        // The heading is appended before the node's row, which puts it above the group.
        if (sources.GetGroupLabel(node, label))
            ctl->AppendLabelItem(label);
        VynTreeItem* item = AddNodeItem(node, -1);
        if (!first && item)
            first = item;
    }
    if (first)
        ctl->SelectItem(first);
    // The count covers the whole registry, not just the rows listed. With the database alone its
    // row opens to show the albums; with one drive added the count is 2 and the row is not opened,
    // even if the drive is not listed in this mode.
    if (sources.GetCount() == 1 && first && (sources.GetNode(0)->GetTypeFlags() & kDatabaseFlag) != 0)
        ctl->Expand(first);
}

VynTreeItem* AppController::AddNodeItem(VynNode* node, int position)
{
    VynTreeCtl* ctl = TreeOf(tree);
    if (!ctl || !node)
        return nullptr;
    VynTreeItem* item = ctl->AppendItem(node->GetName(), nullptr, position);
    if (!item)
        return nullptr;
    if (node->IsReadOnly())
        ctl->SetItemDropTarget(item, false);
    const AppResources* resources = GetAppResources();
    if (resources && !node->GetIconFile().empty())
        ctl->SetItemImage(item, resources->GetGraphicsFolder() + node->GetIconFile());
    // Has to precede AddAlbumItems, which reads the node back from the row.
    ctl->SetItemNode(item, node);
    if (node->HasPendingTransfers())
        ctl->SetItemBusy(item, true);
    // The mode id is the media type: 1 asks the node for photos, 2 for videos.
    const uint32_t type = static_cast<uint32_t>(GetCurrentModeId());
    node->LoadItems(type, GetCurrentEnvelope(), false);
    // A source without items yet is marked as not logged in; OnNodeSelected tries the load again
    // and lifts the mark if it succeeds.
    if (node->HasItems(type))
        AddAlbumItems(item);
    else
        ctl->SetItemLoggedIn(item, false);
    return item;
}

// Album rows carry the node of their source, so an album is told apart only by its label and its
// level in the tree.
void AppController::AddAlbumItems(VynTreeItem* item)
{
    VynTreeCtl* ctl = TreeOf(tree);
    if (!ctl || !item)
        return;
    VynNode* node = ctl->GetItemNode(item);
    const uint32_t type = static_cast<uint32_t>(GetCurrentModeId());
    if (!node || !node->LoadAlbums(type))
        return;
    wxString name;
    // Each call yields one more name until it returns false; LoadAlbums has to come first.
    while (node->GetAlbumNames(type, name)) {
        VynTreeItem* album = ctl->AppendItem(name, item, -1);
        if (album)
            ctl->SetItemNode(album, node);
    }
}

VynTreeItem* AppController::FindNodeItem(VynNode* node) const
{
    VynTreeCtl* ctl = TreeOf(tree);
    return ctl && node ? ctl->FindNodeItem(node) : nullptr;
}

void AppController::AddAlbumItem(VynNode* node, const wxString& albumName, int modeId, bool expand)
{
    VynTreeCtl* ctl = TreeOf(tree);
    // An album of the other mode needs no row now, since switching modes rebuilds the tree from
    // the nodes.
    if (!ctl || modeId != GetCurrentModeId())
        return;
    VynTreeItem* item = FindNodeItem(node);
    if (!item)
        return;
    bool present = false;
    // Keeps an album from being listed twice. The comparison is exact, so "Trip" and "trip" are
    // two albums.
    for (VynTreeItem* child = ctl->GetFirstChild(item); child; child = child->GetNext()) {
        if (child->GetLabel() == albumName) {
            present = true;
            break;
        }
    }
    if (!present) {
        VynTreeItem* album = ctl->AppendItem(albumName, item, -1);
        if (album)
            ctl->SetItemNode(album, node);
    }
    if (expand && !ctl->IsExpanded(item))
        ctl->Expand(item);
}

void AppController::SelectNodeItem(VynNode* node)
{
    VynTreeCtl* ctl = TreeOf(tree);
    if (VynTreeItem* item = FindNodeItem(node); ctl && item)
        ctl->SelectItem(item);
}

// Level 1 is a source and level 2 one of its albums; headings and everything else are ignored.
void AppController::OnNodeSelected(VynTreeItem* item)
{
    VynTreeCtl* ctl = TreeOf(tree);
    if (!ctl || !item || item->IsLabel() || (item->GetLevel() != 1 && item->GetLevel() != 2))
        return;
    VynNode* node = ctl->GetItemNode(item);
    if (!node)
        return;
    const uint32_t type = static_cast<uint32_t>(GetCurrentModeId());
    if (!node->HasItems(type)) {
        node->LoadItems(type, GetCurrentEnvelope(), true);
        // The albums and the login mark belong to the source row, so a selected album goes up to
        // its parent.
        VynTreeItem* sourceItem = item->GetLevel() == 1 ? item : item->GetParent();
        if (node->HasItems(type)) {
            // Only a source row without children gets its albums here; otherwise they would be
            // listed a second time.
            if (sourceItem && !ctl->GetFirstChild(sourceItem))
                AddAlbumItems(sourceItem);
            if (sourceItem)
                ctl->SetItemLoggedIn(sourceItem, true);
        } else {
            auto* web = dynamic_cast<NodeInternet*>(node);
            const wxString text = web && (node->GetTypeFlags() & kWebFlag)
                                      ? web->SignInFailureText()
                                      : WithName(_("Unable to Connect to %s"), node->GetName());
            ShowBox(text, _("Connection Error"));
        }
    }
    // Also reached after a failed load, so the page gets what the node returns for this row
    // instead of keeping the previous source's list.
    ContentItemList* list = item->GetLevel() == 1 ? node->GetItemList(type) : node->GetAlbumItems(type, item->GetLabel());
    if (EnvelopeBase* page = GetCurrentEnvelope())
        page->ShowNodeContent(list);
}

// Refuses with a message for the first condition that fails: albums for this media type, then
// album creation at all, then the login.
void AppController::CreateAlbum()
{
    VynTreeCtl* ctl = TreeOf(tree);
    VynTreeItem* selected = ctl ? ctl->GetSelectedItem() : nullptr;
    if (!selected)
        return;
    VynNode* node = ctl->GetItemNode(selected);
    if (!node)
        return;
    const int mode = GetCurrentModeId();
    if (mode == 2 && !node->HasVideoAlbums()) {
        ShowBox(WithName(_("Cannot Create Video Albums for %s"), node->GetName()), _("Video Albums"));
        return;
    }
    if (mode == 1 && !node->HasPhotoAlbums()) {
        ShowBox(WithName(_("Cannot Create Photo Albums for %s"), node->GetName()), _("Photo Albums"));
        return;
    }
    if (!node->CanCreateAlbums()) {
        ShowBox(WithName(_("Cannot Create Albums for %s"), node->GetName()), _("Album Creation error"));
        return;
    }
    if (!node->IsLoggedIn()) {
        ShowBox(WithName(_("Cannot Create Album for %s, Please login first."), node->GetName()),
                _("Album Creation error"));
        return;
    }
    DlgCreateAlbum dialog(nullptr);
    // The dialog works on the node and media type given here; after OK this method only adds the
    // row.
    dialog.SetTarget(node, static_cast<uint32_t>(mode));
    if (dialog.ShowModal() != wxID_OK)
        return;
    // With an album selected, the new one becomes its sibling under the same source.
    VynTreeItem* sourceItem = selected->GetLevel() == 2 ? selected->GetParent() : selected;
    VynTreeItem* album = ctl->AppendItem(dialog.GetAlbumName(), sourceItem, -1);
    if (album)
        ctl->SetItemNode(album, node);
    if (!ctl->IsExpanded(sourceItem))
        ctl->Expand(sourceItem);
}

void AppController::DeleteAlbum()
{
    VynTreeCtl* ctl = TreeOf(tree);
    VynTreeItem* selected = ctl ? ctl->GetSelectedItem() : nullptr;
    if (!selected || selected->GetLevel() != 2) {
        ShowBox(_("You must select a valid Album to delete"), _("Message"));
        return;
    }
    // Node, label and parent are read from the row while it exists. The selection moves to the
    // source before the album goes, and the row is deleted last.
    VynNode* node = ctl->GetItemNode(selected);
    const wxString name = selected->GetLabel();
    ctl->SelectItem(selected->GetParent());
    if (node)
        node->DeleteAlbum(static_cast<uint32_t>(GetCurrentModeId()), name);
    ctl->DeleteItem(selected);
}

void AppController::TransferItemsToNode(VynNode* node, ContentItemList* items)
{
    if (!node || !items)
        return;
    if ((node->GetTypeFlags() & kWebFlag) && !node->IsLoggedIn()) {
        ShowBox(_("Please make sure to Login to this site first.\n\nTo do this click on the button for the site "
                  "and follow the instructions"),
                _("Transfer Error"));
        return;
    }
    if (items->GetCount() > 0) {
        ContentItem* first = items->GetItem(0);
        // The first item decides for the whole list: a video owned by a source that is not local
        // refuses the transfer, while a photo from there passes.
        if (first && first->MediaType() == 2 && first->ownerNode && !first->ownerNode->IsLocal()) {
            ShowBox(_("Cannot Copy Videos from this site"), _("Transfer Error"));
            return;
        }
    }
    // Set before queueing, so the transfer can report to the pane from its start.
    node->SetNotifyWindow(tree);
    node->QueueTransfer(items, true);
}

// Audio CDs and other kinds return before a node is created. The registry receives the node, and
// its position there is also passed on for the row.
void AppController::AddDriveNode(const DriveInfo& drive, bool addToTree)
{
    VynNode* node = nullptr;
    if (drive.kind == DeviceKind::Removable)
        node = new NodeDisk();
    else if (drive.kind == DeviceKind::DataCD || drive.kind == DeviceKind::DataDisc)
        node = new NodeDataCD();
    else
        return;
    // The mount folder is a file name: it must lead back to the same bytes.
    const wxString root(drive.root.c_str(), *wxConvFileName);
    // RemoveDriveNode finds the node by this exact text, so both must convert the root in the same
    // way.
    node->SetRootFolder(root);
    wxString name = FromUtf8Text(drive.label);
    // A card without a label mounted at "/media/card" becomes "Removable Drive (/media/card)".
    if (name.empty() && drive.kind == DeviceKind::Removable)
        name = WithName(_("Removable Drive (%s)"), root);
    node->SetName(name);
    const int position = sources.AddNode(node);
    if (addToTree && ListsInCurrentMode(node))
        AddNodeItem(node, position);
}

void AppController::RemoveDriveNode(const std::string& rootText)
{
    const wxString root(rootText.c_str(), *wxConvFileName);
    for (auto& mode : modes) {
        if (mode->id == 2 && mode->page) {
            wxCommandEvent notice(EVT_VIDEO_NOTIFY);
            notice.SetString(root);
            // Handled before the call returns, so the video page has reacted before the source is
            // taken apart. It is told even when no source matches the root.
            mode->page->GetEventHandler()->ProcessEvent(notice);
        }
    }
    VynNode* node = nullptr;
    for (size_t i = 0; i < sources.GetCount(); ++i) {
        if (sources.GetNode(i)->GetRootFolder() == root) {
            node = sources.GetNode(i);
            break;
        }
    }
    if (!node)
        return;
    // The photo loader works on a list of this node, so it stops before the node goes.
    if (ContentItemList* photos = node->GetItemList(1))
        photos->StopLoadThread();
    // The row is found by the source it shows, not by its text: two cards named "NO NAME" must not
    // lose each other's row.
    if (VynTreeCtl* ctl = TreeOf(tree)) {
        if (VynTreeItem* item = FindNodeItem(node)) {
            // Covers the drive's own row and its albums. The selection moves to the first other
            // source; if there is none, nothing new is selected.
            if (ctl->GetSelectedItem() == item || (ctl->GetSelectedItem() && ctl->GetSelectedItem()->GetParent() == item)) {
                VynTreeItem* first = ctl->GetFirstChild(nullptr);
                while (first && (first->IsLabel() || first == item))
                    first = first->GetNext();
                if (first)
                    ctl->SelectItem(first);
            }
            ctl->DeleteItem(item);
        }
    }
    // A page may show this source's items or one of its albums; it must not keep pointing at them.
    for (auto& mode : modes) {
        if (!mode->page)
            continue;
        // An album list is recognised by its owner. The unfiltered list is tested as well, because
        // a page may show a search result drawn from this source.
        auto belongs = [&](ContentItemList* list) {
            return list && (list->GetOwnerNode() == node || list == node->GetItemList(static_cast<uint32_t>(mode->id)));
        };
        if (belongs(mode->page->GetShownList()) || belongs(mode->page->GetUnfilteredList()))
            mode->page->ShowNodeContent(nullptr);
    }
    // The wizards over nothing but the card's photos close; the others keep showing what they have.
    PhotoWizardBase::CloseWizardsOverOnlyItemsOf(node);
    // The worker may have ended already; the registry knows, and stopping an ended worker does nothing.
    if (deviceThread && deviceSource == node)
        StopRegisteredThread(deviceThread);
    // OnGetMediaFinished may still come for this import; with null it leaves the removed node
    // alone.
    if (deviceSource == node)
        deviceSource = nullptr;
    // Last, since every step above still uses the node.
    sources.RemoveNode(node);
}

// One folder import at a time: a request made while one runs is dropped without a message.
void AppController::StartFolderImport(const MediaImportJob& job)
{
    if (importThread)
        return;
    auto* thread = new MediaImportThread();
    thread->SetJob(job);
    if (tree)
        thread->SetProgressTarget(tree->GetImportProgress());
    if (!thread->Start()) {
        // The controller deletes the worker only if it never started; after a successful start it
        // just keeps the pointer until OnImportFinished clears it.
        delete thread;
        return;
    }
    importThread = thread;
    if (tree)
        tree->ShowImportProgress(true, thread);
}

void AppController::StartFirstImportIfDue()
{
    // With false, no configuration is created if none is set; then a new database alone decides.
    wxConfigBase* config = wxConfigBase::Get(false);
    bool due = IsNewDatabase();
    if (config) {
        if (due) {
            // On disk before the first file is entered: a start that is killed during the import must
            // find it again.
            config->Write(kFirstImportPendingKey, 1L);
            config->Flush();
        } else {
            due = config->HasEntry(kFirstImportPendingKey) && config->ReadLong(kFirstImportPendingKey, 0) != 0;
        }
    }
    if (!due || importThread)
        return;
    MediaImportJob job;
    job.mediaKinds = MediaImportJob::KIND_PHOTOS | MediaImportJob::KIND_VIDEOS;
    job.searchMode = MediaImportJob::SEARCH_QUICK;
    job.albumPerFolder = true;
    StartFolderImport(job);
    // StartFolderImport returns nothing, but importThread was null above, so a value now means
    // that this import started.
    firstImportRunning = importThread != nullptr;
}

void AppController::OnImportFinished(bool completed)
{
    // Only a first import that walked every folder clears the key. A stopped one, or an import
    // started in another way, leaves it for the next start.
    if (firstImportRunning && completed) {
        if (wxConfigBase* config = wxConfigBase::Get(false)) {
            config->DeleteEntry(kFirstImportPendingKey);
            config->Flush();
        }
    }
    firstImportRunning = false;
    importThread = nullptr;
    if (tree)
        tree->ShowImportProgress(false, nullptr);
}
