#include "platform/win/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// Handles are serial numbers, never addresses and never reused, so a stale or foreign value is
// recognised instead of dereferenced.
struct Block {
  void* data;
  size_t size;
  UINT locks;
};

struct Table {
  std::mutex mutex;
  std::unordered_map<uintptr_t, Block> blocks;
  uintptr_t next = 0x10000;
};

Table& table() {
  // Never destroyed: libraries may free handles from their own destructors at exit.
  static Table* t = new Table;
  return *t;
}

constexpr size_t kMaxBytes = size_t(1) << 40;

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  if (bytes > kMaxBytes) return nullptr;
  // malloc(0) may return null; keep a real allocation so lock returns a usable pointer.
  size_t real = bytes ? bytes : 1;
  void* data = (flags & GMEM_ZEROINIT) ? std::calloc(1, real) : std::malloc(real);
  if (!data) return nullptr;
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  uintptr_t id = t.next;
  t.next += 0x10;
  try {
    t.blocks.emplace(id, Block{data, bytes, 0});
  } catch (const std::bad_alloc&) {
    std::free(data);
    return nullptr;
  }
  return reinterpret_cast<HGLOBAL>(id);
}

void* GlobalLock(HGLOBAL h) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.blocks.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.blocks.end()) return nullptr;
  if (it->second.locks < 0xFFu) ++it->second.locks;  // Windows saturates the lock count
  return it->second.data;
}

BOOL GlobalUnlock(HGLOBAL h) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.blocks.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.blocks.end() || it->second.locks == 0) return FALSE;
  --it->second.locks;
  return it->second.locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  if (!h) return nullptr;
  void* data = nullptr;
  {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.blocks.end()) return h;
    data = it->second.data;
    t.blocks.erase(it);
  }
  std::free(data);
  return nullptr;
}

size_t GlobalSize(HGLOBAL h) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.blocks.find(reinterpret_cast<uintptr_t>(h));
  return it == t.blocks.end() ? 0 : it->second.size;
}

UINT GlobalLockCount(HGLOBAL h) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.blocks.find(reinterpret_cast<uintptr_t>(h));
  return it == t.blocks.end() ? 0 : it->second.locks;
}
