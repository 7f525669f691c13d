/*
 * Checks the Windows global memory calls: a block is allocated, locked to get its data pointer,
 * unlocked and freed through its handle. The handle is distinct from the data pointer, and a stale
 * or foreign value must be refused rather than followed. The last test runs the same calls from
 * several threads at once.
 */
#include "platform/win/GlobalMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

TEST(GlobalMemory, ZeroInitSizeAndLockCount) {
  HGLOBAL h = GlobalAlloc(GHND, 1000);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 1000u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(GlobalLock(h), p) << "the block does not move while it lives";
  EXPECT_EQ(GlobalLockCount(h), 2u);
  // GlobalUnlock tells whether locks remain: from two locks the first call leaves one and returns
  // true, the second leaves none and returns false. A further call must not take the count below
  // zero.
  EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
  EXPECT_FALSE(GlobalUnlock(h)) << "now unlocked";
  EXPECT_FALSE(GlobalUnlock(h)) << "unlocking an unlocked block";
  EXPECT_EQ(GlobalLockCount(h), 0u);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

// A lock does not keep the block alive; once freed, the handle locks to null and has size 0.
TEST(GlobalMemory, FreeingALockedHandleStillFrees) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
}

TEST(GlobalMemory, DoubleFreeAndForeignValuesAreRefused) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
  void* data = GlobalLock(h);
  int onStack = 0;
  // Data pointers and arbitrary addresses are not handles.
  EXPECT_EQ(GlobalFree(static_cast<HGLOBAL>(data)), static_cast<HGLOBAL>(data));
  // GlobalFree returns null on success and its own argument on refusal, so a refused value is
  // expected back unchanged.
  EXPECT_EQ(GlobalFree(reinterpret_cast<HGLOBAL>(&onStack)), reinterpret_cast<HGLOBAL>(&onStack));
  EXPECT_EQ(GlobalLock(reinterpret_cast<HGLOBAL>(&onStack)), nullptr);
  // This succeeds only because the refused free of the data pointer left the block alive.
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h) << "second free is refused";
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  // A freed handle never comes back as a live one, even after more allocations.
  HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE, 64);
  // The new block has the same size as the freed one, which makes reuse of the old handle value
  // most likely to show.
  EXPECT_NE(other, h);
  EXPECT_EQ(GlobalLock(h), nullptr);
  GlobalFree(other);
}

// An empty block still has a real handle, so null is left to mean failure. The cast of -1 gives
// the largest size_t, which no allocation can meet.
TEST(GlobalMemory, ZeroBytesAndImpossibleSizes) {
  HGLOBAL empty = GlobalAlloc(GPTR, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_EQ(GlobalFree(empty), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(-1)), nullptr);
}

TEST(GlobalMemory, HandlesCrossThreads) {
  // Blocks made on one thread are filled and freed on others, concurrently.
  constexpr int kThreads = 4, kBlocks = 500;
  std::vector<HGLOBAL> handles(kThreads * kBlocks);
  for (auto& h : handles) h = GlobalAlloc(GHND, 32);
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Thread 1 takes handles 1, 5, 9 and so on, so no two threads touch the same handle and the
      // vector needs no lock.
      for (int i = t; i < kThreads * kBlocks; i += kThreads) {
        auto* p = static_cast<unsigned char*>(GlobalLock(handles[i]));
        if (!p) {
          ++bad;
          continue;
        }
        std::memset(p, t, 32);
        GlobalUnlock(handles[i]);
        if (GlobalFree(handles[i]) != nullptr) ++bad;
        // Allocating between the frees mixes both operations across threads.
        HGLOBAL scratch = GlobalAlloc(GMEM_MOVEABLE, 8);
        if (GlobalFree(scratch) != nullptr) ++bad;
      }
    });
  }
  for (auto& th : threads) th.join();
  // Workers only count failures; the result is read after the joins, when no thread can still
  // change it.
  EXPECT_EQ(bad.load(), 0);
  for (auto h : handles) EXPECT_EQ(GlobalSize(h), 0u);
}
