/*
 * Decodes photos on a detached worker thread and lets a ticket number decide which result still
 * counts. Request puts a job into the single pending slot and starts a worker if none is alive;
 * the worker takes jobs until the slot is empty, leaves a picture in the done slot and queues an
 * event, after which the GUI thread collects it with Take. Loader and worker share ownership of
 * one Shared block, so either may end first. Its lock guards the slots, the newest ticket and the
 * flags.
 */
#include "library/FullImageLoader.h"

#include <mutex>
#include <wx/event.h>
#include <wx/thread.h>

#include "app/common/MarkedJpegImage.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"

namespace {

// Only the worker touches a job once it is queued; the list's item stays with the GUI thread.
struct Job {
    uint64_t ticket = 0;
    // The worker's own copy of the item.
    std::unique_ptr<CIPhoto> copy;
    FullImageLoader::Sizer sizer;
    bool keepFullImage = true;
};

}  // namespace

struct FullImageLoader::Shared {
    std::mutex lock;
    // Null once the loader is gone.
    wxEvtHandler* sink = nullptr;
    int eventId = 0;
    uint64_t newest = 0;
    // The newest request's item: GUI thread only.
    ItemRef newestItem;
    bool taken = true;
    std::unique_ptr<Job> pending;
    std::unique_ptr<Picture> done;
    bool workerAlive = false;
};

namespace {

class FullImageThread : public wxThread {
public:
    explicit FullImageThread(std::shared_ptr<FullImageLoader::Shared> shared)
        : wxThread(wxTHREAD_DETACHED), shared(std::move(shared))
    {
    }

protected:
    ExitCode Entry() override
    {
        while (!TestDestroy()) {
            std::unique_ptr<Job> job;
            {
                std::lock_guard<std::mutex> guard(shared->lock);
                job = std::move(shared->pending);
                // Finding no job and clearing workerAlive happen under one lock, so a Request
                // either has its job picked up by this worker or sees the flag cleared and starts
                // a new one.
                if (!job) {
                    shared->workerAlive = false;
                    return nullptr;
                }
            }
            std::unique_ptr<FullImageLoader::Picture> picture = Decode(*job);
            std::lock_guard<std::mutex> guard(shared->lock);
            // The event is queued while the lock is held, so the destructor cannot clear the sink
            // in between. If ticket 4 was being decoded when Request issued 5, 4 no longer equals
            // newest and its picture is dropped without an event.
            if (shared->sink && job->ticket == shared->newest) {
                shared->done = std::move(picture);
                wxQueueEvent(shared->sink, new wxThreadEvent(wxEVT_THREAD, shared->eventId));
            }
        }
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->workerAlive = false;
        shared->pending.reset();
        return nullptr;
    }

    void OnExit() override
    {
        if (ThreadRegistry* registry = ThreadRegistry::Current())
            registry->Remove(this);
    }

private:
    static std::unique_ptr<FullImageLoader::Picture> Decode(Job& job)
    {
        auto picture = std::make_unique<FullImageLoader::Picture>();
        picture->ticket = job.ticket;
        CIPhoto& copy = *job.copy;
        // An unreadable photo still yields a picture, with readable false, so the sink hears of
        // the failure too.
        if (!copy.LoadFullImage())
            return picture;
        picture->readable = true;
        const wxImage* image = copy.fullImage->GetImage();
        const wxSize size = job.sizer ? job.sizer(image->GetSize()) : wxSize();
        if (size.x > 0 && size.y > 0)
            picture->fitted =
                size == image->GetSize() ? image->Copy() : image->Scale(size.x, size.y, wxIMAGE_QUALITY_NORMAL);
        if (job.keepFullImage) {
            picture->image.reset(copy.fullImage);
            copy.fullImage = nullptr;
        }
        return picture;
    }

    std::shared_ptr<FullImageLoader::Shared> shared;
};

}  // namespace

FullImageLoader::Picture::~Picture() = default;

FullImageLoader::FullImageLoader(wxEvtHandler* sink, int eventId) : shared(std::make_shared<Shared>())
{
    shared->sink = sink;
    shared->eventId = eventId;
}

FullImageLoader::~FullImageLoader()
{
    // Declared before the guard and so destroyed after it: the job and the picture are freed once
    // the lock is released.
    std::unique_ptr<Job> pending;
    std::unique_ptr<Picture> done;
    std::lock_guard<std::mutex> guard(shared->lock);
    shared->sink = nullptr;
    // The worker may be the last holder of Shared, so the item reference is given up here, on the
    // GUI thread.
    shared->newestItem.reset();
    pending = std::move(shared->pending);
    done = std::move(shared->done);
}

uint64_t FullImageLoader::Request(CIPhoto* photo, Sizer sizer, bool keepFullImage)
{
    if (!photo)
        return 0;
    auto job = std::make_unique<Job>();
    // The clone copies the thumbnail under the item's own guard.
    job->copy.reset(static_cast<CIPhoto*>(photo->Clone()));
    job->copy->UnloadThumbnail();
    job->sizer = std::move(sizer);
    job->keepFullImage = keepFullImage;
    shared->newestItem = photo;
    std::unique_ptr<Job> replaced;
    std::unique_ptr<Picture> dropped;
    bool start = false;
    uint64_t ticket;
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        ticket = job->ticket = ++shared->newest;
        shared->taken = false;
        replaced = std::move(shared->pending);
        dropped = std::move(shared->done);
        shared->pending = std::move(job);
        start = !shared->workerAlive;
        shared->workerAlive = true;
    }
    if (!start)
        return ticket;
    auto* thread = new FullImageThread(shared);
    if (RunRegisteredThread(thread))
        return ticket;
    // A detached thread deletes itself only after it has run, so one that failed to start is
    // deleted by hand; the request is then withdrawn and Waiting gives 0 again.
    delete thread;
    std::lock_guard<std::mutex> guard(shared->lock);
    shared->workerAlive = false;
    replaced = std::move(shared->pending);
    shared->taken = true;
    shared->newestItem.reset();
    return 0;
}

void FullImageLoader::Cancel()
{
    std::unique_ptr<Job> pending;
    std::unique_ptr<Picture> done;
    std::lock_guard<std::mutex> guard(shared->lock);
    // Makes a decode under way outdated without stopping it: with ticket 7 in work, newest becomes
    // 8, 7 fails the worker's comparison and the next Request returns 9.
    ++shared->newest;
    shared->taken = true;
    shared->newestItem.reset();
    pending = std::move(shared->pending);
    done = std::move(shared->done);
}

std::unique_ptr<FullImageLoader::Picture> FullImageLoader::Take(uint64_t ticket)
{
    std::lock_guard<std::mutex> guard(shared->lock);
    // An event already queued may belong to an overtaken request; its ticket fails here and the
    // caller gets null.
    if (!shared->done || shared->done->ticket != ticket || ticket != shared->newest)
        return nullptr;
    shared->taken = true;
    std::unique_ptr<Picture> picture = std::move(shared->done);
    picture->item = std::move(shared->newestItem);
    return picture;
}

uint64_t FullImageLoader::Waiting() const
{
    std::lock_guard<std::mutex> guard(shared->lock);
    return shared->taken ? 0 : shared->newest;
}

bool AdoptFullImage(CIPhoto& photo, FullImageLoader::Picture& picture)
{
    if (!photo.fullImage && picture.image && picture.image->GetImage()) {
        // Ownership passes from the picture to the photo, whose size fields then follow the
        // decoded image.
        photo.fullImage = picture.image.release();
        photo.width = photo.fullImage->GetImage()->GetWidth();
        photo.height = photo.fullImage->GetImage()->GetHeight();
        photo.fullImageLoaded = true;
    }
    return photo.fullImage != nullptr;
}
