// The worker registry with real detached toolkit threads, built with AddressSanitizer: a registry that
// touched a thread after it deleted itself, or a stop-all that missed the last unregistration, shows up
// here as a sanitizer report or a hang (caught by the test time-out).
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>
#include <wx/init.h>
#include <wx/thread.h>

#include "app/common/ThreadRegistry.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/WaitUntil.h"

namespace {

// Workers whose objects still exist: the toolkit must outlive every detached thread's own clean-up.
std::atomic<int> liveWorkers{0};

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(wxInitialize());
        threadsBefore = ProcessThreadCount();
    }
    void TearDown() override
    {
        WaitUntil([] { return liveWorkers.load() == 0; }, "every worker object to be gone");
        // Past their destructors the last threads are still in the toolkit's thread code until they end.
        WaitUntil([this] { return ProcessThreadCount() <= threadsBefore; }, "every worker thread to end");
        wxUninitialize();
    }

private:
    long threadsBefore = 0;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

struct WorkerCounters {
    std::atomic<int> exited{0};
    std::atomic<int> stoppedByRequest{0};
};

// A detached worker that deletes itself: it runs until asked to stop, or until `finishNow` is set (or
// at once when `finishAtOnce`), and unregisters in its exit hook.
class Worker : public wxThread {
public:
    Worker(ThreadRegistry& registry, WorkerCounters& counters, std::shared_ptr<std::atomic<bool>> finishNow)
        : wxThread(wxTHREAD_DETACHED), registry(registry), counters(counters), finishNow(std::move(finishNow))
    {
        ++liveWorkers;
    }
    ~Worker() override { --liveWorkers; }

protected:
    ExitCode Entry() override
    {
        while (!finishNow->load()) {
            if (TestDestroy()) {
                ++counters.stoppedByRequest;
                break;
            }
            wxMilliSleep(1);
        }
        return nullptr;
    }
    void OnExit() override
    {
        ++counters.exited;
        registry.Remove(this);
    }

private:
    ThreadRegistry& registry;
    WorkerCounters& counters;
    std::shared_ptr<std::atomic<bool>> finishNow;
};

// A worker whose object takes a while to go: the toolkit deletes it after the exit hook unregistered it.
class SlowToGoWorker : public Worker {
public:
    SlowToGoWorker(ThreadRegistry& registry, WorkerCounters& counters, std::shared_ptr<std::atomic<bool>> finishNow,
        std::atomic<bool>& gone)
        : Worker(registry, counters, std::move(finishNow)), gone(gone)
    {
    }
    ~SlowToGoWorker() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        gone = true;
    }

private:
    std::atomic<bool>& gone;
};

Worker* StartWorker(ThreadRegistry& registry, WorkerCounters& counters, std::shared_ptr<std::atomic<bool>> finish)
{
    auto* worker = new Worker(registry, counters, std::move(finish));
    registry.Add(worker);
    EXPECT_EQ(worker->Run(), wxTHREAD_NO_ERROR);
    return worker;
}

std::shared_ptr<std::atomic<bool>> Flag(bool value = false) { return std::make_shared<std::atomic<bool>>(value); }

void WaitUntilEmpty(const ThreadRegistry& registry)
{
    WaitUntil([&] { return registry.Count() == 0; }, "the workers to leave the registry");
}

} // namespace

TEST(ThreadRegistry, PublishesItselfAndStopAllWithoutThreadsReturns)
{
    ThreadRegistry registry;
    EXPECT_EQ(ThreadRegistry::Current(), &registry);
    registry.StopAll();
    EXPECT_EQ(registry.Count(), 0u);
    EXPECT_TRUE(StopRegisteredThread(nullptr));
}

TEST(ThreadRegistry, StopAllStopsRunningThreadsWhileOneEndsOnItsOwn)
{
    ThreadRegistry registry;
    WorkerCounters counters;
    auto endsOnItsOwn = Flag();
    StartWorker(registry, counters, Flag());
    StartWorker(registry, counters, endsOnItsOwn);
    StartWorker(registry, counters, Flag());
    EXPECT_EQ(registry.Count(), 3u);
    endsOnItsOwn->store(true);
    registry.StopAll();
    EXPECT_EQ(registry.Count(), 0u);
    EXPECT_EQ(counters.exited.load(), 3);
    EXPECT_GE(counters.stoppedByRequest.load(), 2);
}

TEST(ThreadRegistry, DeleteThreadWaitsForThatThreadAndIgnoresUnregisteredOnes)
{
    ThreadRegistry registry;
    WorkerCounters counters;
    Worker* running = StartWorker(registry, counters, Flag());
    Worker* other = StartWorker(registry, counters, Flag());
    registry.DeleteThread(running);
    EXPECT_FALSE(registry.Contains(running));
    EXPECT_TRUE(registry.Contains(other));
    EXPECT_EQ(counters.stoppedByRequest.load(), 1);

    // `running` has deleted itself: the registry must only compare the pointer.
    registry.DeleteThread(running);
    EXPECT_TRUE(StopRegisteredThread(other));
    EXPECT_EQ(registry.Count(), 0u);
    EXPECT_EQ(counters.exited.load(), 2);
}

// Stop requests racing with workers that end by themselves at the same moment.
TEST(ThreadRegistry, StopAllRacingWithSelfEndingWorkersNeverHangsOrTouchesFreedThreads)
{
    for (int round = 0; round < 150; ++round) {
        ThreadRegistry registry;
        WorkerCounters counters;
        std::vector<std::shared_ptr<std::atomic<bool>>> flags;
        for (int i = 0; i < 6; ++i) {
            flags.push_back(Flag(i % 3 == 0));  // some finish at once
            StartWorker(registry, counters, flags.back());
        }
        for (size_t i = 0; i < flags.size(); i += 2)
            flags[i]->store(true);  // others are finishing right now
        if (round % 2)  // a stop landing at a different moment of the workers' ends each round
            std::this_thread::sleep_for(std::chrono::microseconds(round * 10));
        registry.StopAll();
        ASSERT_EQ(registry.Count(), 0u) << "round " << round;
        ASSERT_EQ(counters.exited.load(), 6) << "round " << round;
    }
}

TEST(ThreadRegistry, DeleteThreadRacingWithTheThreadsOwnEnd)
{
    for (int round = 0; round < 300; ++round) {
        ThreadRegistry registry;
        WorkerCounters counters;
        auto finish = Flag();
        Worker* worker = StartWorker(registry, counters, finish);
        finish->store(true);
        if (round % 3 == 0)  // the delete landing at a different moment of the worker's end each round
            std::this_thread::sleep_for(std::chrono::microseconds(round));
        registry.DeleteThread(worker);
        ASSERT_FALSE(registry.Contains(worker));
        WaitUntilEmpty(registry);
        ASSERT_EQ(counters.exited.load(), 1);
    }
}

// After StopAll the toolkit may be shut down: no worker may still be in its thread, not even one that
// had unregistered before StopAll was called.
TEST(ThreadRegistry, StopAllWaitsUntilUnregisteredWorkersHaveLeftTheirThreads)
{
    for (const bool endsBefore : {false, true}) {
        SCOPED_TRACE(endsBefore ? "ended before StopAll" : "stopped by StopAll");
        ThreadRegistry registry;
        WorkerCounters counters;
        std::atomic<bool> gone{false};
        auto finish = Flag();
        auto* worker = new SlowToGoWorker(registry, counters, finish, gone);
        registry.Add(worker);
        ASSERT_EQ(worker->Run(), wxTHREAD_NO_ERROR);
        if (endsBefore) {
            finish->store(true);
            WaitUntilEmpty(registry);
        }
        registry.StopAll();
        EXPECT_TRUE(gone.load());
        EXPECT_EQ(counters.exited.load(), 1);
    }
}
