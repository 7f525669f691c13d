// Which threads save JPEG pictures of a given size, and whether the GUI thread's event loop turns while it
// does. The test program puts its own jpeg_start_compress in front of libjpeg's (the program's own encoder
// calls it), so the watch sees every save the program's code starts. Each save on another thread is held at
// its start until the loop has turned a number of times: that the loop turns during a save is then seen
// however quickly the machine would have saved.
#pragma once
#include <atomic>
#include <functional>

#include <pthread.h>

class JpegSaveWatch
{
public:
    // Watches saves of width x height pictures from now until the watch goes. `turnsSoFar` counts the
    // loop's turns and is asked on the saving thread; a save is held until it has grown by `turns`.
    JpegSaveWatch(int width, int height, std::function<int()> turnsSoFar, int turns);
    ~JpegSaveWatch();
    JpegSaveWatch(const JpegSaveWatch&) = delete;
    JpegSaveWatch& operator=(const JpegSaveWatch&) = delete;

    int Saves() const { return saves; }
    // Saves on the thread that made the watch (the GUI thread in the tests); they are not held.
    int SavesOnWatchingThread() const { return onWatchingThread; }
    // Held saves that went on when the wait's limit ran out, the loop not having turned enough.
    int SavesHeldInVain() const { return heldInVain; }

    // From the encoder's entry point, on the saving thread: tells the watch there is, if any.
    static void Starting(int savedWidth, int savedHeight);

private:
    void Saw(int savedWidth, int savedHeight);

    const int width;
    const int height;
    const std::function<int()> turnsSoFar;
    const int turns;
    const pthread_t watchingThread;
    std::atomic<int> saves{0};
    std::atomic<int> onWatchingThread{0};
    std::atomic<int> heldInVain{0};
    std::atomic<int> saving{0};
};
