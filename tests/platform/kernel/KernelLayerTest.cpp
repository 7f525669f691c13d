#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/kernel/Kernel.h"
#include "tests/support/WaitUntil.h"

namespace {

class KernelLayer : public ::testing::Test {
 protected:
  void SetUp() override { qnk::ClearViolations(); }
  void TearDown() override { EXPECT_EQ(qnk::ViolationCount(), 0); }
};

TEST_F(KernelLayer, VirtualSleepsAndTimeoutsCostNoRealTime) {
  int64_t before = qnk::KernelTimeMs();
  qnk::SleepMs(5000);
  EXPECT_GE(qnk::KernelTimeMs() - before, 5000);
  KEVENT event{};
  KeInitializeEvent(&event, NotificationEvent, 0);
  LARGE_INTEGER timeout = qnk::RelativeMs(250);
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, 0, &timeout), STATUS_TIMEOUT);
}

TEST_F(KernelLayer, SynchronizationEventWakesOneWaiterAndResets) {
  KEVENT event{};
  KeInitializeEvent(&event, SynchronizationEvent, 1);
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, 0, nullptr), STATUS_SUCCESS);
  LARGE_INTEGER zero{0};
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, 0, &zero), STATUS_TIMEOUT);
  qnk::KernelThread setter([&] {
    qnk::SleepMs(100);
    KeSetEvent(&event, 0, 0);
  });
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, 0, nullptr), STATUS_SUCCESS);
  setter.join();
  EXPECT_EQ(KeReadStateEvent(&event), 0);
}

TEST_F(KernelLayer, TimerRunsItsDpcAtDispatchLevelAfterItsDueTime) {
  struct Ctx {
    KEVENT fired;
    KIRQL irql;
    int64_t at;
  } ctx{};
  KeInitializeEvent(&ctx.fired, NotificationEvent, 0);
  KTIMER timer;
  KDPC dpc;
  KeInitializeTimer(&timer);
  KeInitializeDpc(&dpc, [](KDPC*, void* c, void*, void*) {
    auto* x = static_cast<Ctx*>(c);
    x->irql = KeGetCurrentIrql();
    x->at = qnk::KernelTimeMs();
    KeSetEvent(&x->fired, 0, 0);
  }, &ctx);
  int64_t start = qnk::KernelTimeMs();
  KeSetTimer(&timer, qnk::RelativeMs(250), &dpc);
  KeWaitForSingleObject(&ctx.fired, Executive, KernelMode, 0, nullptr);
  EXPECT_EQ(ctx.irql, DISPATCH_LEVEL);
  EXPECT_GE(ctx.at - start, 250);
  EXPECT_FALSE(KeCancelTimer(&timer));
}

// Two work items that each wait for the other: they can only finish on two threads.
struct WaitingPair {
  WaitingPair() {
    KeInitializeEvent(&a, NotificationEvent, 0);
    KeInitializeEvent(&b, NotificationEvent, 0);
    KeInitializeEvent(&done, NotificationEvent, 0);
    one = IoAllocateWorkItem(nullptr);
    two = IoAllocateWorkItem(nullptr);
  }
  ~WaitingPair() {
    IoFreeWorkItem(one);
    IoFreeWorkItem(two);
  }
  static void Body(void* c, bool first) {
    auto* x = static_cast<WaitingPair*>(c);
    if (KeGetCurrentIrql() != PASSIVE_LEVEL) ++x->badIrql;
    KeSetEvent(first ? &x->a : &x->b, 0, 0);
    KeWaitForSingleObject(first ? &x->b : &x->a, Executive, KernelMode, 0, nullptr);
    if (++x->finished == 2) KeSetEvent(&x->done, 0, 0);
  }
  void QueueFirst() {
    IoQueueWorkItem(one, [](DEVICE_OBJECT*, void* c) { Body(c, true); }, DelayedWorkQueue, this);
  }
  void QueueSecond() {
    IoQueueWorkItem(two, [](DEVICE_OBJECT*, void* c) { Body(c, false); }, DelayedWorkQueue, this);
  }
  KEVENT a{}, b{}, done{};
  std::atomic<int> finished{0};
  std::atomic<int> badIrql{0};
  PIO_WORKITEM one = nullptr, two = nullptr;
};

TEST_F(KernelLayer, WorkItemsRunConcurrentlyAtPassiveLevel) {
  WaitingPair pair;
  pair.QueueFirst();
  pair.QueueSecond();
  KeWaitForSingleObject(&pair.done, Executive, KernelMode, 0, nullptr);
  EXPECT_EQ(pair.badIrql.load(), 0);
  EXPECT_EQ(pair.finished.load(), 2);
}

// A thread that queues work is running until it waits, even if it never waited through the layer
// before (the test thread of this child): the first item, blocked on the second, must not find
// every thread idle, and abort as a deadlock, while the second is still being queued.
TEST_F(KernelLayer, ThreadQueuingWorkCountsAsRunningBeforeItsFirstWait) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto queueWithAPause = [] {
    WaitingPair pair;
    pair.QueueFirst();
    // Until the first item is blocked on the second, looked at under the layer's own lock without
    // waiting through the layer.
    const bool firstWaits = testwait::PollUntil(
        [&] {
          std::lock_guard<std::mutex> lock(qnk::Scheduler::get().mutex());
          return pair.b.Header.WaitList != nullptr;
        },
        testwait::Rest, testwait::kWaitLimit);
    if (!firstWaits) {
      std::fprintf(stderr, "waited 60 s for the first work item to wait for the second\n");
      std::exit(2);
    }
    pair.QueueSecond();
    KeWaitForSingleObject(&pair.done, Executive, KernelMode, 0, nullptr);
    std::exit(pair.finished.load() == 2 ? 0 : 1);
  };
  EXPECT_EXIT(queueWithAPause(), ::testing::ExitedWithCode(0), "");
}

TEST_F(KernelLayer, PoolReportsOverrunsDoubleFreesAndLeaks) {
  size_t before = qnk::PoolTracker::outstanding();
  auto* p = static_cast<char*>(ExAllocatePoolWithTag(NonPagedPool, 16, 0x74736554));
  EXPECT_EQ(qnk::PoolTracker::outstanding(), before + 1);
  p[16] = 1;  // one byte past the end lands in the guard
  ExFreePool(p);
  EXPECT_EQ(qnk::PoolTracker::outstanding(), before);
  auto violations = qnk::Violations();
  ASSERT_EQ(violations.size(), 1u);
  EXPECT_NE(violations[0].find("past its end"), std::string::npos);
  qnk::ClearViolations();
  qnk::PoolTracker::failAllocations(0, 1);
  EXPECT_EQ(ExAllocatePool(NonPagedPool, 8), nullptr);
  void* q = ExAllocatePool(NonPagedPool, 8);
  EXPECT_NE(q, nullptr);
  ExFreePool(q);
}

TEST_F(KernelLayer, IrqlRulesAreChecked) {
  KSPIN_LOCK lock;
  KeInitializeSpinLock(&lock);
  KIRQL old;
  KeAcquireSpinLock(&lock, &old);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  void* paged = ExAllocatePoolWithTag(PagedPool, 8, 0x54506167);  // not allowed here
  KeReleaseSpinLock(&lock, old);
  ExFreePool(paged);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
  KeReleaseSpinLock(&lock, PASSIVE_LEVEL);  // not held
  EXPECT_EQ(qnk::ViolationCount(), 2);
  qnk::ClearViolations();
}

TEST_F(KernelLayer, IrpCompletionStopsAtMoreProcessingRequired) {
  static int dispatched = 0;
  DEVICE_OBJECT lower{};
  lower.StackSize = 1;
  lower.Dispatch = [](DEVICE_OBJECT*, IRP* irp) {
    ++dispatched;
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, 0);
    return STATUS_SUCCESS;
  };
  IRP* irp = IoAllocateIrp(2, 0);
  static int routineCalls = 0;
  IoSetCompletionRoutine(irp, [](DEVICE_OBJECT*, IRP*, void*) {
    ++routineCalls;
    return STATUS_MORE_PROCESSING_REQUIRED;
  }, nullptr, 1, 1, 1);
  EXPECT_EQ(IoCallDriver(&lower, irp), STATUS_SUCCESS);
  EXPECT_EQ(routineCalls, 1);
  IoReuseIrp(irp, STATUS_SUCCESS);  // the IRP is still ours
  IoFreeIrp(irp);
  EXPECT_EQ(dispatched, 1);
}

// Brings up the work-item pool and leaves the DPC engine idle after a cancelled timer, on the
// calling kernel thread.
void LeaveServiceThreadsIdle() {
  KEVENT ran;
  KeInitializeEvent(&ran, NotificationEvent, 0);
  PIO_WORKITEM item = IoAllocateWorkItem(nullptr);
  IoQueueWorkItem(item, [](DEVICE_OBJECT*, void* c) { KeSetEvent(static_cast<KEVENT*>(c), 0, 0); },
                  DelayedWorkQueue, &ran);
  KeWaitForSingleObject(&ran, Executive, KernelMode, 0, nullptr);
  IoFreeWorkItem(item);
  KTIMER timer;
  KDPC dpc;
  KeInitializeTimer(&timer);
  KeInitializeDpc(&dpc, [](KDPC*, void*, void*, void*) {}, nullptr);
  KeSetTimer(&timer, qnk::RelativeMs(10000), &dpc);
  qnk::SleepMs(1);  // the engine now waits for the timer's due time
  KeCancelTimer(&timer);
  qnk::SleepMs(1);
}

// The test thread never waits through the layer in these children, so the kernel thread below is
// the only one besides the layer's own.
TEST_F(KernelLayer, IdleServiceThreadsAfterTheLastThreadEndsAreNoDeadlock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto lastThreadEnds = [] {
    qnk::KernelThread last([] { LeaveServiceThreadsIdle(); });
    last.join();
    // The clock must not have moved on to the cancelled timer's due time either.
    std::exit(qnk::KernelTimeMs() < 10000 ? 0 : 1);
  };
  EXPECT_EXIT(lastThreadEnds(), ::testing::ExitedWithCode(0), "");
}

TEST_F(KernelLayer, WaitThatNothingCanEndIsReportedAsDeadlock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto stuck = [] {
    qnk::KernelThread waiter([] {
      LeaveServiceThreadsIdle();
      KEVENT never;
      KeInitializeEvent(&never, NotificationEvent, 0);
      KeWaitForSingleObject(&never, Executive, KernelMode, 0, nullptr);
    });
    waiter.join();
  };
  EXPECT_DEATH(stuck(), "deadlock");
}

}  // namespace
