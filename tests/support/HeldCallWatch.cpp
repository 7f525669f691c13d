#include "tests/support/HeldCallWatch.h"

#include <mutex>
#include <utility>

#include "tests/support/WaitUntil.h"

namespace {

std::mutex activeLock;
HeldCallWatch* active = nullptr;

}  // namespace

HeldCallWatch::HeldCallWatch(std::string entry, std::string key, std::function<int()> turnsSoFar, int turns)
    : entry(std::move(entry)), key(std::move(key)), turnsSoFar(std::move(turnsSoFar)), turns(turns),
      watchingThread(pthread_self())
{
    const std::lock_guard<std::mutex> hold(activeLock);
    active = this;
}

HeldCallWatch::~HeldCallWatch()
{
    {
        const std::lock_guard<std::mutex> hold(activeLock);
        active = nullptr;
    }
    // A call still under way lets the watch go only once it has done with it.
    testwait::PollUntil([this] { return calling.load() == 0; }, testwait::Rest, testwait::kWaitLimit);
}

void HeldCallWatch::Calling(const char* entry, const std::string& key)
{
    HeldCallWatch* watch = nullptr;
    {
        // Not held while the call is: the GUI thread may make one of its own meanwhile.
        const std::lock_guard<std::mutex> hold(activeLock);
        if (active && active->entry == entry && active->key == key) {
            watch = active;
            ++watch->calling;
        }
    }
    if (!watch)
        return;
    watch->Saw();
    --watch->calling;
}

void HeldCallWatch::Saw()
{
    ++calls;
    if (pthread_equal(pthread_self(), watchingThread)) {
        // Held here, the loop could not turn at all.
        ++onWatchingThread;
        return;
    }
    const int from = turnsSoFar();
    if (!testwait::PollUntil([&] { return turnsSoFar() - from >= turns; }, testwait::Rest, testwait::kWaitLimit))
        ++heldInVain;
}

std::string JpegSaveKey(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }
