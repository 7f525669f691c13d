// Tells the thread that made it, without a system call, that a file descriptor has not become
// readable since the thread last looked. It is a multishot poll of an io_uring whose wake-up runs
// inside the call that makes the descriptor readable (a write, a rename, whichever process makes
// it) and sets a flag in memory shared with this process before that call returns. Where the
// kernel offers no such ring, and on every other thread, it answers "maybe": the caller then looks
// at the descriptor itself.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/win/WinTypes.h"

namespace qn {

class QN_EXPORT_CXX ReadableSignal {
 public:
  // Watches `fd` (it stays the caller's); nothing is watched when the kernel refuses the ring.
  explicit ReadableSignal(int fd);
  ~ReadableSignal();
  ReadableSignal(const ReadableSignal&) = delete;
  ReadableSignal& operator=(const ReadableSignal&) = delete;

  bool Watching() const { return ring_ >= 0; }
  // True only on the thread that made the signal, while the poll stands and nothing has woken it
  // since the last Rearm: the descriptor has certainly not become readable in between.
  bool Quiet() const;
  // Takes the wake-ups that came and polls again if the poll ended. Call it before reading the
  // descriptor empty: whatever makes it readable after this call makes Quiet false again.
  void Rearm();

 private:
  bool Arm();
  void Close();

  int fd_;
  int ring_ = -1;
  bool armed_ = false;
  int failedArms_ = 0;
  const void* owner_ = nullptr;  // the making thread's own address, told apart from every other thread's
  void* rings_ = nullptr;
  size_t ringsBytes_ = 0;
  void* entries_ = nullptr;
  size_t entriesBytes_ = 0;
  uint32_t* sqFlags_ = nullptr;
  uint32_t* sqTail_ = nullptr;
  uint32_t* sqArray_ = nullptr;
  uint32_t sqMask_ = 0;
  uint32_t* cqHead_ = nullptr;
  uint32_t* cqTail_ = nullptr;
  uint32_t cqMask_ = 0;
  void* cqes_ = nullptr;
};

}  // namespace qn
