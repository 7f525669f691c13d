/*
 * Keeps one waiting request and one finished picture between the window and a worker thread, under
 * one lock. Request fills the waiting slot and wakes Run, which makes the picture with the lock
 * released, stores it and calls back; Latest then copies it out. The destructor sets stop and
 * joins, so a request still waiting is dropped.
 */
#include "movie/PreviewPictureWorker.h"

#include "platform/timeline/PreviewEngine.h"

PreviewPictureWorker::PreviewPictureWorker(std::function<void()> made) : made(std::move(made))
{
    worker = std::thread([this] { Run(); });
}

PreviewPictureWorker::~PreviewPictureWorker()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stop = true;
    }
    wake.notify_one();
    worker.join();
}

void PreviewPictureWorker::Request(const std::shared_ptr<qntimeline::PreviewEngine>& engine, double seconds,
                                   int width, int height)
{
    Job job{engine, seconds, width, height};
    {
        std::lock_guard<std::mutex> guard(lock);
        const bool latest = hasDone && doneEngine.lock() == engine && done.seconds == seconds &&
                            done.width == width && done.height == height;
        // With A being made and B waiting, a second request for B is ignored, but one for A
        // replaces B.
        if (latest || (pending && asked.Same(job)) || (!pending && working.Same(job)))
            return;
        asked = std::move(job);
        pending = true;
    }
    wake.notify_one();
}

bool PreviewPictureWorker::Latest(const qntimeline::PreviewEngine* engine, int& width, int& height,
                                  std::vector<uint8_t>& rgb)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!hasDone || doneEngine.lock().get() != engine)
        return false;
    width = done.width;
    height = done.height;
    rgb = picture;
    return true;
}

void PreviewPictureWorker::Run()
{
    std::vector<uint8_t> rgb;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(lock);
            // Lets go of the engine before the wait, and lets a request whose picture failed be
            // made again.
            working = Job();
            wake.wait(guard, [this] { return stop || pending; });
            if (stop)
                return;
            working = std::move(asked);
            asked = Job();
            pending = false;
        }
        // Only this thread asks the engine for pictures; the window drives its clock.
        const bool made = working.engine->PictureAt(working.seconds, working.width, working.height, rgb);
        {
            std::lock_guard<std::mutex> guard(lock);
            hasDone = made;
            if (made) {
                doneEngine = working.engine;
                done = Job{nullptr, working.seconds, working.width, working.height};
                // Hands the old buffer back for the next picture.
                picture.swap(rgb);
            }
        }
        // Called with the lock released, so the callback may itself call Latest or Request.
        if (made && this->made)
            this->made();
    }
}
