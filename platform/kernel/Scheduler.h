// The kernel layer's clock and the blocking of its threads.
//
// Two clocks: virtual time (tests) advances only when every kernel thread is blocked, jumping to
// the earliest deadline, so sleeps, timeouts and timers cost nothing; real time (benchmarks)
// follows the steady clock. Every thread that waits through this layer is counted: threads made
// with KernelThread from their start, any other thread from its first wait or queued work item.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qnk {

enum class ClockMode { Virtual, Real };

struct Waiter {
  std::condition_variable cv;
  bool done = false;
  bool timedOut = false;
  int64_t deadline = -1;  // 100 ns units on the kernel clock; -1 = none
  void* object = nullptr;  // dispatcher object whose wait list holds this waiter
  Waiter* next = nullptr;  // link in that wait list
  // A service thread (work-item pool, DPC engine, a bus) waiting for work. Such waits alone are
  // a quiet system, not a deadlock: no other thread waits for anything.
  bool serviceIdle = false;
};

class Scheduler {
 public:
  static Scheduler& get();

  std::mutex& mutex() { return mutex_; }
  void setMode(ClockMode mode);
  ClockMode mode() const { return mode_; }
  // Kernel time in 100 ns units since the layer started.
  int64_t now();

  // With the mutex held: blocks until wake() or the waiter's deadline. False on time-out.
  bool block(std::unique_lock<std::mutex>& lock, Waiter& waiter);
  // With the mutex held: ends a block() of this waiter.
  void wake(Waiter& waiter);

  void threadStarted();  // mutex held
  void threadEnded();    // mutex held
  void registerCurrentThread();  // mutex held

 private:
  Scheduler();
  void advanceIfIdle();
  void detachFromObject(Waiter& waiter);

  std::mutex mutex_;
  ClockMode mode_ = ClockMode::Virtual;
  int64_t virtualNow_ = 0;
  int running_ = 0;
  int clientsBlocked_ = 0;  // virtual mode: blocked waiters that are not service idles
  std::vector<Waiter*> timed_;
  std::chrono::steady_clock::time_point realStart_;
};

void SetClockMode(ClockMode mode);
int64_t KernelTime100ns();
inline int64_t KernelTimeMs() { return KernelTime100ns() / 10000; }

// A thread that counts for the virtual clock from the moment it is created.
class KernelThread {
 public:
  explicit KernelThread(std::function<void()> body);
  ~KernelThread();
  KernelThread(const KernelThread&) = delete;
  KernelThread& operator=(const KernelThread&) = delete;
  void join();
  void detach();

 private:
  std::thread thread_;
};

}  // namespace qnk
