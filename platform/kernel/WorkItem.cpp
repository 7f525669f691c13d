/*
 * Hands queued work items to a fixed set of detached worker threads, started by the first use and
 * never stopped. Queueing appends the item and wakes one idle worker; the worker takes the oldest
 * item, drops the scheduler mutex, runs the routine and then looks for more. That mutex guards the
 * item queue, the idle list and the in-flight count.
 */
#include "platform/kernel/WorkItem.h"

#include <deque>
#include <vector>

#include "platform/kernel/Irql.h"
#include "platform/kernel/KernelChecks.h"
#include "platform/kernel/Pool.h"
#include "platform/kernel/Scheduler.h"

struct IO_WORKITEM {
  DEVICE_OBJECT* Device;
  PIO_WORKITEM_ROUTINE Routine;
  void* Context;
  BOOLEAN Queued;
};

namespace {
using qnk::Scheduler;
using qnk::Waiter;

class WorkerPool {
 public:
  static WorkerPool& get() {
    static WorkerPool* pool = new WorkerPool();
    return *pool;
  }
  void queue(IO_WORKITEM* item) {  // scheduler mutex held
    items_.push_back(item);
    // Counts from queueing until the routine has returned, so six items on four workers give 6 at
    // first: four running and two waiting.
    ++inFlight_;
    if (!idle_.empty()) {
      Waiter* w = idle_.back();
      // Taken off the list before the wake, so a second item queued straight away wakes another
      // worker instead of the same one again.
      idle_.pop_back();
      Scheduler::get().wake(*w);
    }
  }
  int inFlight() const { return inFlight_; }

 private:
  WorkerPool() {
    for (int i = 0; i < qnk::kWorkerThreads; ++i) {
      threads_[i] = new qnk::KernelThread([this] { run(); });  // live as long as the process
      threads_[i]->detach();
    }
  }
  void run() {
    Scheduler& s = Scheduler::get();
    std::unique_lock<std::mutex> lock(s.mutex());
    for (;;) {
      if (items_.empty()) {
        Waiter w;
        w.serviceIdle = true;
        idle_.push_back(&w);
        s.block(lock, w);
        // Being woken does not reserve an item: a busy worker may have finished and taken it
        // first, so the queue is checked again.
        continue;
      }
      IO_WORKITEM* item = items_.front();
      items_.pop_front();
      // Cleared before the routine runs, so that the routine may queue or free its own item
      // without a violation being reported.
      item->Queued = 0;
      PIO_WORKITEM_ROUTINE routine = item->Routine;
      DEVICE_OBJECT* device = item->Device;
      void* context = item->Context;
      lock.unlock();
      routine(device, context);  // may free the item
      QN_KASSERT(KeGetCurrentIrql() == PASSIVE_LEVEL, "a work item returned above PASSIVE_LEVEL");
      lock.lock();
      --inFlight_;
    }
  }

  std::deque<IO_WORKITEM*> items_;
  std::vector<Waiter*> idle_;
  int inFlight_ = 0;
  qnk::KernelThread* threads_[qnk::kWorkerThreads] = {};
};
}  // namespace

PIO_WORKITEM IoAllocateWorkItem(DEVICE_OBJECT* device) {
  auto* item = static_cast<IO_WORKITEM*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(IO_WORKITEM), 0x6B726F57));
  if (!item) return nullptr;
  item->Device = device;
  item->Routine = nullptr;
  item->Context = nullptr;
  item->Queued = 0;
  return item;
}

void IoQueueWorkItem(PIO_WORKITEM item, PIO_WORKITEM_ROUTINE routine, WORK_QUEUE_TYPE, void* context) {
  // The caller runs on after queueing, and may still wake the item it queued: it must count as
  // running before the pool's threads start, or one that waits for it would leave the clock to
  // think every thread idle.
  {
    std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
    Scheduler::get().registerCurrentThread();
  }
  WorkerPool& pool = WorkerPool::get();
  std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
  // A duplicate is refused before any field changes, so the waiting entry keeps its first routine
  // and context.
  if (item->Queued) {
    qnk::ReportViolation("work item queued twice");
    return;
  }
  item->Routine = routine;
  item->Context = context;
  item->Queued = 1;
  pool.queue(item);
}

void IoFreeWorkItem(PIO_WORKITEM item) {
  if (item->Queued) qnk::ReportViolation("work item freed while queued");
  ExFreePool(item);
}

namespace qnk {
int WorkItemsInFlight() {
  WorkerPool& pool = WorkerPool::get();
  std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
  return pool.inFlight();
}
}  // namespace qnk
