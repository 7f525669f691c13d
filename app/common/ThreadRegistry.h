// The process-wide set of running worker threads, so that one can be stopped on request and all of them
// before the main window goes away.
//
// Contract for workers: a detached wxThread that is registered with Add() before Run(), checks
// TestDestroy() regularly, and calls Remove(this) from its OnExit() (its exit hook). The registry never
// deletes a thread and never touches one after it has unregistered: stop requests are made while the
// registry lock is held, and a worker cannot unregister - and so cannot delete itself - while that lock
// is held. A registered thread that is never run would never unregister: register right before Run().
#pragma once
#include <condition_variable>
#include <mutex>
#include <vector>

class wxThread;

class ThreadRegistry {
public:
    // Publishes itself as the process-wide registry (ThreadRegistry::Current).
    ThreadRegistry();
    ~ThreadRegistry();
    ThreadRegistry(const ThreadRegistry&) = delete;
    ThreadRegistry& operator=(const ThreadRegistry&) = delete;

    static ThreadRegistry* Current();

    // Called by the code that starts a worker, before the thread runs.
    void Add(wxThread* thread);
    // Called by the worker's exit hook, on the worker's own thread.
    void Remove(wxThread* thread);
    bool Contains(wxThread* thread) const;
    // Asks a registered thread to end and waits until it has unregistered; returns at once for a thread
    // that is not registered.
    void DeleteThread(wxThread* thread);
    // Asks a registered thread to end and returns at once; nothing for a thread that is not registered.
    void RequestStop(wxThread* thread);
    // Asks every registered thread to end and returns when none is left, not even in the toolkit's own
    // end of a thread that has unregistered: after it the toolkit may be shut down.
    void StopAll();
    size_t Count() const;

private:
    bool ContainsLocked(wxThread* thread) const;
    // Under the lock. A worker must not override OnDelete() to call back into the registry.
    void RequestStopLocked(wxThread* thread);

    mutable std::mutex lock;
    std::condition_variable unregistered;
    std::vector<wxThread*> threads;
    bool stoppingAll = false;
};

// Creates a detached worker, registers it and runs it; false (and not registered) when it could not be
// created or run, in which case the caller still owns and deletes it.
bool RunRegisteredThread(wxThread* thread);
// Stops a registered worker the way ThreadRegistry::DeleteThread does; true.
bool StopRegisteredThread(wxThread* thread);
