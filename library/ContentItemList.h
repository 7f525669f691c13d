// The ordered media items of one source and kind (or an album, a selection, a search result), with a
// background thumbnail loader. A list holds a reference to each item it lists; whether the items belong
// to the list's source (what deleting and saving go by) is OwnsItems, never who frees them.
#pragma once
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <wx/string.h>

class ContentItem;
class VynNode;
class LoadItemThread;
class wxEvtHandler;

// Thumbnails one list keeps in memory, and the count a new loader trims them to.
constexpr size_t MAX_LIST_THUMBNAILS = 700;
constexpr size_t TRIMMED_LIST_THUMBNAILS = 695;

class ContentItemList {
public:
    ContentItemList();
    explicit ContentItemList(VynNode* owner);
    ~ContentItemList();
    ContentItemList(const ContentItemList&) = delete;
    ContentItemList& operator=(const ContentItemList&) = delete;

    size_t GetCount() const;
    ContentItem* GetItem(long index) const;
    // Calls visit(items, count) with the whole array under one hold of the lock, for walks of large
    // lists that a lock round trip per item would slow down. The visitor must not change the list.
    template <typename Visit>
    void VisitItems(Visit visit) const
    {
        std::lock_guard<std::recursive_mutex> guard(itemsLock);
        visit(static_cast<ContentItem* const*>(items.data()), items.size());
    }
    // Calls visit(dates, count) with each item's date taken in list order, side by side so that a walk
    // over a large list does not visit every item: milliseconds since 1970 UTC, NO_DATE_TAKEN for an
    // undated photo and any other item. The visitor must not change the list.
    static constexpr int64_t NO_DATE_TAKEN = INT64_MAX;
    template <typename Visit>
    void VisitDatesTaken(Visit visit) const
    {
        std::lock_guard<std::recursive_mutex> guard(itemsLock);
        RefreshDatesTaken();
        visit(static_cast<const int64_t*>(datesTaken.data()), datesTaken.size());
    }
    void SetCurrentIndex(long index) { currentIndex = index; }
    long GetCurrentIndex() const { return currentIndex; }
    long IndexOf(const ContentItem* item) const;
    ContentItem* FindById(int32_t databaseId) const;
    ContentItem* FindByPath(const wxString& path) const;
    ContentItem* FindSamePath(const ContentItem* item) const;
    size_t CountThumbnails() const;
    size_t CountSelectedPhotos() const;

    // False (the caller keeps the item) when an item of that path is already in the list. An item's path
    // is its identity in the list and is not changed while it is listed.
    bool AddUnique(ContentItem* item, bool setOwner);
    void RemoveAt(long index);
    bool Remove(ContentItem* item);
    void Clear();
    // Clear and AddUnique of each, under one hold of the lock: a view walking the list sees the old
    // items or the new, never a half-filled list.
    void Refill(const std::vector<ContentItem*>& replacement);
    void SelectAll(bool flag);
    void SetTargetAlbum(const wxString& name);
    void UnloadFullImages();
    // A view marks an item it shows without a thumbnail as urgent for the loader; the next reset
    // (a view's next paint) lowers only the items marked that way, so a paint costs the items it
    // shows rather than the whole list.
    void RaiseLoadPriority(ContentItem* item);
    void ResetLoadPriorities();

    // New lists that do not own their items.
    ContentItemList* Clone(bool selectedOnly) const;
    ContentItemList* Filter(const wxString& text) const;

    void StartLoadThread(int width, int height, wxEvtHandler* window);
    void StopLoadThread();
    void ResumeLoading();
    ContentItem* NextToLoad() const;
    bool EvictOldestThumbnail();
    // Down to TRIMMED_LIST_THUMBNAILS, the least recently used first, once more than MAX_LIST_THUMBNAILS are
    // loaded. Returns how many are left. Lists share items: each thumbnail has a guard of its own
    // (ContentItem::LockThumbnail), and one a view painted is freed on the GUI thread.
    size_t TrimThumbnails();
    bool IsLoaderRunning() const;

    VynNode* GetOwnerNode() const { return ownerNode; }
    void SetOwnerNode(VynNode* node) { ownerNode = node; }
    bool OwnsItems() const { return ownsItems; }
    void SetOwnsItems(bool owns) { ownsItems = owns; }
    wxEvtHandler* GetNotifyWindow() const { return notifyWindow; }
    void SetNotifyWindow(wxEvtHandler* window) { notifyWindow = window; }

    long currentIndex = -1;
    bool loaded = false;
    bool albumList = false;
    wxString name;
    int thumbnailWidth = 0;
    int thumbnailHeight = 0;
    bool thumbnailsEnabled = true;

private:
    friend class LoadItemThread;
    void LoaderEnded(LoadItemThread* thread);
    // Out of the list under the lock, its reference still to be let go.
    ContentItem* TakeAt(size_t index);
    std::vector<ContentItem*> TakeAll();

    void ForgetRaised(const ContentItem* item);
    void RefreshDatesTaken() const;

    // datesTaken[i] is items[i]'s date as of PhotoDateGeneration() == datesTakenGeneration.
    mutable std::vector<int64_t> datesTaken;
    mutable uint64_t datesTakenGeneration = 0;

    std::vector<ContentItem*> items;
    // The items RaiseLoadPriority marked since the last reset (may repeat an item).
    std::vector<ContentItem*> raised;
    size_t raisedCompactAt = 64;
    // Path lookups (every append checks for a repeated path) stay constant-time on large libraries.
    std::unordered_map<wxString, ContentItem*> byPath;
    LoadItemThread* loader = nullptr;
    VynNode* ownerNode = nullptr;
    bool ownsItems = true;
    wxEvtHandler* notifyWindow = nullptr;
    // Scan threads append while the GUI thread reads: every access to the array goes through this lock.
    mutable std::recursive_mutex itemsLock;
};
