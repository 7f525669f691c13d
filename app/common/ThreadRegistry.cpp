#include "app/common/ThreadRegistry.h"

#include <algorithm>
#include <atomic>
#include <wx/thread.h>

namespace {
std::atomic<ThreadRegistry*> currentRegistry{nullptr};

// Workers that have unregistered but are still in the toolkit's own end of a detached thread, which
// deletes the thread object after the exit hook: the toolkit must not be shut down under them. Never
// destroyed, as the last of them may end while the program's statics go.
struct LeavingThreads {
    std::mutex lock;
    std::condition_variable gone;
    int count = 0;
};

LeavingThreads& Leaving()
{
    static LeavingThreads* const leaving = new LeavingThreads;
    return *leaving;
}

// In the worker's thread-local storage, whose destructors run only once the thread function has been
// left for good.
class LeavingMark {
public:
    void Arm()
    {
        if (armed)
            return;
        armed = true;
        std::lock_guard<std::mutex> guard(Leaving().lock);
        ++Leaving().count;
    }
    ~LeavingMark()
    {
        if (!armed)
            return;
        LeavingThreads& leaving = Leaving();
        std::lock_guard<std::mutex> guard(leaving.lock);
        --leaving.count;
        leaving.gone.notify_all();
    }

private:
    bool armed = false;
};

void WaitForLeavingThreads()
{
    LeavingThreads& leaving = Leaving();
    std::unique_lock<std::mutex> guard(leaving.lock);
    leaving.gone.wait(guard, [&] { return leaving.count == 0; });
}

}  // namespace

ThreadRegistry::ThreadRegistry() { currentRegistry = this; }

ThreadRegistry::~ThreadRegistry()
{
    ThreadRegistry* self = this;
    currentRegistry.compare_exchange_strong(self, nullptr);
}

ThreadRegistry* ThreadRegistry::Current() { return currentRegistry; }

void ThreadRegistry::Add(wxThread* thread)
{
    if (!thread)
        return;
    std::lock_guard<std::mutex> guard(lock);
    if (!ContainsLocked(thread))
        threads.push_back(thread);
}

void ThreadRegistry::Remove(wxThread* thread)
{
    // Counted as leaving before it is gone from the list, so that StopAll never sees neither.
    if (thread && wxThread::This() == thread) {
        thread_local LeavingMark mark;
        mark.Arm();
    }
    std::lock_guard<std::mutex> guard(lock);
    auto it = std::find(threads.begin(), threads.end(), thread);
    if (it != threads.end())
        threads.erase(it);
    if (threads.empty())
        stoppingAll = false;
    // Waiters check their own condition; notifying under the lock keeps the registry alive for them.
    unregistered.notify_all();
}

bool ThreadRegistry::Contains(wxThread* thread) const
{
    std::lock_guard<std::mutex> guard(lock);
    return ContainsLocked(thread);
}

size_t ThreadRegistry::Count() const
{
    std::lock_guard<std::mutex> guard(lock);
    return threads.size();
}

bool ThreadRegistry::ContainsLocked(wxThread* thread) const
{
    return std::find(threads.begin(), threads.end(), thread) != threads.end();
}

void ThreadRegistry::RequestStopLocked(wxThread* thread)
{
    // For a detached thread Delete() only raises the stop request that TestDestroy() reports; it does
    // not wait. The thread object is still valid here: its exit hook is blocked on our lock.
    thread->Delete();
}

void ThreadRegistry::DeleteThread(wxThread* thread)
{
    std::unique_lock<std::mutex> guard(lock);
    if (!ContainsLocked(thread))
        return;
    RequestStopLocked(thread);
    unregistered.wait(guard, [&] { return !ContainsLocked(thread); });
}

void ThreadRegistry::RequestStop(wxThread* thread)
{
    std::lock_guard<std::mutex> guard(lock);
    if (ContainsLocked(thread))
        RequestStopLocked(thread);
}

void ThreadRegistry::StopAll()
{
    {
        std::unique_lock<std::mutex> guard(lock);
        if (!threads.empty()) {
            stoppingAll = true;
            // The copy and every stop request are made under one lock, so no thread can slip out between
            // the emptiness test and the wait, and none is touched after it has unregistered.
            const std::vector<wxThread*> snapshot = threads;
            for (wxThread* thread : snapshot) {
                if (ContainsLocked(thread))
                    RequestStopLocked(thread);
            }
            unregistered.wait(guard, [&] { return threads.empty(); });
            stoppingAll = false;
        }
    }
    WaitForLeavingThreads();
}

bool RunRegisteredThread(wxThread* thread)
{
    if (!thread || thread->Create() != wxTHREAD_NO_ERROR)
        return false;
    ThreadRegistry* registry = ThreadRegistry::Current();
    if (registry)
        registry->Add(thread);
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        if (registry)
            registry->Remove(thread);
        return false;
    }
    return true;
}

bool StopRegisteredThread(wxThread* thread)
{
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->DeleteThread(thread);
    return true;
}
