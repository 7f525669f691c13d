/*
 * Hands out malloc memory laid out as header, user bytes, guard bytes, and records each live block
 * in gLive under its user address. Freeing looks the address up there first, then checks header
 * and guard before the memory goes back. The tracker functions report leaks from the same map and
 * set the two counters that make allocations fail on purpose. gMutex guards the map and both
 * counters.
 */
#include "platform/kernel/Pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/Irql.h"
#include "platform/kernel/KernelChecks.h"

namespace {
constexpr uint64_t kMagic = 0x4C4F4F504E4B4E51ull;
constexpr uint64_t kFreed = 0x44454546524545ull;
constexpr size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xFD;

// alignas keeps sizeof a multiple of 16, so the user bytes behind the header have the same 16-byte
// alignment as the raw block.
struct alignas(16) BlockHeader {
  uint64_t magic;
  SIZE_T size;
  ULONG tag;
  POOL_TYPE type;
};

std::mutex gMutex;
std::unordered_map<void*, qnk::PoolBlockInfo> gLive;
int gSkip = 0;
int gFailCount = 0;
}  // namespace

void* ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T size, ULONG tag) {
  if (type == PagedPool) QN_KASSERT(KeGetCurrentIrql() <= APC_LEVEL, "paged pool allocated above APC_LEVEL");
  {
    std::lock_guard<std::mutex> lock(gMutex);
    // Skips count down before failures do: with skip 1 and count 2, the first allocation succeeds,
    // the next two return null and the fourth succeeds.
    if (gFailCount > 0) {
      if (gSkip > 0) {
        --gSkip;
      } else {
        --gFailCount;
        return nullptr;
      }
    }
  }
  auto* raw = static_cast<unsigned char*>(std::malloc(sizeof(BlockHeader) + size + kGuard));
  if (!raw) return nullptr;
  auto* h = reinterpret_cast<BlockHeader*>(raw);
  h->magic = kMagic;
  h->size = size;
  h->tag = tag;
  h->type = type;
  unsigned char* user = raw + sizeof(BlockHeader);
  std::memset(user, 0xCD, size);  // pool memory is never zeroed
  std::memset(user + size, kGuardByte, kGuard);
  // Locked again only for the map entry, which is made once header and fill are complete.
  std::lock_guard<std::mutex> lock(gMutex);
  gLive[user] = qnk::PoolBlockInfo{size, type, tag};
  return user;
}

void* ExAllocatePool(POOL_TYPE type, SIZE_T size) { return ExAllocatePoolWithTag(type, size, 0x656E6F4E); }

void ExFreePool(void* block) {
  if (!block) {
    qnk::ReportViolation("ExFreePool of a null block");
    return;
  }
  auto* user = static_cast<unsigned char*>(block);
  auto* h = reinterpret_cast<BlockHeader*>(user - sizeof(BlockHeader));
  {
    std::lock_guard<std::mutex> lock(gMutex);
    // Erasing under the lock decides ownership once, so of two racing frees of a block only one
    // passes.
    if (gLive.erase(block) == 0) {
      qnk::ReportViolation(h->magic == kFreed ? "pool block freed twice" : "ExFreePool of a block not from the pool");
      return;
    }
  }
  if (h->magic != kMagic) qnk::ReportViolation("pool block header overwritten");
  for (size_t i = 0; i < kGuard; ++i)
    if (user[h->size + i] != kGuardByte) {
      qnk::ReportViolation("pool block written past its end");
      break;
    }
  h->magic = kFreed;
  std::free(h);
}

void ExFreePoolWithTag(void* block, ULONG) { ExFreePool(block); }

namespace qnk {
size_t PoolTracker::outstanding() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gLive.size();
}

std::vector<PoolBlockInfo> PoolTracker::liveBlocks() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<PoolBlockInfo> v;
  for (auto& kv : gLive) v.push_back(kv.second);
  return v;
}

std::string PoolTracker::describeLeaks() {
  std::string s;
  for (auto& b : liveBlocks()) {
    // The low byte comes first: tag 0x64636261 prints as abcd.
    char tag[5] = {char(b.tag & 0xFF), char((b.tag >> 8) & 0xFF), char((b.tag >> 16) & 0xFF), char(b.tag >> 24), 0};
    char line[96];
    std::snprintf(line, sizeof line, "%s %zu bytes (%s)\n", tag, b.size, b.type == PagedPool ? "paged" : "non-paged");
    s += line;
  }
  return s;
}

void PoolTracker::failAllocations(int skip, int count) {
  std::lock_guard<std::mutex> lock(gMutex);
  gSkip = skip;
  gFailCount = count;
}

void PoolTracker::stopFailing() { failAllocations(0, 0); }
}  // namespace qnk
