/*
 * Takes items from the list one by one, loads a thumbnail for each one it can claim that has none,
 * and queues notices to the window on the way. The run ends when the list has no more, the thread
 * is told to stop or the thumbnail limit is passed.
 */
#include "library/LoadItemThread.h"

#include <wx/event.h>

#include "app/common/ProgramEvents.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/ItemRef.h"

LoadItemThread::LoadItemThread(ContentItemList* itemList, wxEvtHandler* notifyWindow, int thumbWidth,
                               int thumbHeight)
    : wxThread(wxTHREAD_DETACHED), list(itemList), window(notifyWindow), width(thumbWidth), height(thumbHeight)
{
}

void LoadItemThread::PostLoaded()
{
    if (!window)
        return;
    wxCommandEvent* event = new wxCommandEvent(EVT_ITEM_IMAGE_LOADED, -1);
    event->SetEventObject(window);
    event->SetClientData(list);
    wxQueueEvent(window, event);
}

wxThread::ExitCode LoadItemThread::Entry()
{
    size_t thumbnails = list->TrimThumbnails();

    int picked = 1;
    while (ItemRef item = list->NextToLoad()) {
        if (TestDestroy())
            break;
        // Another list's loader may be reading this item already: one image per item, and it finishes.
        if (!item->ClaimLoad())
            continue;
        if (!item->HasThumbnail() && item->LoadThumbnail(LIBRARY_THUMBNAIL_SIZE))
            ++thumbnails;
        item->EndLoad();
        if (thumbnails > MAX_LIST_THUMBNAILS && item->thumbnailPriority < 1)
            break;
        // Skipped items do not count: with 7 claimed, one notice follows the fifth and the one
        // after the loop covers the last two.
        if (picked % 5 == 0)
            PostLoaded();
        ++picked;
    }
    if (!TestDestroy())
        PostLoaded();
    return nullptr;
}

void LoadItemThread::OnExit()
{
    // A detached thread is deleted after OnExit, so the list and the registry must hear of its end
    // here.
    list->LoaderEnded(this);
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}
