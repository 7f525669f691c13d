/*
 * Blocks and wakes the kernel layer's threads and keeps its clock, with events and semaphores
 * built on top. A wait that cannot be met at once puts a Waiter from the caller's stack on the
 * object's list and enters Scheduler::block; a signal pops waiters from that list and calls wake,
 * while a passed deadline detaches them first. In virtual mode running_ counts the threads able to
 * run, and time jumps only when it reaches zero. One scheduler mutex guards the clock, the counts,
 * the wait lists and the signal states.
 */
#include "platform/kernel/Scheduler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/Irql.h"
#include "platform/kernel/KernelChecks.h"
#include "platform/kernel/Sync.h"

namespace qnk {
namespace {
// True while this thread is included in running_, so it is counted once and taken out once.
thread_local bool tRegistered = false;

// Runs when a counted thread ends, whoever created it; without it running_ would stay above zero
// and virtual time would stop.
struct ThreadExit {
  ~ThreadExit() {
    if (!tRegistered) return;
    Scheduler& s = Scheduler::get();
    std::lock_guard<std::mutex> lock(s.mutex());
    s.threadEnded();
  }
};
thread_local ThreadExit tExit;

constexpr LONG_K kObjectMagic = 0x4B4F424A;
constexpr LONG_K kTypeNotification = 0;
constexpr LONG_K kTypeSynchronization = 1;
constexpr LONG_K kTypeSemaphore = 5;
}  // namespace

Scheduler& Scheduler::get() {
  static Scheduler* instance = new Scheduler();  // lives as long as the process
  return *instance;
}

Scheduler::Scheduler() : realStart_(std::chrono::steady_clock::now()) {
  const char* clock = std::getenv("QN_KERNEL_CLOCK");
  if (clock && std::strcmp(clock, "real") == 0) mode_ = ClockMode::Real;
}

void Scheduler::setMode(ClockMode mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (mode == mode_) return;
  if (mode == ClockMode::Virtual) virtualNow_ = now();
  mode_ = mode;
  // Backdates the start so that real time continues from virtualNow_: at 50000 units (5 ms) the
  // start lies 5 ms in the past.
  realStart_ = std::chrono::steady_clock::now() - std::chrono::nanoseconds(virtualNow_ * 100);
}

int64_t Scheduler::now() {
  if (mode_ == ClockMode::Virtual) return virtualNow_;
  auto d = std::chrono::steady_clock::now() - realStart_;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count() / 100;
}

void Scheduler::registerCurrentThread() {
  if (tRegistered) return;
  (void)&tExit;  // make sure the exit hook exists for this thread
  tRegistered = true;
  ++running_;
}

void Scheduler::threadStarted() { ++running_; }

void Scheduler::threadEnded() {
  tRegistered = false;
  --running_;
  // A thread that ends leaves the others to their waits; only a waiting thread can deadlock.
  if (!timed_.empty()) advanceIfIdle();
}

bool Scheduler::block(std::unique_lock<std::mutex>& lock, Waiter& waiter) {
  registerCurrentThread();
  waiter.done = false;
  waiter.timedOut = false;
  if (waiter.deadline >= 0) timed_.push_back(&waiter);
  if (mode_ == ClockMode::Virtual) {
    // This thread stops counting as running. If it was the last, advanceIfIdle may wake it right
    // here, and the wait below then returns at once because done is already set.
    --running_;
    if (!waiter.serviceIdle) ++clientsBlocked_;
    advanceIfIdle();
    waiter.cv.wait(lock, [&] { return waiter.done; });
  } else {
    while (!waiter.done) {
      if (waiter.deadline < 0) {
        waiter.cv.wait(lock);
        continue;
      }
      auto until = realStart_ + std::chrono::nanoseconds(waiter.deadline * 100);
      // The lock is held again here, so done tells whether a wake got in just as the time ran out;
      // if so, the wait counts as satisfied.
      if (waiter.cv.wait_until(lock, until) == std::cv_status::timeout && !waiter.done) {
        detachFromObject(waiter);
        timed_.erase(std::remove(timed_.begin(), timed_.end(), &waiter), timed_.end());
        waiter.done = true;
        waiter.timedOut = true;
      }
    }
  }
  return !waiter.timedOut;
}

void Scheduler::wake(Waiter& waiter) {
  if (waiter.done) return;
  waiter.done = true;
  if (waiter.deadline >= 0) timed_.erase(std::remove(timed_.begin(), timed_.end(), &waiter), timed_.end());
  if (mode_ == ClockMode::Virtual) {
    // Counted by the waker, before the woken thread gets to run; otherwise another thread could
    // block in between, find running_ at zero and move the clock too early.
    ++running_;
    if (!waiter.serviceIdle) --clientsBlocked_;
  }
  waiter.cv.notify_one();
}

void Scheduler::advanceIfIdle() {
  if (mode_ != ClockMode::Virtual) return;
  while (running_ == 0) {
    if (timed_.empty()) {
      // Only service threads waiting for work, e.g. once the last other thread has ended.
      if (clientsBlocked_ == 0) return;
      std::fprintf(stderr, "kernel clock: every kernel thread waits without a deadline (deadlock)\n");
      std::abort();
    }
    int64_t earliest = timed_.front()->deadline;
    for (Waiter* w : timed_) earliest = std::min(earliest, w->deadline);
    // max keeps time from going backwards when a deadline already lies in the past.
    virtualNow_ = std::max(virtualNow_, earliest);
    // Collected first because wake erases from timed_, which would break a loop over it. Equal
    // deadlines wake together: 30, 30 and 50 at time 10 move the clock to 30 and wake two.
    std::vector<Waiter*> due;
    for (Waiter* w : timed_)
      if (w->deadline <= virtualNow_) due.push_back(w);
    for (Waiter* w : due) {
      detachFromObject(*w);
      w->timedOut = true;
      wake(*w);
    }
  }
}

// Unlinks a timed-out waiter, so that a later signal is not spent on it and the list keeps no
// pointer to a Waiter whose stack frame is gone. A plain sleep has no object and needs no
// unlinking.
void Scheduler::detachFromObject(Waiter& waiter) {
  if (!waiter.object) return;
  auto* header = static_cast<DISPATCHER_HEADER*>(waiter.object);
  Waiter** link = reinterpret_cast<Waiter**>(&header->WaitList);
  while (*link) {
    if (*link == &waiter) {
      *link = waiter.next;
      break;
    }
    link = &(*link)->next;
  }
  waiter.object = nullptr;
  waiter.next = nullptr;
}

void SetClockMode(ClockMode mode) { Scheduler::get().setMode(mode); }

int64_t KernelTime100ns() {
  Scheduler& s = Scheduler::get();
  std::lock_guard<std::mutex> lock(s.mutex());
  return s.now();
}

KernelThread::KernelThread(std::function<void()> body) {
  Scheduler& s = Scheduler::get();
  {
    std::lock_guard<std::mutex> lock(s.mutex());
    // Counted before the thread exists, so that virtual time cannot jump between its creation and
    // its first step.
    s.threadStarted();
  }
  thread_ = std::thread([body = std::move(body)] {
    // The constructor has already counted this thread; the flag keeps its first wait from counting
    // it again and lets the exit hook take it out.
    tRegistered = true;
    (void)&tExit;
    body();
  });
}

KernelThread::~KernelThread() {
  if (thread_.joinable()) thread_.join();
}

void KernelThread::join() {
  if (thread_.joinable()) thread_.join();
}

void KernelThread::detach() { thread_.detach(); }

}  // namespace qnk

// ---- dispatcher objects ----

using qnk::Scheduler;
using qnk::Waiter;

namespace {

bool CheckObject(DISPATCHER_HEADER* h, const char* what) {
  if (h->Magic != qnk::kObjectMagic) {
    qnk::ReportViolation(std::string(what) + " on an object that was never initialised");
    return false;
  }
  return true;
}

Waiter* FirstWaiter(DISPATCHER_HEADER* h) { return static_cast<Waiter*>(h->WaitList); }

void PopWaiter(DISPATCHER_HEADER* h, Waiter* w) {
  h->WaitList = w->next;
  w->next = nullptr;
  w->object = nullptr;
}

// Hands the object's signal to as many waiters as it satisfies. Mutex held.
void SatisfyWaiters(DISPATCHER_HEADER* h) {
  Scheduler& s = Scheduler::get();
  // A notification event stays signalled and releases the whole list; a synchronization event is
  // reset by its first waiter; a semaphore pays one count per waiter, so a count of 2 with three
  // waiters wakes two and leaves one.
  while (Waiter* w = FirstWaiter(h)) {
    if (h->Type == qnk::kTypeNotification) {
      if (h->SignalState == 0) return;
    } else if (h->Type == qnk::kTypeSynchronization) {
      if (h->SignalState == 0) return;
      h->SignalState = 0;
    } else {
      if (h->SignalState <= 0) return;
      --h->SignalState;
    }
    // Unlinked before the wake, since the Waiter disappears when its thread returns from the wait.
    PopWaiter(h, w);
    s.wake(*w);
  }
}

bool TryAcquire(DISPATCHER_HEADER* h) {
  if (h->SignalState <= 0) return false;
  if (h->Type == qnk::kTypeSynchronization) h->SignalState = 0;
  if (h->Type == qnk::kTypeSemaphore) --h->SignalState;
  return true;
}

void InitHeader(DISPATCHER_HEADER* h, LONG_K type, LONG_K state, LONG_K limit) {
  Scheduler& s = Scheduler::get();
  std::lock_guard<std::mutex> lock(s.mutex());
  if (h->Magic == qnk::kObjectMagic && h->WaitList)
    qnk::ReportViolation("a dispatcher object was initialised again while threads wait on it");
  h->Type = type;
  h->SignalState = state;
  h->Limit = limit;
  h->Magic = qnk::kObjectMagic;
  h->WaitList = nullptr;
}

}  // namespace

void KeInitializeEvent(KEVENT* event, EVENT_TYPE type, BOOLEAN state) {
  InitHeader(&event->Header, type == NotificationEvent ? qnk::kTypeNotification : qnk::kTypeSynchronization,
             state ? 1 : 0, 1);
}

LONG_K KeSetEvent(KEVENT* event, KPRIORITY, BOOLEAN) {
  Scheduler& s = Scheduler::get();
  std::lock_guard<std::mutex> lock(s.mutex());
  if (!CheckObject(&event->Header, "KeSetEvent")) return 0;
  LONG_K previous = event->Header.SignalState;
  event->Header.SignalState = 1;
  // If a thread was waiting on a synchronization event, the state is back at 0 after this call;
  // previous still holds the value from before the set.
  SatisfyWaiters(&event->Header);
  return previous;
}

void KeClearEvent(KEVENT* event) { KeResetEvent(event); }

LONG_K KeResetEvent(KEVENT* event) {
  Scheduler& s = Scheduler::get();
  std::lock_guard<std::mutex> lock(s.mutex());
  if (!CheckObject(&event->Header, "KeResetEvent")) return 0;
  LONG_K previous = event->Header.SignalState;
  event->Header.SignalState = 0;
  return previous;
}

LONG_K KeReadStateEvent(KEVENT* event) {
  Scheduler& s = Scheduler::get();
  std::lock_guard<std::mutex> lock(s.mutex());
  return event->Header.SignalState;
}

void KeInitializeSemaphore(KSEMAPHORE* semaphore, LONG_K count, LONG_K limit) {
  InitHeader(&semaphore->Header, qnk::kTypeSemaphore, count, limit);
}

LONG_K KeReleaseSemaphore(KSEMAPHORE* semaphore, KPRIORITY, LONG_K adjustment, BOOLEAN) {
  Scheduler& s = Scheduler::get();
  std::lock_guard<std::mutex> lock(s.mutex());
  if (!CheckObject(&semaphore->Header, "KeReleaseSemaphore")) return 0;
  LONG_K previous = semaphore->Header.SignalState;
  // A refused release changes nothing: count 3, limit 4 and adjustment 2 leave the count at 3.
  if (previous + adjustment > semaphore->Header.Limit) {
    qnk::ReportViolation("semaphore released beyond its limit");
    return previous;
  }
  semaphore->Header.SignalState += adjustment;
  SatisfyWaiters(&semaphore->Header);
  return previous;
}

LONG_K KeReadStateSemaphore(KSEMAPHORE* semaphore) {
  Scheduler& s = Scheduler::get();
  std::lock_guard<std::mutex> lock(s.mutex());
  return semaphore->Header.SignalState;
}

NTSTATUS KeWaitForSingleObject(void* object, KWAIT_REASON, KPROCESSOR_MODE, BOOLEAN, LARGE_INTEGER* timeout) {
  // A zero time-out only polls, so it is allowed above APC_LEVEL and never reaches block().
  bool zeroWait = timeout && timeout->QuadPart == 0;
  QN_KASSERT(zeroWait || KeGetCurrentIrql() <= APC_LEVEL, "wait with a time-out above APC_LEVEL");
  auto* h = static_cast<DISPATCHER_HEADER*>(object);
  Scheduler& s = Scheduler::get();
  std::unique_lock<std::mutex> lock(s.mutex());
  if (!CheckObject(h, "KeWaitForSingleObject")) return STATUS_UNSUCCESSFUL;
  if (TryAcquire(h)) return STATUS_SUCCESS;
  if (zeroWait) return STATUS_TIMEOUT;
  Waiter w;
  // Negative is relative, otherwise absolute: at time 1000, -500 gives deadline 1500 while 1200
  // stays 1200. Without a timeout the deadline stays -1 and the wait is open-ended.
  if (timeout) w.deadline = timeout->QuadPart < 0 ? s.now() - timeout->QuadPart : timeout->QuadPart;
  w.object = h;
  // Appended at the tail, so waiters are served in the order they came.
  Waiter** link = reinterpret_cast<Waiter**>(&h->WaitList);
  while (*link) link = &(*link)->next;
  *link = &w;
  return s.block(lock, w) ? STATUS_SUCCESS : STATUS_TIMEOUT;
}

NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE, BOOLEAN, LARGE_INTEGER* interval) {
  QN_KASSERT(KeGetCurrentIrql() <= APC_LEVEL, "KeDelayExecutionThread above APC_LEVEL");
  Scheduler& s = Scheduler::get();
  std::unique_lock<std::mutex> lock(s.mutex());
  Waiter w;
  LONGLONG t = interval ? interval->QuadPart : 0;
  // A null or zero interval gives a deadline of now; in virtual mode the thread then resumes once
  // no counted thread is running.
  w.deadline = t < 0 ? s.now() - t : std::max<LONGLONG>(t, s.now());
  s.block(lock, w);
  return STATUS_SUCCESS;
}

void KeStallExecutionProcessor(ULONG) {}

ULONGLONG KeQueryInterruptTime() { return static_cast<ULONGLONG>(qnk::KernelTime100ns()); }

namespace qnk {
void SleepMs(LONGLONG ms) {
  LARGE_INTEGER interval = RelativeMs(ms);
  KeDelayExecutionThread(KernelMode, 0, &interval);
}
}  // namespace qnk
