// Pool allocation with a block header, guard bytes, leak tracking and failure injection.
#pragma once
#include <string>
#include <vector>

#include "platform/kernel/KernelTypes.h"

enum POOL_TYPE { NonPagedPool = 0, PagedPool = 1 };

void* ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T size, ULONG tag);
void* ExAllocatePool(POOL_TYPE type, SIZE_T size);
void ExFreePool(void* block);
void ExFreePoolWithTag(void* block, ULONG tag);

namespace qnk {
struct PoolBlockInfo {
  SIZE_T size;
  POOL_TYPE type;
  ULONG tag;
};
class PoolTracker {
 public:
  static size_t outstanding();
  static std::vector<PoolBlockInfo> liveBlocks();
  static std::string describeLeaks();
  // The allocation after the next `skip` ones fails, `count` times in a row.
  static void failAllocations(int skip, int count);
  static void stopFailing();
};
}  // namespace qnk
