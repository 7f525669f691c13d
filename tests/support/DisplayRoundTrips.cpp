/*
 * Counts the replies the GUI thread waits for by standing in for Xlib's _XReply and passing each
 * call on.
 */
#include "tests/support/DisplayRoundTrips.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace {

std::atomic<long> guiThreadReplies{0};
pthread_t guiThread;
std::atomic<bool> guiThreadKnown{false};

using ReplyFunction = int (*)(void*, void*, int, int);

ReplyFunction RealReply()
{
    // RTLD_NEXT skips this program's own _XReply, which would otherwise call itself without end.
    static const ReplyFunction real = reinterpret_cast<ReplyFunction>(dlsym(RTLD_NEXT, "_XReply"));
    return real;
}

}  // namespace

long DisplayRoundTripsOfGuiThread()
{
    if (!guiThreadKnown.exchange(true))
        guiThread = pthread_self();
    return guiThreadReplies.load();
}

// Xlib's own: Status _XReply(Display*, xReply*, int extra, Bool discard).
extern "C" int _XReply(void* display, void* reply, int extra, int discard)
{
    // Nothing is counted before the first query names the thread.
    if (guiThreadKnown.load() && pthread_equal(pthread_self(), guiThread))
        ++guiThreadReplies;
    return RealReply()(display, reply, extra, discard);
}
