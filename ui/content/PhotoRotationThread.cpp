#include "ui/content/PhotoRotationThread.h"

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
    if (!TurnQuarter(*photo.fullImage, clockwise) || !photo.ownerNode->SaveImage(*photo.fullImage, photo.path)) {
        photo.UnloadFullImage();
        return false;
    }
    photo.fullImage->KeepSourceQuality(false);
    photo.width = photo.fullImage->GetImage()->GetWidth();
    photo.height = photo.fullImage->GetImage()->GetHeight();
    return true;
}

PhotoRotationThread::PhotoRotationThread(std::vector<std::unique_ptr<CIPhoto>> copies, bool clockwise,
                                         wxEvtHandler* sink, std::shared_ptr<std::vector<PhotoTurn>> results)
    : wxThread(wxTHREAD_DETACHED), copies(std::move(copies)), clockwise(clockwise), sink(sink),
      results(std::move(results))
{
}

bool PhotoRotationThread::Start() { return RunRegisteredThread(this); }

void PhotoRotationThread::Stop() { StopRegisteredThread(this); }

wxThread::ExitCode PhotoRotationThread::Entry()
{
    int done = 0;
    for (std::unique_ptr<CIPhoto>& photo : copies) {
        if (TestDestroy())
            break;
        photo->UnloadThumbnail();
        PhotoTurn turn;
        turn.path = photo->path;
        turn.saved = TurnAndSavePhoto(*photo, clockwise);
        turn.width = photo->width;
        turn.height = photo->height;
        photo.reset();  // its full image with it
        results->push_back(turn);
        auto* progress = new wxThreadEvent(wxEVT_THREAD, kProgressId);
        progress->SetInt(++done);
        wxQueueEvent(sink, progress);
    }
    return nullptr;
}

void PhotoRotationThread::OnExit()
{
    wxQueueEvent(sink, new wxThreadEvent(wxEVT_THREAD, kDoneId));
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}
