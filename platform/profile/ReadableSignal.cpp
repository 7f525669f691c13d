#include "platform/profile/ReadableSignal.h"

#include <linux/io_uring.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qn {

namespace {
// The wake-ups are deferred to the making thread's next look (so no other thread ever takes them
// half done), and their flag is set in the shared ring as they come.
constexpr uint32_t kSetupFlags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_TASKRUN_FLAG;
constexpr uint64_t kPollTag = 1;
// A poll the kernel keeps ending is given up: each new one costs a call.
constexpr int kMaxFailedArms = 4;

thread_local char threadMark;

int Setup(unsigned entries, io_uring_params* params) {
  return static_cast<int>(::syscall(__NR_io_uring_setup, entries, params));
}

int Enter(int ring, unsigned submit, unsigned flags) {
  return static_cast<int>(::syscall(__NR_io_uring_enter, ring, submit, 0u, flags, nullptr, 0));
}

uint32_t* At(void* base, uint32_t offset) { return reinterpret_cast<uint32_t*>(static_cast<char*>(base) + offset); }
}  // namespace

ReadableSignal::ReadableSignal(int fd) : fd_(fd), owner_(&threadMark) {
  if (fd < 0) return;
  io_uring_params params;
  std::memset(&params, 0, sizeof params);
  params.flags = kSetupFlags;
  ring_ = Setup(2, &params);
  if (ring_ < 0) return;  // an older kernel, or rings refused here
  if (!(params.features & IORING_FEAT_SINGLE_MMAP)) {
    Close();
    return;
  }
  const size_t sqBytes = params.sq_off.array + params.sq_entries * sizeof(uint32_t);
  const size_t cqBytes = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
  ringsBytes_ = sqBytes > cqBytes ? sqBytes : cqBytes;
  rings_ = ::mmap(nullptr, ringsBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_, IORING_OFF_SQ_RING);
  if (rings_ == MAP_FAILED) {
    rings_ = nullptr;
    Close();
    return;
  }
  entriesBytes_ = params.sq_entries * sizeof(io_uring_sqe);
  entries_ = ::mmap(nullptr, entriesBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_, IORING_OFF_SQES);
  if (entries_ == MAP_FAILED) {
    entries_ = nullptr;
    Close();
    return;
  }
  sqFlags_ = At(rings_, params.sq_off.flags);
  sqTail_ = At(rings_, params.sq_off.tail);
  sqArray_ = At(rings_, params.sq_off.array);
  sqMask_ = *At(rings_, params.sq_off.ring_mask);
  cqHead_ = At(rings_, params.cq_off.head);
  cqTail_ = At(rings_, params.cq_off.tail);
  cqMask_ = *At(rings_, params.cq_off.ring_mask);
  cqes_ = static_cast<char*>(rings_) + params.cq_off.cqes;
  if (!Arm()) Close();
}

ReadableSignal::~ReadableSignal() { Close(); }

void ReadableSignal::Close() {
  if (entries_) ::munmap(entries_, entriesBytes_);
  if (rings_) ::munmap(rings_, ringsBytes_);
  entries_ = rings_ = nullptr;
  if (ring_ >= 0) ::close(ring_);
  ring_ = -1;
  armed_ = false;
}

bool ReadableSignal::Arm() {
  const uint32_t tail = *sqTail_;
  io_uring_sqe* sqe = static_cast<io_uring_sqe*>(entries_) + (tail & sqMask_);
  std::memset(sqe, 0, sizeof *sqe);
  sqe->opcode = IORING_OP_POLL_ADD;
  sqe->fd = fd_;
  sqe->poll32_events = POLLIN;
  sqe->len = IORING_POLL_ADD_MULTI;
  sqe->user_data = kPollTag;
  sqArray_[tail & sqMask_] = tail & sqMask_;
  __atomic_store_n(sqTail_, tail + 1, __ATOMIC_RELEASE);
  int submitted;
  do submitted = Enter(ring_, 1, IORING_ENTER_GETEVENTS);
  while (submitted < 0 && errno == EINTR);
  armed_ = submitted == 1;
  return armed_;
}

bool ReadableSignal::Quiet() const {
  if (!armed_ || owner_ != &threadMark) return false;
  // The kernel sets the flag with a locked instruction inside the call that woke the poll.
  if (__atomic_load_n(sqFlags_, __ATOMIC_ACQUIRE) & (IORING_SQ_TASKRUN | IORING_SQ_CQ_OVERFLOW)) return false;
  return __atomic_load_n(cqTail_, __ATOMIC_ACQUIRE) == *cqHead_;
}

void ReadableSignal::Rearm() {
  if (ring_ < 0 || owner_ != &threadMark) return;
  // Runs the deferred wake-ups: their completions land in the ring and the flag clears.
  if (Enter(ring_, 0, IORING_ENTER_GETEVENTS) < 0 && errno != EINTR) {
    Close();
    return;
  }
  uint32_t head = *cqHead_;
  const uint32_t tail = __atomic_load_n(cqTail_, __ATOMIC_ACQUIRE);
  for (; head != tail; ++head) {
    const io_uring_cqe& cqe = static_cast<const io_uring_cqe*>(cqes_)[head & cqMask_];
    if (cqe.user_data == kPollTag && !(cqe.flags & IORING_CQE_F_MORE)) armed_ = false;  // the poll ended
  }
  __atomic_store_n(cqHead_, head, __ATOMIC_RELEASE);
  if (__atomic_load_n(sqFlags_, __ATOMIC_ACQUIRE) & IORING_SQ_CQ_OVERFLOW) armed_ = false;  // looked at again next time
  if (armed_) {
    failedArms_ = 0;
    return;
  }
  if (++failedArms_ > kMaxFailedArms || !Arm()) Close();
}

}  // namespace qn
