// The luma and colour-difference split and merge by blocks of 16 pixels, the rest by the pixel
// forms (FilterPlanes.cpp), whose bytes they give.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/common/StoreBgr16.h"
#include "engine/common/TargetChoice.h"
#include "engine/common/WordLanes.h"
#include "engine/ip/filters/EdgeRows.h"
#include "engine/ip/filters/FilterPlanes.h"

namespace {
// Gives the avx2 and avx512 namespaces used below, each with its own copy of the lanes.
#define FOR_EACH_TARGET_BODY "engine/ip/filters/LumaColourDiffLanes.h"
#include "engine/common/ForEachTarget.h"
}  // namespace

// Takes the frame as one run of pixels, so rows must follow each other without padding. A 5 x 4
// frame is 20 pixels: one block of 16 that crosses rows, then 4 for the pixel form.
void SplitLumaColourDiffRows(int32_t w, int32_t h, const uint8_t* src, uint8_t* luma, int16_t* dr, int16_t* db) {
  if (w <= 0 || h <= 0) return;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  size_t done = 0;
#if defined(__x86_64__) || defined(__i386__)
  // Any other choice leaves done at 0, and the pixel form does the whole frame.
  if (TargetChoice() == 2) done = avx512::SplitLumaColourDiffLanes(n, src, luma, dr, db);
  if (TargetChoice() == 1) done = avx2::SplitLumaColourDiffLanes(n, src, luma, dr, db);
#endif
  // The rest as one row of n - done pixels.
  if (done < n)
    SplitLumaColourDiff(static_cast<int32_t>(n - done), 1, src + 3 * done, luma + done, dr + done, db + done);
}

// The same walk in reverse: dst is rebuilt from the luma and differences, with one offset, done,
// for every plane and 3 * done for the packed pixels.
void MergeLumaColourDiffRows(int32_t w, int32_t h, uint8_t* dst, const uint8_t* luma, const int16_t* dr,
                             const int16_t* db) {
  if (w <= 0 || h <= 0) return;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  size_t done = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (TargetChoice() == 2) done = avx512::MergeLumaColourDiffLanes(n, dst, luma, dr, db);
  if (TargetChoice() == 1) done = avx2::MergeLumaColourDiffLanes(n, dst, luma, dr, db);
#endif
  // After a lane form at most 15 pixels are left.
  if (done < n)
    MergeLumaColourDiff(static_cast<int32_t>(n - done), 1, dst + 3 * done, luma + done, dr + done, db + done);
}
