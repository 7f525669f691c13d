#include "tests/support/JpegSaveWatch.h"

#include <dlfcn.h>

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <mutex>
#include <utility>

#include <jpeglib.h>

#include "tests/support/WaitUntil.h"

namespace {

std::mutex activeLock;
JpegSaveWatch* active = nullptr;

using StartCompress = void (*)(j_compress_ptr, boolean);

StartCompress RealStartCompress()
{
    static const StartCompress real = reinterpret_cast<StartCompress>(dlsym(RTLD_NEXT, "jpeg_start_compress"));
    return real;
}

}  // namespace

JpegSaveWatch::JpegSaveWatch(int width, int height, std::function<int()> turnsSoFar, int turns)
    : width(width), height(height), turnsSoFar(std::move(turnsSoFar)), turns(turns), watchingThread(pthread_self())
{
    const std::lock_guard<std::mutex> hold(activeLock);
    active = this;
}

JpegSaveWatch::~JpegSaveWatch()
{
    {
        const std::lock_guard<std::mutex> hold(activeLock);
        active = nullptr;
    }
    // A save still under way lets the watch go only once it has done with it.
    testwait::PollUntil([this] { return saving.load() == 0; }, testwait::Rest, testwait::kWaitLimit);
}

void JpegSaveWatch::Saw(int savedWidth, int savedHeight)
{
    if (savedWidth != width || savedHeight != height)
        return;
    ++saves;
    if (pthread_equal(pthread_self(), watchingThread)) {
        // Held here, the loop could not turn at all.
        ++onWatchingThread;
        return;
    }
    const int from = turnsSoFar();
    if (!testwait::PollUntil([&] { return turnsSoFar() - from >= turns; }, testwait::Rest, testwait::kWaitLimit))
        ++heldInVain;
}

void JpegSaveWatch::Starting(int savedWidth, int savedHeight)
{
    JpegSaveWatch* watch = nullptr;
    {
        // Not held while the save is: the GUI thread may start a save of its own meanwhile.
        const std::lock_guard<std::mutex> hold(activeLock);
        watch = active;
        if (watch)
            ++watch->saving;
    }
    if (!watch)
        return;
    watch->Saw(savedWidth, savedHeight);
    --watch->saving;
}

// libjpeg's own: void jpeg_start_compress(j_compress_ptr, boolean write_all_tables).
extern "C" void jpeg_start_compress(j_compress_ptr cinfo, boolean writeAllTables)
{
    JpegSaveWatch::Starting(static_cast<int>(cinfo->image_width), static_cast<int>(cinfo->image_height));
    RealStartCompress()(cinfo, writeAllTables);
}
