/*
 * Keeps shared media items in order, with a column of dates at the same indexes and an index by
 * path, all changed together under one recursive lock. Listing an item takes a reference, and
 * removing it gives the reference back. Views mark wanted items, ResumeLoading starts a loader
 * thread when a marked one still lacks its thumbnail, and NextToLoad decides the order of the
 * work. Removals stop that thread first and without holding the lock, because the loader's own
 * calls into the list need it. TrimThumbnails bounds memory by evicting the thumbnails with the
 * oldest use stamps.
 */
#include "library/ContentItemList.h"

#include <algorithm>
#include <wx/event.h>

#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ItemRef.h"
#include "library/LoadItemThread.h"

using ItemsGuard = std::lock_guard<std::recursive_mutex>;

namespace {

// Videos, other items and photos with an invalid date all get NO_DATE_TAKEN. The cast relies on
// the photo type being set only on CIPhoto objects.
int64_t DateTakenOf(const ContentItem* item)
{
    if (item->MediaType() != MEDIA_PHOTO)
        return ContentItemList::NO_DATE_TAKEN;
    const wxDateTime& taken = static_cast<const CIPhoto*>(item)->DateTaken();
    return taken.IsValid() ? taken.GetValue().GetValue() : ContentItemList::NO_DATE_TAKEN;
}

}  // namespace

ContentItemList::ContentItemList() = default;

ContentItemList::ContentItemList(VynNode* owner) : ownerNode(owner) {}

ContentItemList::~ContentItemList()
{
    // The thread was given a pointer to this list, so it must end before the members go.
    StopLoadThread();
    Clear();
}

size_t ContentItemList::GetCount() const
{
    ItemsGuard guard(itemsLock);
    return items.size();
}

// The pointer comes without a reference: it stays good only while the list or the caller's own
// reference holds the item.
ContentItem* ContentItemList::GetItem(long index) const
{
    ItemsGuard guard(itemsLock);
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return nullptr;
    return items[index];
}

long ContentItemList::IndexOf(const ContentItem* item) const
{
    ItemsGuard guard(itemsLock);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item)
            return static_cast<long>(i);
    return -1;
}

ContentItem* ContentItemList::FindById(int32_t databaseId) const
{
    ItemsGuard guard(itemsLock);
    for (ContentItem* item : items)
        if (item->databaseId == databaseId)
            return item;
    return nullptr;
}

ContentItem* ContentItemList::FindByPath(const wxString& path) const
{
    ItemsGuard guard(itemsLock);
    // The index may name an item whose path has changed since it was added, so the path is
    // compared again. A path that is not indexed answers null without a walk, which keeps the
    // duplicate check for a new item to one lookup.
    auto indexed = byPath.find(path);
    if (indexed != byPath.end() && indexed->second->path == path)
        return indexed->second;
    if (indexed == byPath.end())
        return nullptr;
    // The indexed item's path was changed while listed: fall back to the walk.
    for (ContentItem* item : items)
        if (item->path == path)
            return item;
    return nullptr;
}

ContentItem* ContentItemList::FindSamePath(const ContentItem* item) const
{
    return item ? FindByPath(item->path) : nullptr;
}

size_t ContentItemList::CountThumbnails() const
{
    ItemsGuard guard(itemsLock);
    size_t count = 0;
    for (ContentItem* item : items)
        if (item->HasThumbnail())
            ++count;
    return count;
}

size_t ContentItemList::CountSelectedPhotos() const
{
    ItemsGuard guard(itemsLock);
    size_t count = 0;
    for (ContentItem* item : items)
        if (item->MediaType() == MEDIA_PHOTO && item->selected)
            ++count;
    return count;
}

// Null and already listed paths are refused without taking a reference. With setOwner the item
// itself is linked to this list's node, which every other holder of the item sees too.
bool ContentItemList::AddUnique(ContentItem* item, bool setOwner)
{
    if (!item)
        return false;
    // FindByPath below takes the lock again, which the recursive mutex allows. Only an empty list
    // may adopt the current date generation: with older entries in the column, that would hide
    // their stale dates.
    ItemsGuard guard(itemsLock);
    if (FindByPath(item->path))
        return false;
    // The generation is read first: a date set while this one is read moves it on, so the next visit
    // reads again.
    if (items.empty())
        datesTakenGeneration = PhotoDateGeneration();
    item->AddRef();
    items.push_back(item);
    datesTaken.push_back(DateTakenOf(item));
    byPath[item->path] = item;
    if (ownerNode && setOwner)
        item->ownerNode = ownerNode;
    return true;
}

// The caller must hold the lock and pass a valid index; the list's reference passes to the caller
// with the pointer.
ContentItem* ContentItemList::TakeAt(size_t index)
{
    ContentItem* item = items[index];
    items.erase(items.begin() + static_cast<long>(index));
    datesTaken.erase(datesTaken.begin() + static_cast<long>(index));
    ForgetRaised(item);
    // Searched by pointer and not by path, because the item's path may have changed since it was
    // indexed.
    for (auto it = byPath.begin(); it != byPath.end(); ++it) {
        if (it->second == item) {
            byPath.erase(it);
            break;
        }
    }
    return item;
}

// Removing deletes items the loader may be working on, so a running loader is stopped first; the next
// ResumeLoading starts a new one.
void ContentItemList::RemoveAt(long index)
{
    if (index < 0 || static_cast<size_t>(index) >= GetCount())
        return;
    StopLoadThread();
    // Declared outside the locked block, so that the last reference, and with it the item, goes
    // after the lock is released.
    ItemRef removed;
    {
        ItemsGuard guard(itemsLock);
        // Checked again because the list was unlocked while the loader stopped and may have
        // shrunk.
        if (static_cast<size_t>(index) >= items.size())
            return;
        removed = TakeAt(static_cast<size_t>(index));
        removed->Release();  // the list's own reference, now the ItemRef's
    }
}

bool ContentItemList::Remove(ContentItem* item)
{
    long index = IndexOf(item);
    if (index < 0)
        return false;
    StopLoadThread();
    ItemRef removed;
    {
        ItemsGuard guard(itemsLock);
        // The item may have moved or gone while the lock was free, so the first index is not
        // reused.
        index = IndexOf(item);
        if (index < 0)
            return false;
        removed = TakeAt(static_cast<size_t>(index));
        removed->Release();  // the list's own reference, now the ItemRef's
        if (index == currentIndex)
            currentIndex = -1;
    }
    return true;
}

// The caller must hold the lock and afterwards release every returned item, since the list's
// references come along with the pointers.
std::vector<ContentItem*> ContentItemList::TakeAll()
{
    std::vector<ContentItem*> removed;
    removed.swap(items);
    datesTaken.clear();
    byPath.clear();
    raised.clear();
    currentIndex = -1;
    return removed;
}

// The references go after the lock: the last one of an item may free a source taken out of the
// program, with lists of its own.
void ContentItemList::Clear()
{
    StopLoadThread();
    std::vector<ContentItem*> removed;
    {
        ItemsGuard guard(itemsLock);
        removed = TakeAll();
    }
    for (ContentItem* item : removed)
        item->Release();
}

// The exchange happens under one lock, so no other thread sees the list half filled. Old items are
// released only after the new ones are added: an item in both sets, held by this list alone, goes
// from 1 to 2 and back to 1 instead of being freed at 0. Nulls and repeated paths are skipped by
// AddUnique.
void ContentItemList::Refill(const std::vector<ContentItem*>& replacement)
{
    StopLoadThread();
    std::vector<ContentItem*> removed;
    {
        ItemsGuard guard(itemsLock);
        removed = TakeAll();
        for (ContentItem* item : replacement)
            AddUnique(item, false);
    }
    for (ContentItem* item : removed)
        item->Release();
}

void ContentItemList::SelectAll(bool flag)
{
    ItemsGuard guard(itemsLock);
    for (ContentItem* item : items)
        item->selected = flag;
}

void ContentItemList::SetTargetAlbum(const wxString& albumName)
{
    ItemsGuard guard(itemsLock);
    for (ContentItem* item : items)
        item->targetAlbum = albumName;
}

void ContentItemList::UnloadFullImages()
{
    ItemsGuard guard(itemsLock);
    for (ContentItem* item : items)
        item->UnloadFullImage();
}

void ContentItemList::RaiseLoadPriority(ContentItem* item)
{
    ItemsGuard guard(itemsLock);
    if (item->thumbnailPriority == 2)
        return;
    item->thumbnailPriority = 2;
    raised.push_back(item);
    // A view that never resets (the details list) must not grow the record without end: drop the
    // entries the loader has already lowered, and repeats.
    if (raised.size() >= raisedCompactAt) {
        raised.erase(std::remove_if(raised.begin(), raised.end(),
                                    [](const ContentItem* entry) { return entry->thumbnailPriority != 2; }),
                     raised.end());
        // Sorting by address only brings repeats together for unique; the order of the record has
        // no meaning.
        std::sort(raised.begin(), raised.end());
        raised.erase(std::unique(raised.begin(), raised.end()), raised.end());
        // The limit grows with what is left, so compaction does not run on every call: 40 entries
        // left give 80, while 20 give the minimum of 64.
        raisedCompactAt = std::max<size_t>(64, 2 * raised.size());
    }
}

void ContentItemList::ResetLoadPriorities()
{
    ItemsGuard guard(itemsLock);
    // Items already lowered are left alone, as they may have been given another priority since.
    for (ContentItem* item : raised)
        if (item->thumbnailPriority == 2)
            item->thumbnailPriority = 0;
    raised.clear();
    raisedCompactAt = 64;
}

// Takes no lock itself, so the caller must hold it. The generation is global, so a date set on a
// photo outside this list also causes a full reading. It is noted as read before the loop, and a
// change during the loop therefore leads to another reading.
void ContentItemList::RefreshDatesTaken() const
{
    const uint64_t generation = PhotoDateGeneration();
    if (generation == datesTakenGeneration)
        return;
    for (size_t i = 0; i < items.size(); ++i)
        datesTaken[i] = DateTakenOf(items[i]);
    datesTakenGeneration = generation;
}

// The record holds plain pointers without references, so a removed item must leave it before it
// can be freed.
void ContentItemList::ForgetRaised(const ContentItem* item)
{
    raised.erase(std::remove(raised.begin(), raised.end(), item), raised.end());
}

// The copy shares the items and takes its own references to them. The selection applies only if at
// least one photo is selected; otherwise every item is taken.
ContentItemList* ContentItemList::Clone(bool selectedOnly) const
{
    ContentItemList* copy = new ContentItemList();
    copy->ownsItems = false;
    copy->loaded = loaded;
    copy->name = name;
    copy->notifyWindow = notifyWindow;
    copy->thumbnailWidth = thumbnailWidth;
    copy->thumbnailHeight = thumbnailHeight;
    ItemsGuard guard(itemsLock);
    const bool onlySelected = selectedOnly && CountSelectedPhotos() > 0;
    ContentItem* current = GetItem(currentIndex);
    for (ContentItem* item : items) {
        if (onlySelected && !item->selected)
            continue;
        // The current item's position is found anew: with A, B and C listed, C current, and A and
        // C selected, it moves from 2 to 1.
        if (copy->AddUnique(item, false) && item == current)
            copy->currentIndex = static_cast<long>(copy->items.size()) - 1;
    }
    return copy;
}

ContentItemList* ContentItemList::Filter(const wxString& text) const
{
    ContentItemList* result = new ContentItemList(ownerNode);
    result->ownsItems = false;
    result->name = name;
    result->albumList = albumList;
    // Converted once here, since MatchesText expects upper case. An empty text matches every item
    // and gives a full list.
    const wxString upper = text.Upper();
    ItemsGuard guard(itemsLock);
    for (ContentItem* item : items)
        if (item->MatchesText(upper))
            result->AddUnique(item, true);
    return result;
}

void ContentItemList::StartLoadThread(int width, int height, wxEvtHandler* window)
{
    StopLoadThread();
    LoadItemThread* thread = new LoadItemThread(this, window, width, height);
    {
        // The pointer is set before the thread runs, so that a loader that ends at once finds
        // itself in LoaderEnded and clears it. Set afterwards, it would point to a thread already
        // gone.
        ItemsGuard guard(itemsLock);
        loader = thread;
    }
    // Kept so that ResumeLoading can start a later loader with the same window and size.
    notifyWindow = window;
    thumbnailWidth = width;
    thumbnailHeight = height;
    if (thread->Create() != wxTHREAD_NO_ERROR) {
        delete thread;
        ItemsGuard guard(itemsLock);
        loader = nullptr;
        return;
    }
    // Added before Run, because StopLoadThread ends a loader through the registry.
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Add(thread);
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        // A detached thread that never ran is not deleted by the toolkit.
        if (ThreadRegistry* registry = ThreadRegistry::Current())
            registry->Remove(thread);
        ItemsGuard guard(itemsLock);
        loader = nullptr;
    }
}

void ContentItemList::StopLoadThread()
{
    LoadItemThread* running;
    {
        // The pointer is copied under the lock, but the lock is free during DeleteThread: a loader
        // that needs it to finish would otherwise never end.
        ItemsGuard guard(itemsLock);
        running = loader;
    }
    if (!running)
        return;
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->DeleteThread(running);
    ItemsGuard guard(itemsLock);
    // Compared first, since the loader may have cleared the pointer itself and another one may
    // have been started meanwhile.
    if (loader == running)
        loader = nullptr;
}

void ContentItemList::LoaderEnded(LoadItemThread* thread)
{
    ItemsGuard guard(itemsLock);
    // The late end of an older loader must not clear the pointer to its successor.
    if (loader == thread)
        loader = nullptr;
}

bool ContentItemList::IsLoaderRunning() const
{
    ItemsGuard guard(itemsLock);
    return loader != nullptr;
}

// Only an item a view asked for starts a loader; the ones it marked are all that need looking at.
void ContentItemList::ResumeLoading()
{
    if (!thumbnailsEnabled || IsLoaderRunning())
        return;
    bool wanted = false;
    {
        ItemsGuard guard(itemsLock);
        for (const ContentItem* item : raised)
            if (item->thumbnailPriority == 2 && !item->thumbnailFailed && !item->HasThumbnail()) {
                wanted = true;
                break;
            }
    }
    if (wanted)
        StartLoadThread(thumbnailWidth, thumbnailHeight, notifyWindow);
}

// Returns the first item at priority 2 in list order, or else the first at 1, or else the first at
// 0; other priorities are passed over. With priorities 0, 1 and 2 the third item is chosen. The
// item is not claimed here, so another loader may still take it before the caller does.
ContentItem* ContentItemList::NextToLoad() const
{
    ItemsGuard guard(itemsLock);
    ContentItem* best[3] = {nullptr, nullptr, nullptr};
    for (ContentItem* item : items) {
        if (item->thumbnailFailed || item->IsLoading() || item->HasThumbnail())
            continue;
        const int priority = item->thumbnailPriority;
        if (priority == 2) {
            return item;
        }
        if ((priority == 1 || priority == 0) && !best[priority])
            best[priority] = item;
    }
    return best[1] ? best[1] : best[0];
}

// The two limits keep eviction from running after each new thumbnail: nothing happens up to the
// upper one, and past it the list is cut to the lower one. The loop ends early when no thumbnail
// can be taken off, so the returned count may still be above the lower limit.
size_t ContentItemList::TrimThumbnails()
{
    size_t thumbnails = CountThumbnails();
    if (thumbnails > MAX_LIST_THUMBNAILS) {
        while (thumbnails > TRIMMED_LIST_THUMBNAILS && EvictOldestThumbnail())
            --thumbnails;
    }
    return thumbnails;
}

// Another list's loader or a worker copying a thumbnail holds its guard for a moment: the next oldest
// goes instead.
bool ContentItemList::EvictOldestThumbnail()
{
    // One pass finds the oldest without sorting, which is enough unless its guard is busy. With
    // stamps 5, 0 and 3 the item at 0 is tried first; if it is held, the sorted rest follows as 3,
    // then 5.
    ItemsGuard guard(itemsLock);
    ContentItem* oldest = nullptr;
    for (ContentItem* item : items)
        if ((!oldest || item->useStamp < oldest->useStamp) && item->HasThumbnail())
            oldest = item;
    if (!oldest)
        return false;
    if (oldest->TryUnloadThumbnail())
        return true;
    std::vector<ContentItem*> loaded;
    for (ContentItem* item : items)
        if (item != oldest && item->HasThumbnail())
            loaded.push_back(item);
    std::stable_sort(loaded.begin(), loaded.end(),
              [](const ContentItem* a, const ContentItem* b) { return a->useStamp < b->useStamp; });
    for (ContentItem* item : loaded)
        if (item->TryUnloadThumbnail())
            return true;
    return false;
}
