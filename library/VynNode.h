// The base of every media source: its item lists, the questions the program asks about it, its file
// operations and the queue of items waiting to be transferred onto it. Every operation has a neutral
// default, so a source overrides only what it supports.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "library/ItemRef.h"

class CIPhoto;
class ContentItem;
class ContentItemList;
class ContentTransferThread;
class MarkedJpegImage;
class NodeAnchor;
class TransferStatusWindow;
class wxEvtHandler;
class wxImage;

// Kind bits of the type flags; web sources also carry NODE_INTERNET.
enum NodeTypeFlag : uint32_t {
    NODE_DATABASE = 0x1,
    NODE_DISK = 0x2,
    NODE_CD = 0x4,
    NODE_FACEBOOK = 0x20,
    NODE_PHOTOBUCKET = 0x40,
    NODE_FLICKR = 0x80,
    NODE_INTERNET = 0x100,
    NODE_PICASA = 0x200,
    NODE_YOUTUBE = 0x400,
    NODE_SHUTTERFLY = 0x800,
    NODE_KODAKGALLERY = 0x1000,
    NODE_TINYPIC = 0x2000,
    NODE_MYSPACE = 0x4000,
};

// An open file of a source; what it points to is the source's business.
using NodeFileHandle = void*;

// Bytes read per step of CopyFile.
constexpr long COPY_CHUNK_SIZE = 102400;

class VynNode {
public:
    VynNode();
    virtual ~VynNode();
    VynNode(const VynNode&) = delete;
    VynNode& operator=(const VynNode&) = delete;

    virtual bool AcceptsPhotos() { return true; }
    virtual bool AcceptsVideos() { return true; }
    virtual bool AcceptsOther() { return true; }
    virtual bool HasPhotoAlbums() { return false; }
    virtual bool HasOtherAlbums() { return false; }
    virtual bool HasVideoAlbums() { return false; }
    virtual bool CanCreateAlbums() { return true; }
    virtual ContentItemList* LoadPhotos(wxEvtHandler* window);
    virtual ContentItemList* LoadOther(wxEvtHandler* window);
    virtual ContentItemList* LoadVideos(wxEvtHandler* window);
    virtual bool NeedsLogin() { return false; }
    virtual bool TransferItem(ContentItem* item);
    virtual NodeFileHandle OpenFile(const wxString& path);
    virtual void CloseFile(NodeFileHandle file);
    // Bytes read, 0 at the end, -1 on error.
    virtual long ReadFile(NodeFileHandle file, void* buffer, long size);
    // Bytes, -1 when unknown.
    virtual int64_t FileSize(const wxString& path);
    virtual bool IsReadOnly() { return false; }
    virtual bool LoadImage(MarkedJpegImage& holder, const wxString& path, const wxString& mimeType);
    virtual bool SaveImage(MarkedJpegImage& holder, const wxString& path);
    virtual bool DeletePhoto(const wxString& path);
    virtual bool LoadThumbnail(wxImage& image, const wxString& path, const wxSize& size, ContentItem* item);
    virtual bool LoadPhotoAlbums();
    virtual bool GetPhotoAlbumNames(wxString& name);
    virtual ContentItemList* GetPhotoAlbumItems(const wxString& albumName);
    virtual bool CreatePhotoAlbum(const wxString& albumName);
    virtual bool DeletePhotoAlbum(const wxString& albumName);
    virtual bool AddPhotoToAlbum(const wxString& albumName, const wxString& path);
    virtual bool RemovePhotoFromAlbum(const wxString& albumName, const wxString& path);
    virtual bool PhotoFolder(wxString& folder);
    virtual bool ReadPhotoInfo(CIPhoto* photo);
    virtual bool WritePhotoInfo(CIPhoto* photo);
    virtual bool DeleteVideo(const wxString& path);
    virtual bool CreateVideoAlbum(const wxString& albumName);
    virtual bool DeleteVideoAlbum(const wxString& albumName);
    virtual bool LoadVideoAlbums();
    virtual bool GetVideoAlbumNames(wxString& name);
    virtual bool AddVideoToAlbum(const wxString& albumName, const wxString& path);
    virtual ContentItemList* GetVideoAlbumItems(const wxString& albumName);
    virtual bool RemoveVideoFromAlbum(const wxString& albumName, const wxString& path);
    virtual bool VideoFolder(wxString& folder);
    virtual bool IsLocal() { return true; }
    virtual ContentItem* AddItemCopy(ContentItem* item, const wxString& targetPath);
    // The same, with the copy finished by prepare before any list shows it (a worker must not change
    // an item that the GUI thread may already be reading).
    ContentItem* AddPreparedCopy(ContentItem* item, const wxString& targetPath,
                                 const std::function<void(ContentItem&)>& prepare);
    virtual bool AddItem(ContentItem* item);

    // By media type: 1 photo, 2 video, 3 other.
    ContentItemList* GetItemList(uint32_t type);
    bool HasItems(uint32_t type);
    ContentItemList* LoadItems(uint32_t type, wxEvtHandler* window, bool force);
    // True when the list in the slot still has to be loaded (a new empty list is made when missing).
    bool PrepareItemList(ContentItemList*& slot);
    bool LoadAlbums(uint32_t type);
    bool GetAlbumNames(uint32_t type, wxString& name);
    ContentItemList* GetAlbumItems(uint32_t type, const wxString& albumName);
    bool CreateAlbum(uint32_t type, const wxString& albumName);
    // albumLabel: the label of the album's tree row.
    bool DeleteAlbum(uint32_t type, const wxString& albumLabel);
    bool AddToAlbum(uint32_t type, const wxString& albumName, const wxString& path);
    wxString GetMediaFolder(uint32_t type);
    wxString GetRootFolder() const { return rootFolder; }
    ContentItem* FindItem(ContentItemList* list, ContentItem* item);
    ContentItem* FindPhotoByPath(const wxString& path);

    // Copies a file of any source onto this computer. The whole file is copied (size is what the source
    // reported and, when known, must match what arrived); with uniqueName an existing target is never
    // replaced: "name1.ext", "name2.ext" ... are tried and targetPath becomes the name used. A failed or
    // stopped copy leaves no target file.
    bool CopyFile(VynNode* sourceNode, const wxString& sourcePath, int64_t size, wxString& targetPath,
                  bool uniqueName);
    bool CopyItemFile(ContentItem* item, wxString& targetPath);

    bool QueueTransfer(ContentItemList* items, bool start);
    void StartTransferThread();
    bool HasPendingTransfers();
    ContentItem* PeekTransfer();
    // The first queued item, held for the worker sending it (the row may be deleted meanwhile).
    ItemRef HoldNextTransfer();
    // Takes the sent item off the queue (the first one when none is named); an item deleted from the
    // queue while it was sent is gone already, and the others stay.
    void PopTransfer(const ContentItem* sent = nullptr);
    // The item (the first queued one when none is named) could not be sent in that run: it moves
    // behind the others, marked failed.
    void DeferFailedTransfer(uint64_t run, ContentItem* failed = nullptr);
    // Signs the source in on the GUI thread before a transfer; true when signed in.
    virtual bool SignInForTransfer() { return IsLoggedIn(); }
    void ShowTransferStatus();
    void DetachTransferDialog();
    void StopTransfer();
    // Asks the worker to end once the item it is sending is done; returns at once.
    void RequestTransferStop();
    // A worker is still running (it may be finishing its item after a stop request).
    bool IsTransferThreadRunning();
    void OnTransferThreadExit();
    ContentItemList* GetTransferQueue() { return transferQueue; }
    // The queue and its items are read and changed only under this lock (the worker pops under it).
    std::recursive_mutex& TransferLock() { return transferLock; }

    uint32_t GetTypeFlags() const { return typeFlags; }
    void AddTypeFlags(uint32_t flags) { typeFlags |= flags; }
    wxString GetName() const { return name; }
    void SetName(const wxString& text) { name = text; }
    wxString GetIconFile() const { return iconFile; }
    void SetRootFolder(const wxString& folder) { rootFolder = folder; }
    int32_t GetNodeId() const { return nodeId; }
    void SetNodeId(int32_t id) { nodeId = id; }
    bool IsLoggedIn() const { return loggedIn; }
    void SetLoggedIn(bool flag) { loggedIn = flag; }
    wxEvtHandler* GetNotifyWindow() const { return notifyWindow; }
    void SetNotifyWindow(wxEvtHandler* window) { notifyWindow = window; }
    ContentItemList* GetAlbumList() { return albumList; }

    // Items keep their source through a link to this anchor (see NodeLink).
    NodeAnchor* Anchor() const { return anchor; }
    // Taken out of the program (a drive pulled out): its workers are stopped, its own lists let go of
    // their items, and it refuses every file operation from then on. The caller hands it to its links
    // with ReleaseToHolders.
    virtual void Retire();
    bool IsGone() const { return gone.load(std::memory_order_acquire); }
    // Why a gone source refused: "The drive ... was removed".
    wxString GoneMessage() const;
    // A retired source is freed when nothing holds an item of it any more (now when nothing does).
    void ReleaseToHolders();
    // Sources alive in the process.
    static long LiveCount();

protected:
    uint32_t typeFlags = 0;
    ContentItemList* photoList = nullptr;
    ContentItemList* otherList = nullptr;
    ContentItemList* videoList = nullptr;
    ContentItemList* transferQueue = nullptr;
    std::recursive_mutex transferLock;
    void NotifyQueueChanged();
    ContentTransferThread* transferThread = nullptr;
    TransferStatusWindow* transferStatusWindow = nullptr;
    wxEvtHandler* notifyWindow = nullptr;
    ContentItemList* albumList = nullptr;
    wxString name;
    wxString iconFile;
    wxString rootFolder;
    int32_t nodeId = 0;
    bool loggedIn = true;

private:
    NodeAnchor* anchor = nullptr;
    std::atomic<bool> gone{false};
};
