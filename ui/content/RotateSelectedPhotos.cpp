/*
 * Rotates photos on a worker thread while a progress window keeps the user informed, and returns
 * when the work is over. RotatePhotosOnWorker hands clones to the thread and runs a nested event
 * loop until the thread's final event arrives. Only then does TakeTurns carry the saved results
 * over to the real items, so these are changed on the calling thread alone.
 */
#include "ui/content/RotateSelectedPhotos.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/ItemRef.h"
#include "app/common/ThreadRegistry.h"
#include "ui/ProgressDialog.h"
#include "ui/content/PhotoRotationThread.h"

namespace {

std::vector<CIPhoto*> SelectedPhotos(ContentItemList& list)
{
    std::vector<CIPhoto*> photos;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        ContentItem* item = list.GetItem(static_cast<long>(i));
        if (item && item->selected && item->MediaType() == MEDIA_PHOTO)
            photos.push_back(static_cast<CIPhoto*>(item));
    }
    return photos;
}

// Reloads only a thumbnail that was there already; items without one stay without.
void RefreshThumbnail(CIPhoto& photo)
{
    if (!photo.HasThumbnail())
        return;
    photo.UnloadThumbnail();
    photo.LoadThumbnail(LIBRARY_THUMBNAIL_SIZE);
}

wxString ProgressText(int done, size_t total)
{
    wxString text = _("Rotating photo %d of %d...");
    // Each Replace changes just the first "%d" left, so the first call fills in the photo's number
    // and the second the total. The number is one past the count done, capped at the total: of 5
    // photos, 0 done gives "1 of 5", and 5 done still gives "5 of 5".
    text.Replace(wxT("%d"), wxString::Format(wxT("%d"), std::min<int>(done + 1, static_cast<int>(total))), false);
    text.Replace(wxT("%d"), wxString::Format(wxT("%zu"), total), false);
    return text;
}

// The turns the worker saved, onto the items it turned copies of: the sizes, the thumbnail when the item
// had one, and the turned picture for an item a window shows whole.
void TakeTurns(const std::vector<ItemRef>& items, std::vector<PhotoTurn>& turns)
{
    // After a cancel there are fewer turns than items; the worker keeps their order, so equal
    // indexes belong together.
    for (size_t i = 0; i < turns.size() && i < items.size(); ++i) {
        PhotoTurn& turn = turns[i];
        auto* photo = static_cast<CIPhoto*>(items[i].get());
        if (!turn.saved || !photo)
            continue;
        photo->width = turn.width;
        photo->height = turn.height;
        if (photo->HasThumbnail()) {
            if (turn.thumbnail)
                photo->SetThumbnail(turn.thumbnail.release());
            else
                RefreshThumbnail(*photo);
        }
        // Only an item that still holds its full picture gets a new one: the turned picture if it
        // came back, otherwise a fresh load from the saved file.
        if (photo->fullImage) {
            photo->UnloadFullImage();
            if (turn.picture) {
                photo->fullImage = turn.picture.release();
                photo->fullImageLoaded = true;
            } else {
                photo->LoadFullImage();
            }
        }
    }
}

}  // namespace

void RotatePhotosOnWorker(const std::vector<CIPhoto*>& photos, bool clockwise)
{
    if (photos.empty())
        return;
    // Held until the turns are taken: a reload meanwhile may drop them from their lists.
    std::vector<ItemRef> items(photos.begin(), photos.end());
    std::vector<PhotoToTurn> copies;
    for (CIPhoto* photo : photos)
        copies.push_back({std::unique_ptr<CIPhoto>(static_cast<CIPhoto*>(photo->Clone())), photo->fullImage != nullptr});
    auto results = std::make_shared<std::vector<PhotoTurn>>();
    // Lives on the stack, which works because this function does not return before the worker's
    // last event has arrived.
    wxEvtHandler sink;
    auto* worker = new PhotoRotationThread(std::move(copies), clockwise, &sink, results);
    if (!worker->Start()) {
        // A detached thread deletes itself only once it has run, so one that did not start is
        // freed here.
        delete worker;
        return;
    }
    auto* progress = new ProgressDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, _("Please wait..."),
                                        wxDefaultPosition, wxSize(400, 300));
    // The text for the last photo is set first to size the window; with 12 photos that is "12 of
    // 12".
    progress->SetMessage(ProgressText(static_cast<int>(photos.size()) - 1, photos.size()));
    progress->WidenToMessage();  // room for the longest count
    progress->SetMessage(ProgressText(0, photos.size()));
    progress->Show();
    wxGUIEventLoop loop;
    bool stopAsked = false;
    // Cancel lets the photo being turned finish, so every file on disk is either turned or not.
    progress->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        if (stopAsked)
            return;
        stopAsked = true;
        progress->SetMessage(_("Stopping..."));
        // Goes through the registry, from which the worker removes itself in OnExit, because the
        // detached thread may be gone by now.
        if (ThreadRegistry* registry = ThreadRegistry::Current())
            registry->RequestStop(worker);
    }, wxID_CANCEL);
    bool finished = false;
    sink.Bind(wxEVT_THREAD, [&](wxThreadEvent& event) {
        if (event.GetId() == PhotoRotationThread::kDoneId) {
            finished = true;
            loop.Exit();
        } else if (!stopAsked) {
            progress->SetMessage(ProgressText(event.GetInt(), photos.size()));
        }
    });
    {
        // The windows repaint meanwhile, but take no input but the progress window's.
        wxWindowDisabler others(progress);
        // The flag decides, not the return of Run: should the loop end for another reason, it is
        // entered again until the worker is done.
        while (!finished)
            loop.Run();
    }
    progress->Hide();
    progress->Destroy();
    TakeTurns(items, *results);
}

bool RotateSelectedPhotos(ContentItemList& list, bool clockwise)
{
    // With no photo selected this returns before a thread or window is made.
    RotatePhotosOnWorker(SelectedPhotos(list), clockwise);
    return true;
}
