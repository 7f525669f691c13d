// Which threads make a call that the test program stands in front of, and whether the GUI thread's event
// loop turns meanwhile. The program puts its own entry point in front of a library's (JpegSaveEntry.cpp:
// libjpeg's jpeg_start_compress, keyed by the picture's size; MediaOpenEntry.cpp: FFmpeg's
// avformat_open_input, keyed by the path), so the watch sees every such call the program's own code makes.
// Each call on another thread is held until the loop has turned a number of times: that the loop turns
// while the work is under way is then seen however quickly the machine would have done it.
#pragma once
#include <atomic>
#include <functional>
#include <string>

#include <pthread.h>

class HeldCallWatch
{
public:
    // Watches the calls at the entry point named so whose key is `key`, from now until the watch goes.
    // `turnsSoFar` counts the loop's turns and is asked on the calling thread; a call is held until it has
    // grown by `turns`.
    HeldCallWatch(std::string entry, std::string key, std::function<int()> turnsSoFar, int turns);
    ~HeldCallWatch();
    HeldCallWatch(const HeldCallWatch&) = delete;
    HeldCallWatch& operator=(const HeldCallWatch&) = delete;

    int Calls() const { return calls; }
    // Calls on the thread that made the watch (the GUI thread in the tests); they are not held.
    int CallsOnWatchingThread() const { return onWatchingThread; }
    // Held calls that went on when the wait's limit ran out, the loop not having turned enough.
    int CallsHeldInVain() const { return heldInVain; }

    // From an entry point, on the calling thread: tells the watch there is, if it watches such calls.
    static void Calling(const char* entry, const std::string& key);

private:
    void Saw();

    const std::string entry;
    const std::string key;
    const std::function<int()> turnsSoFar;
    const int turns;
    const pthread_t watchingThread;
    std::atomic<int> calls{0};
    std::atomic<int> onWatchingThread{0};
    std::atomic<int> heldInVain{0};
    std::atomic<int> calling{0};
};

// The key of a JPEG save of a width x height picture.
std::string JpegSaveKey(int width, int height);
