/*
 * Holds the item lists of a media source, routes requests by media type to overridable photo and
 * video operations, and runs the queue of items to be sent. QueueTransfer fills the queue and may
 * start a worker thread, which takes items with HoldNextTransfer and reports back through
 * PopTransfer, DeferFailedTransfer and OnTransferThreadExit. Queue, thread pointer and status
 * window are shared between threads under transferLock, which is recursive because these methods
 * call one another while holding it. At the end of a node's life the worker has to be stopped
 * before the lists are emptied or deleted.
 */
#include "library/VynNode.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/thread.h>

#include "app/common/ProgramEvents.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/ContentTransferThread.h"
#include "library/NodeLink.h"
#include "library/TransferStatusWindow.h"

using TransferGuard = std::lock_guard<std::recursive_mutex>;

namespace {
// Atomic, so that LiveCount needs no lock; the constructor raises it and the destructor lowers it.
std::atomic<long> liveNodes{0};
}

long VynNode::LiveCount() { return liveNodes.load(std::memory_order_acquire); }

VynNode::VynNode() : anchor(new NodeAnchor(this))
{
    ++liveNodes;
    photoList = new ContentItemList(this);
    otherList = new ContentItemList(this);
    videoList = new ContentItemList(this);
    albumList = new ContentItemList(this);
    // Album entries are also items of the photo or video list, so this list must not delete them,
    // or they would be freed twice.
    albumList->SetOwnsItems(false);
    albumList->albumList = true;
}

VynNode::~VynNode()
{
    // The worker ends before anything it uses is freed. StopTransfer also touches the status
    // window, so it has to run before the window is deleted.
    StopTransfer();
    if (transferStatusWindow) {
        TransferStatusWindow* window = transferStatusWindow;
        // The member is cleared first, so that code running during the deletion finds no window to
        // call.
        transferStatusWindow = nullptr;
        delete window;
    }
    // The album list refers to items of the photo and video lists: it goes first.
    delete albumList;
    delete transferQueue;
    delete photoList;
    delete otherList;
    delete videoList;
    // Items reach their source through the anchor, so it is detached after the lists that hold
    // them are gone.
    anchor->Detach();
    --liveNodes;
}

// Empties the node but keeps the object and its lists, since items held elsewhere may still refer
// to it. Freeing it is left to ReleaseToHolders.
void VynNode::Retire()
{
    // Set before the worker is stopped, so that IsGone already answers true while the worker
    // finishes.
    gone.store(true, std::memory_order_release);
    StopTransfer();
    {
        TransferGuard guard(transferLock);
        if (transferQueue)
            transferQueue->Clear();
    }
    // The album list holds items of the other lists: it lets go first.
    for (ContentItemList* list : {albumList, photoList, videoList, otherList})
        if (list) {
            list->Clear();
            // With the flag down HasItems answers false and PrepareItemList asks for a new load.
            list->loaded = false;
        }
}

// Falls back to the root folder when the node has no name, so the message still tells the drives
// apart.
wxString VynNode::GoneMessage() const
{
    const wxString label = name.empty() ? rootFolder : name;
    return wxString::Format(_("The drive %s was removed."), label);
}

void VynNode::ReleaseToHolders() { anchor->Retire(); }

// The neutral defaults start here: null, false or -1 tells the caller that the source does not
// support the operation. ReadFile gives -1 and not 0, because CopyFile takes 0 as the regular end
// of a file.
ContentItemList* VynNode::LoadPhotos(wxEvtHandler*) { return nullptr; }
ContentItemList* VynNode::LoadOther(wxEvtHandler*) { return nullptr; }
ContentItemList* VynNode::LoadVideos(wxEvtHandler*) { return nullptr; }
bool VynNode::TransferItem(ContentItem*) { return false; }
NodeFileHandle VynNode::OpenFile(const wxString&) { return nullptr; }
void VynNode::CloseFile(NodeFileHandle) {}
long VynNode::ReadFile(NodeFileHandle, void*, long) { return -1; }
int64_t VynNode::FileSize(const wxString&) { return -1; }
bool VynNode::LoadImage(MarkedJpegImage&, const wxString&, const wxString&) { return false; }
bool VynNode::SaveImage(MarkedJpegImage&, const wxString&) { return false; }
bool VynNode::DeletePhoto(const wxString&) { return false; }
bool VynNode::LoadThumbnail(wxImage&, const wxString&, const wxSize&, ContentItem*) { return false; }
bool VynNode::LoadPhotoAlbums() { return false; }
bool VynNode::GetPhotoAlbumNames(wxString&) { return false; }
ContentItemList* VynNode::GetPhotoAlbumItems(const wxString&) { return nullptr; }
bool VynNode::CreatePhotoAlbum(const wxString&) { return false; }
bool VynNode::DeletePhotoAlbum(const wxString&) { return false; }
bool VynNode::AddPhotoToAlbum(const wxString&, const wxString&) { return false; }
bool VynNode::RemovePhotoFromAlbum(const wxString&, const wxString&) { return false; }
bool VynNode::PhotoFolder(wxString& folder)
{
    folder = rootFolder;
    return true;
}
bool VynNode::ReadPhotoInfo(CIPhoto*) { return false; }
bool VynNode::WritePhotoInfo(CIPhoto*) { return false; }
bool VynNode::DeleteVideo(const wxString&) { return false; }
bool VynNode::CreateVideoAlbum(const wxString&) { return false; }
bool VynNode::DeleteVideoAlbum(const wxString&) { return false; }
bool VynNode::LoadVideoAlbums() { return false; }
bool VynNode::GetVideoAlbumNames(wxString&) { return false; }
bool VynNode::AddVideoToAlbum(const wxString&, const wxString&) { return false; }
ContentItemList* VynNode::GetVideoAlbumItems(const wxString&) { return nullptr; }
bool VynNode::RemoveVideoFromAlbum(const wxString&, const wxString&) { return false; }
bool VynNode::VideoFolder(wxString& folder)
{
    folder = rootFolder;
    return true;
}

ContentItemList* VynNode::GetItemList(uint32_t type)
{
    switch (type) {
    case MEDIA_PHOTO: return photoList;
    case MEDIA_VIDEO: return videoList;
    case MEDIA_OTHER: return otherList;
    default: return nullptr;
    }
}

// Tells whether a photo or video list has been loaded, not whether it holds anything: a loaded
// empty list gives true. Other media give false.
bool VynNode::HasItems(uint32_t type)
{
    if (!loggedIn)
        return false;
    if (type == MEDIA_PHOTO)
        return photoList && photoList->loaded;
    if (type == MEDIA_VIDEO)
        return videoList && videoList->loaded;
    return false;
}

ContentItemList* VynNode::LoadItems(uint32_t type, wxEvtHandler* window, bool force)
{
    // A source that needs a login is not asked to load unless force is set; null then means that
    // nothing was tried.
    if (NeedsLogin() && !force)
        return nullptr;
    switch (type) {
    case MEDIA_PHOTO: return LoadPhotos(window);
    case MEDIA_VIDEO: return LoadVideos(window);
    case MEDIA_OTHER: return LoadOther(window);
    default: return nullptr;
    }
}

// The slot is a reference to the caller's pointer, so a list made here is stored there at once. It
// starts out not loaded, hence the true.
bool VynNode::PrepareItemList(ContentItemList*& slot)
{
    if (slot)
        return !slot->loaded;
    slot = new ContentItemList(this);
    return true;
}

bool VynNode::LoadAlbums(uint32_t type)
{
    if (type == MEDIA_PHOTO)
        return HasPhotoAlbums() && LoadPhotoAlbums();
    if (type == MEDIA_VIDEO)
        return HasVideoAlbums() && LoadVideoAlbums();
    HasOtherAlbums();
    return false;
}

bool VynNode::GetAlbumNames(uint32_t type, wxString& albumName)
{
    if (type == MEDIA_PHOTO)
        return GetPhotoAlbumNames(albumName);
    if (type == MEDIA_VIDEO)
        return GetVideoAlbumNames(albumName);
    return false;
}

ContentItemList* VynNode::GetAlbumItems(uint32_t type, const wxString& albumName)
{
    if (type == MEDIA_PHOTO)
        return GetPhotoAlbumItems(albumName);
    if (type == MEDIA_VIDEO)
        return GetVideoAlbumItems(albumName);
    return nullptr;
}

bool VynNode::CreateAlbum(uint32_t type, const wxString& albumName)
{
    if (type == MEDIA_PHOTO)
        return CreatePhotoAlbum(albumName);
    if (type == MEDIA_VIDEO)
        return CreateVideoAlbum(albumName);
    return false;
}

bool VynNode::DeleteAlbum(uint32_t type, const wxString& albumLabel)
{
    if (type == MEDIA_PHOTO)
        return DeletePhotoAlbum(albumLabel);
    if (type == MEDIA_VIDEO)
        return DeleteVideoAlbum(albumLabel);
    return false;
}

// Asks for album support before calling the operation, unlike CreateAlbum and DeleteAlbum, which
// leave the refusal to the source.
bool VynNode::AddToAlbum(uint32_t type, const wxString& albumName, const wxString& path)
{
    if (type == MEDIA_PHOTO && HasPhotoAlbums())
        return AddPhotoToAlbum(albumName, path);
    if (type == MEDIA_VIDEO && HasVideoAlbums())
        return AddVideoToAlbum(albumName, path);
    return false;
}

// An unknown type gives an empty string, and so does a source whose override leaves the folder
// untouched.
wxString VynNode::GetMediaFolder(uint32_t type)
{
    wxString folder;
    if (type == MEDIA_PHOTO)
        PhotoFolder(folder);
    else if (type == MEDIA_VIDEO)
        VideoFolder(folder);
    return folder;
}

ContentItem* VynNode::FindItem(ContentItemList* list, ContentItem* item)
{
    if (!list || !item)
        return nullptr;
    // Without a row id only the path can match: the list's index answers that without a walk.
    if (item->databaseId == -1)
        return list->FindByPath(item->path);
    // The first entry that matches by row id or by path wins. Looking for id 5 with path /b
    // returns an entry with id 9 and path /b if it stands before the one with id 5.
    for (size_t i = 0; i < list->GetCount(); ++i) {
        ContentItem* entry = list->GetItem(static_cast<long>(i));
        if (item->databaseId != -1 && entry->databaseId == item->databaseId)
            return entry;
        if (entry->path == item->path)
            return entry;
    }
    return nullptr;
}

ContentItem* VynNode::FindPhotoByPath(const wxString& path)
{
    return photoList ? photoList->FindByPath(path) : nullptr;
}

// Takes the item over only when it returns true; after false the caller still has to dispose of
// it, as AddPreparedCopy does. Types other than photo and video are refused.
bool VynNode::AddItem(ContentItem* item)
{
    item->ownerNode = this;
    if (item->MediaType() == MEDIA_PHOTO) {
        if (FindItem(photoList, item)) {
            // A photo that is already listed is still put into the wanted album, although the
            // result is false because no new item was added.
            if (!item->targetAlbum.empty() && HasPhotoAlbums())
                AddPhotoToAlbum(item->targetAlbum, item->path);
            return false;
        }
        return photoList->AddUnique(item, true);
    }
    if (item->MediaType() == MEDIA_VIDEO) {
        if (FindItem(videoList, item)) {
            if (!item->targetAlbum.empty() && HasVideoAlbums())
                AddVideoToAlbum(item->targetAlbum, item->path);
            return false;
        }
        if (!videoList->AddUnique(item, true))
            return false;
        if (item->LoadThumbnail(LIBRARY_THUMBNAIL_SIZE)) {
            item->Touch();  // the newest thumbnail is the last to give way
            // Loading a thumbnail may push the list over its limit, so the trim follows directly,
            // after Touch has marked this item as the newest.
            videoList->TrimThumbnails();
        }
        return true;
    }
    return false;
}

ContentItem* VynNode::AddItemCopy(ContentItem* item, const wxString& targetPath)
{
    return AddPreparedCopy(item, targetPath, {});
}

// Clones the item, adjusts the clone and only then lists it through AddItem. Returns null for a
// null item, for a type other than photo or video, and when AddItem refuses the clone; otherwise
// the result belongs to the node's list and the caller must not delete it.
ContentItem* VynNode::AddPreparedCopy(ContentItem* item, const wxString& targetPath,
                                      const std::function<void(ContentItem&)>& prepare)
{
    if (!item || (item->MediaType() != MEDIA_PHOTO && item->MediaType() != MEDIA_VIDEO))
        return nullptr;
    ContentItem* copy = item->Clone();
    copy->path = targetPath.empty() ? item->path : targetPath;
    // A web source's copy is the service's own item: the library's row id stays with the library's, or
    // the same photo sent a second time would match the first copy and never be listed.
    if (!IsLocal())
        copy->databaseId = -1;
    // Runs before AddItem, so a path, row id or album that prepare sets still counts in the search
    // for duplicates and in the choice of album.
    if (prepare)
        prepare(*copy);
    if (!AddItem(copy)) {
        delete copy;
        return nullptr;
    }
    if (!copy->targetAlbum.empty())
        albumList->AddUnique(copy, false);
    return copy;
}

namespace {

// On the main thread wxThread::This() is null, so a copy made there is not interrupted.
// TestDestroy must be called by the thread it asks about, which This() ensures.
bool CurrentThreadStopping()
{
    wxThread* self = wxThread::This();
    return self && self->TestDestroy();
}

// Creates the target without ever replacing an existing file when unique is asked for: the name is
// claimed with O_EXCL, so a file appearing between a test and the creation is not overwritten.
int CreateTarget(wxString& targetPath, bool unique)
{
    // O_NOFOLLOW makes the open fail when the target name is a symbolic link, so nothing is
    // written through it.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    if (!unique)
        return open(targetPath.fn_str(), flags | O_TRUNC, 0666);
    int fd = open(targetPath.fn_str(), flags | O_EXCL, 0666);
    // Only an existing name is worth another try; other errors, such as a missing folder, would
    // meet every candidate as well.
    if (fd >= 0 || errno != EEXIST)
        return fd;
    wxFileName name(targetPath);
    // If photo.jpg exists, photo1.jpg is tried, then photo2.jpg, up to 99999. targetPath changes
    // only once a file was created, so the caller learns the name really used.
    for (int counter = 1; counter < 100000; ++counter) {
        wxString candidate = wxString::Format(wxT("%s%d"), name.GetPathWithSep() + name.GetName(), counter);
        if (name.HasExt())
            candidate += wxT(".") + name.GetExt();
        fd = open(candidate.fn_str(), flags | O_EXCL, 0666);
        if (fd >= 0) {
            targetPath = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Repeats the call because write may take less than it was given: if 60 of 100 bytes are written,
// the next round starts at byte 60 with 40 left.
bool WriteAll(int fd, const char* data, long count)
{
    while (count > 0) {
        ssize_t written = write(fd, data, static_cast<size_t>(count));
        if (written < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        count -= written;
    }
    return true;
}

}  // namespace

// Reads through the source node and writes to a local file, so the source may be of any kind. The
// source is opened before the target is created: a source that can't be opened leaves an existing
// target untouched.
bool VynNode::CopyFile(VynNode* sourceNode, const wxString& sourcePath, int64_t size, wxString& targetPath,
                       bool uniqueName)
{
    if (!sourceNode)
        return false;
    NodeFileHandle source = sourceNode->OpenFile(sourcePath);
    if (!source)
        return false;
    int target = CreateTarget(targetPath, uniqueName);
    if (target < 0) {
        sourceNode->CloseFile(source);
        return false;
    }
    std::vector<char> buffer(COPY_CHUNK_SIZE);
    int64_t copied = 0;
    bool ok = true;
    // The whole file is copied whatever size says: a size that a source got wrong must not cut the copy.
    while (true) {
        if (CurrentThreadStopping()) {
            ok = false;
            break;
        }
        long read = sourceNode->ReadFile(source, buffer.data(), COPY_CHUNK_SIZE);
        // Checked again because a stop may have been requested while the read was waiting. The
        // bytes just read are then dropped.
        if (CurrentThreadStopping() || read < 0) {
            ok = false;
            break;
        }
        if (read == 0)
            break;
        if (!WriteAll(target, buffer.data(), read)) {
            ok = false;
            break;
        }
        copied += read;
    }
    sourceNode->CloseFile(source);
    // Some file systems report a failed write only on close, so its result counts as well.
    if (close(target) != 0)
        ok = false;
    // A size of 0 or -1 counts as unknown and is not compared. With size 500 and 300 bytes copied,
    // the copy fails although no read reported an error.
    if (ok && size > 0 && copied != size)
        ok = false;
    if (!ok)
        unlink(targetPath.fn_str());
    return ok;
}

// Copies without a unique name, so an existing file at targetPath is overwritten. The item must
// have an owner node, or CopyFile returns false.
bool VynNode::CopyItemFile(ContentItem* item, wxString& targetPath)
{
    return CopyFile(item->ownerNode, item->path, item->GetFileSize(), targetPath, false);
}

// --- transfer queue ---

bool VynNode::QueueTransfer(ContentItemList* items, bool start)
{
    // The result tells whether the request was accepted, not whether items were added: a list
    // whose paths are all queued already still gives true.
    if (IsReadOnly() || !items)
        return false;
    TransferGuard guard(transferLock);
    if (!transferQueue)
        transferQueue = new ContentItemList(this);
    for (size_t i = 0; i < items->GetCount(); ++i) {
        ContentItem* item = items->GetItem(static_cast<long>(i));
        if (transferQueue->FindByPath(item->path))
            continue;
        // The queue gets its own clones, so a change to the caller's list does not disturb a
        // transfer. Clones the queue refuses are deleted here.
        ContentItem* copy = item->Clone();
        if (!transferQueue->AddUnique(copy, false))
            delete copy;
    }
    if (transferStatusWindow)
        transferStatusWindow->RefreshQueue(start);
    if (start)
        StartTransferThread();
    return true;
}

void VynNode::StartTransferThread()
{
    TransferGuard guard(transferLock);
    // At most one worker runs per node: a running one keeps its place and finds the new items in
    // the same queue.
    if (!transferThread) {
        transferThread = new ContentTransferThread(this);
        StartRegisteredThread(transferThread);
    }
    if (transferStatusWindow)
        transferStatusWindow->ShowStopButton();
    if (notifyWindow) {
        wxCommandEvent* event = new wxCommandEvent(EVT_NODE_CHANGED, -1);
        event->SetEventObject(notifyWindow);
        event->SetClientData(this);
        // wxQueueEvent takes over the event and may be called from any thread; the handler runs
        // later in the window's own thread.
        wxQueueEvent(notifyWindow, event);
    }
}

bool VynNode::HasPendingTransfers()
{
    TransferGuard guard(transferLock);
    // A filled queue without a worker gives false, and so ShowTransferStatus then offers the start
    // button.
    return transferQueue && transferThread && transferQueue->GetCount() > 0;
}

ContentItem* VynNode::PeekTransfer() { return HoldNextTransfer().get(); }

// The reference is taken under the lock, so the item can't be freed between finding it and holding
// it. An absent queue gives an empty reference.
ItemRef VynNode::HoldNextTransfer()
{
    TransferGuard guard(transferLock);
    if (!transferQueue)
        return ItemRef();
    return ItemRef(transferQueue->GetItem(0));
}

void VynNode::PopTransfer(const ContentItem* sent)
{
    TransferGuard guard(transferLock);
    if (!transferQueue || transferQueue->GetCount() == 0)
        return;
    // Searched by identity and not assumed to be first, since the queue may have changed during
    // the sending. If the item is gone, nothing is removed in its place.
    const long index = sent ? transferQueue->IndexOf(sent) : 0;
    if (index < 0)
        return;
    transferQueue->RemoveAt(index);
    NotifyQueueChanged();
}

// Under the transfer lock: the open status window refreshes its rows on the GUI thread.
void VynNode::NotifyQueueChanged()
{
    if (!transferStatusWindow)
        return;
    TransferStatusWindow* window = transferStatusWindow;
    // Window calls belong on the GUI thread, so a worker posts the call and goes on without
    // waiting for it.
    if (wxThread::IsMain())
        window->OnItemTransferred();
    else
        window->CallAfter([window] { window->OnItemTransferred(); });
}

// With A, B, C queued and A failed, the order becomes B, C, A. An item that has meanwhile left the
// queue is not put back.
void VynNode::DeferFailedTransfer(uint64_t run, ContentItem* failed)
{
    TransferGuard guard(transferLock);
    if (!transferQueue || transferQueue->GetCount() == 0)
        return;
    // This reference keeps the item alive between its removal and its return to the queue.
    ItemRef item(failed ? failed : transferQueue->GetItem(0));
    const long index = transferQueue->IndexOf(item.get());
    if (index < 0)
        return;
    transferQueue->RemoveAt(index);
    item->failedTransferRun = run;
    transferQueue->AddUnique(item.get(), false);
    NotifyQueueChanged();
}

void VynNode::ShowTransferStatus()
{
    TransferGuard guard(transferLock);
    // One status window per node: a second request leaves the open one as it is.
    if (transferStatusWindow)
        return;
    transferStatusWindow = TransferStatusWindow::Make(this);
    if (!transferStatusWindow)
        return;
    wxApp* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
    transferStatusWindow->Create(app ? app->GetTopWindow() : nullptr);
    // Takes the transfer lock a second time on the same thread, which works because the mutex is
    // recursive.
    if (HasPendingTransfers())
        transferStatusWindow->ShowStopButton();
    else
        transferStatusWindow->ShowStartButton();
}

void VynNode::DetachTransferDialog()
{
    TransferGuard guard(transferLock);
    transferStatusWindow = nullptr;
}

// Callers must not hold the transfer lock themselves: with a recursive lock the inner release
// would not free it, and the worker could not finish.
void VynNode::StopTransfer()
{
    ContentTransferThread* running;
    {
        TransferGuard guard(transferLock);
        running = transferThread;
    }
    // Not under the transfer lock: the thread takes it to pop its last item before it can end.
    if (running)
        StopRegisteredThread(running);
    TransferGuard guard(transferLock);
    // The worker's exit hook may have cleared the pointer already and a new worker may have been
    // started, so it is reset only if it still names the one stopped here.
    if (transferThread == running)
        transferThread = nullptr;
    if (transferStatusWindow)
        transferStatusWindow->ShowStartButton();
}

void VynNode::RequestTransferStop()
{
    TransferGuard guard(transferLock);
    // The thread cannot end while we hold the lock: its exit hook takes it first.
    if (transferThread)
        if (ThreadRegistry* registry = ThreadRegistry::Current())
            registry->RequestStop(transferThread);
}

bool VynNode::IsTransferThreadRunning()
{
    TransferGuard guard(transferLock);
    return transferThread != nullptr;
}

// Clears the pointer under the lock, so that StartTransferThread can make a new worker, then tells
// the status window and the notify window. Both are told through posted calls, so the GUI work
// does not run on the ending thread.
void VynNode::OnTransferThreadExit()
{
    TransferGuard guard(transferLock);
    transferThread = nullptr;
    if (transferStatusWindow) {
        TransferStatusWindow* window = transferStatusWindow;
        window->CallAfter([window] { window->OnTransferEnded(); });
    }
    if (notifyWindow) {
        wxCommandEvent* event = new wxCommandEvent(EVT_NODE_CONTENT_CHANGED, -1);
        event->SetEventObject(notifyWindow);
        event->SetClientData(this);
        wxQueueEvent(notifyWindow, event);
    }
}
