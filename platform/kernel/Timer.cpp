/*
 * Runs kernel timers and deferred procedures on one detached thread that the first use starts. The
 * thread scans an unsorted list of set timers, appends the DPCs of expired ones to a first-in,
 * first-out queue, runs one DPC and scans again; with nothing queued it blocks until the earliest
 * due time or a kick. Both lists are linked through the callers' own KTIMER and KDPC objects,
 * which must stay in place while set or queued. The scheduler mutex guards all of this and is
 * released around each DPC routine.
 */
#include "platform/kernel/Timer.h"

#include <vector>

#include "platform/kernel/Irql.h"
#include "platform/kernel/KernelChecks.h"
#include "platform/kernel/Scheduler.h"

namespace {
using qnk::Scheduler;
using qnk::Waiter;

class DpcEngine {
 public:
  static DpcEngine& get() {
    static DpcEngine* engine = new DpcEngine();
    return *engine;
  }

  // All below with the scheduler mutex held.
  void insert(KTIMER* t) {
    t->Next = timers_;
    timers_ = t;
    t->Inserted = 1;
    kick();
  }
  bool remove(KTIMER* t) {
    if (!t->Inserted) return false;
    for (KTIMER** link = &timers_; *link; link = &(*link)->Next)
      if (*link == t) {
        *link = t->Next;
        break;
      }
    t->Inserted = 0;
    t->Next = nullptr;
    // The engine may wait for this timer's due time: let it pick its next deadline, or the
    // virtual clock would later jump to the time of a timer that no longer exists.
    kick();
    return true;
  }
  bool queue(KDPC* d) {
    // A KDPC has one link, so it can be queued only once. run() clears Queued before it calls the
    // routine, so a routine may queue its own DPC again.
    if (d->Queued) return false;
    d->Queued = 1;
    d->Next = nullptr;
    KDPC** link = &queued_;
    while (*link) link = &(*link)->Next;
    *link = d;
    kick();
    return true;
  }
  void flush(std::unique_lock<std::mutex>& lock) {
    while (running_ || queued_) {
      Waiter w;
      flushWaiters_.push_back(&w);
      Scheduler::get().block(lock, w);
    }
  }

 private:
  DpcEngine() {
    thread_ = new qnk::KernelThread([this] { run(); });
    thread_->detach();
  }
  void kick() {
    if (idle_) Scheduler::get().wake(*idle_);
  }
  void run() {
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    Scheduler& s = Scheduler::get();
    std::unique_lock<std::mutex> lock(s.mutex());
    for (;;) {
      int64_t now = s.now();
      for (KTIMER** link = &timers_; *link;) {
        KTIMER* t = *link;
        if (t->DueTime <= now) {
          *link = t->Next;
          t->Inserted = 0;
          t->Next = nullptr;
          t->SignalState = 1;
          if (t->Period > 0) {
            // Counted from now and not from the old due time: a period of 1000 ms adds 10,000,000
            // units, and a late scan delays the next expiry instead of causing a burst to catch
            // up.
            t->DueTime = now + LONGLONG(t->Period) * 10000;
            t->Next = timers_;
            timers_ = t;
            t->Inserted = 1;
            link = &timers_;  // list changed at its head; start over
            if (t->Dpc) queue(t->Dpc);
            continue;
          }
          if (t->Dpc) queue(t->Dpc);
          continue;
        }
        link = &t->Next;
      }
      if (queued_) {
        KDPC* d = queued_;
        queued_ = d->Next;
        d->Queued = 0;
        d->Next = nullptr;
        running_ = true;
        // Copied before the lock is dropped, because the routine may requeue or free its KDPC; d
        // is not read again afterwards.
        PKDEFERRED_ROUTINE routine = d->DeferredRoutine;
        void* ctx = d->DeferredContext;
        void* a1 = d->Argument1;
        void* a2 = d->Argument2;
        lock.unlock();
        routine(d, ctx, a1, a2);
        QN_KASSERT(KeGetCurrentIrql() == DISPATCH_LEVEL, "a DPC returned at another IRQL");
        lock.lock();
        running_ = false;
        for (Waiter* w : flushWaiters_) s.wake(*w);
        flushWaiters_.clear();
        continue;
      }
      Waiter w;
      int64_t earliest = -1;
      for (KTIMER* t = timers_; t; t = t->Next)
        if (earliest < 0 || t->DueTime < earliest) earliest = t->DueTime;
      w.deadline = earliest;
      w.serviceIdle = true;
      // kick() reaches this stack object through idle_, so the pointer is set only while the
      // thread blocks here and is cleared under the lock before w goes out of scope.
      idle_ = &w;
      s.block(lock, w);
      idle_ = nullptr;
    }
  }

  KTIMER* timers_ = nullptr;
  KDPC* queued_ = nullptr;
  Waiter* idle_ = nullptr;
  bool running_ = false;
  std::vector<Waiter*> flushWaiters_;
  qnk::KernelThread* thread_ = nullptr;
};
}  // namespace

void KeInitializeDpc(KDPC* dpc, PKDEFERRED_ROUTINE routine, void* context) {
  dpc->DeferredRoutine = routine;
  dpc->DeferredContext = context;
  dpc->Argument1 = dpc->Argument2 = nullptr;
  // Only for a KDPC that is not queued: clearing Next on a queued one would cut off the DPCs
  // behind it.
  dpc->Queued = 0;
  dpc->Next = nullptr;
}

BOOLEAN KeInsertQueueDpc(KDPC* dpc, void* argument1, void* argument2) {
  DpcEngine& e = DpcEngine::get();
  std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
  dpc->Argument1 = argument1;
  dpc->Argument2 = argument2;
  return e.queue(dpc);
}

void KeInitializeTimer(KTIMER* timer) {
  timer->DueTime = 0;
  timer->Period = 0;
  timer->Dpc = nullptr;
  timer->Inserted = 0;
  timer->SignalState = 0;
  timer->Next = nullptr;
}

BOOLEAN KeSetTimerEx(KTIMER* timer, LARGE_INTEGER dueTime, LONG_K periodMs, KDPC* dpc) {
  DpcEngine& e = DpcEngine::get();
  Scheduler& s = Scheduler::get();
  std::lock_guard<std::mutex> lock(s.mutex());
  // A timer that is still linked must come out first; inserting the list head again would make it
  // point to itself and the scan would never end.
  bool was = e.remove(timer);
  // Relative times are negative, so subtracting adds: -50,000 at time 1,000,000 gives 1,050,000.
  // Zero counts as absolute and is due at once.
  timer->DueTime = dueTime.QuadPart < 0 ? s.now() - dueTime.QuadPart : dueTime.QuadPart;
  timer->Period = periodMs;
  timer->Dpc = dpc;
  timer->SignalState = 0;
  e.insert(timer);
  return was;
}

BOOLEAN KeSetTimer(KTIMER* timer, LARGE_INTEGER dueTime, KDPC* dpc) { return KeSetTimerEx(timer, dueTime, 0, dpc); }

// Only takes the timer off the list. A DPC it has already queued still runs, so call
// KeFlushQueuedDpcs before freeing what the routine uses.
BOOLEAN KeCancelTimer(KTIMER* timer) {
  DpcEngine& e = DpcEngine::get();
  std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
  return e.remove(timer);
}

void KeFlushQueuedDpcs() {
  // A flush from inside a DPC would wait for running_ to clear, which happens only after that same
  // DPC returns.
  QN_KASSERT(KeGetCurrentIrql() == PASSIVE_LEVEL, "KeFlushQueuedDpcs above PASSIVE_LEVEL");
  DpcEngine& e = DpcEngine::get();
  std::unique_lock<std::mutex> lock(Scheduler::get().mutex());
  e.flush(lock);
}
