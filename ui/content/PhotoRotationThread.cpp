/*
 * Turns photos by a quarter and saves them, one after another on a detached thread. Entry works on
 * its own item copies, appends one result per photo and posts the count to the sink; OnExit posts
 * the final event. The sink must outlive that event, and the results are to be read only after it.
 */
#include "ui/content/PhotoRotationThread.h"

#include <utility>

#include "app/common/JpegOrientation.h"
#include "app/common/MarkedJpegImage.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/VynNode.h"

bool TurnAndSavePhoto(CIPhoto& photo, bool clockwise)
{
    if (!photo.ownerNode || !photo.LoadFullImage())
        return false;
    photo.fullImage->KeepSourceQuality(true);
    // Saving is tried only after a successful turn. On failure the picture is dropped, since it
    // may be turned in memory while the file is not.
    if (!TurnQuarter(*photo.fullImage, clockwise) || !photo.ownerNode->SaveImage(*photo.fullImage, photo.path)) {
        photo.UnloadFullImage();
        return false;
    }
    photo.fullImage->KeepSourceQuality(false);
    // A quarter turn swaps the sides: 4000 by 3000 becomes 3000 by 4000.
    photo.width = photo.fullImage->GetImage()->GetWidth();
    photo.height = photo.fullImage->GetImage()->GetHeight();
    return true;
}

PhotoRotationThread::PhotoRotationThread(std::vector<PhotoToTurn> photos, bool clockwise, wxEvtHandler* sink,
                                         std::shared_ptr<std::vector<PhotoTurn>> results)
    : wxThread(wxTHREAD_DETACHED), photos(std::move(photos)), clockwise(clockwise), sink(sink),
      results(std::move(results))
{
}

bool PhotoRotationThread::Start() { return RunRegisteredThread(this); }

void PhotoRotationThread::Stop() { StopRegisteredThread(this); }

wxThread::ExitCode PhotoRotationThread::Entry()
{
    int done = 0;
    for (PhotoToTurn& next : photos) {
        // Checked between photos only, so a stop never interrupts a save.
        if (TestDestroy())
            break;
        std::unique_ptr<CIPhoto>& photo = next.copy;
        photo->UnloadThumbnail();
        PhotoTurn turn;
        turn.path = photo->path;
        turn.saved = TurnAndSavePhoto(*photo, clockwise);
        turn.width = photo->width;
        turn.height = photo->height;
        if (turn.saved) {
            // Made here, so the windows only swap it in.
            auto thumbnail = std::make_unique<wxImage>();
            if (photo->ownerNode &&
                photo->ownerNode->LoadThumbnail(*thumbnail, photo->path,
                                                wxSize(LIBRARY_THUMBNAIL_SIZE, LIBRARY_THUMBNAIL_SIZE), photo.get()))
                turn.thumbnail = std::move(thumbnail);
            // Taken out of the item, which would otherwise free it in the reset below.
            if (next.keepPicture)
                turn.picture.reset(std::exchange(photo->fullImage, nullptr));
        }
        photo.reset();  // its full image with it
        // Failed photos are added too, which keeps results and photos paired by index.
        results->push_back(std::move(turn));
        auto* progress = new wxThreadEvent(wxEVT_THREAD, kProgressId);
        progress->SetInt(++done);
        wxQueueEvent(sink, progress);
    }
    return nullptr;
}

void PhotoRotationThread::OnExit()
{
    // Sent after an early stop as well, so a waiting loop can rely on it.
    wxQueueEvent(sink, new wxThreadEvent(wxEVT_THREAD, kDoneId));
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}
