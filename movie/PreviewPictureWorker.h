// Makes the movie preview's pictures on a thread of its own. The first picture of a photo is the decode of
// the whole file, a good part of a second for a big one, which the window's paint used to wait for; the
// window now shows the latest picture made and asks for the next.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qntimeline {
class PreviewEngine;
}

class PreviewPictureWorker
{
public:
    // `made` is called on the worker each time a picture is ready.
    explicit PreviewPictureWorker(std::function<void()> made);
    // Waits for a picture being made to be done.
    ~PreviewPictureWorker();

    // The picture of the engine at `seconds`, width x height. Nothing is asked when the latest picture is
    // that one; a request not yet begun is replaced. The engine is kept until its picture is made.
    void Request(const std::shared_ptr<qntimeline::PreviewEngine>& engine, double seconds, int width, int height);
    // The latest picture made of the engine, packed RGB; false when there is none.
    bool Latest(const qntimeline::PreviewEngine* engine, int& width, int& height, std::vector<uint8_t>& rgb);

private:
    struct Job
    {
        std::shared_ptr<qntimeline::PreviewEngine> engine;
        double seconds = 0;
        int width = 0;
        int height = 0;
        bool Same(const Job& other) const
        {
            return engine == other.engine && seconds == other.seconds && width == other.width &&
                   height == other.height;
        }
    };

    void Run();

    std::function<void()> made;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    bool pending = false;
    Job asked;
    Job working;
    // What the last picture is of. Not held, so that a closed preview frees its engine; a weak
    // reference, not the address, since a new engine may be made where a freed one was.
    std::weak_ptr<qntimeline::PreviewEngine> doneEngine;
    Job done;
    bool hasDone = false;
    std::vector<uint8_t> picture;
    std::thread worker;
};
