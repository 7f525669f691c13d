// The per-site sample counts the levels step reads its level points from. A level point needs the
// exact counts of the few sixteen-level buckets it falls in and, for a mean, of the tails outside
// its range; the rest of the frame is counted in buckets only. Counting a sample into a 256-entry
// table costs a store, bucket counts are taken thirty-two (AVX2) or sixty-four (AVX-512) samples
// at a time.
#pragma once
#include <cstdint>

#include "platform/cpu/CpuLimit.h"
#include "engine/ip/IPContext.h"

struct SiteCounts {
  uint64_t samples = 0, sum = 0;
  uint32_t bucket[16] = {};  // samples of levels 16 b .. 16 b + 15
  uint32_t top[2] = {};      // samples of levels 254 and 255
  uint32_t level[256] = {};  // exact inside the buckets of `exact`
  uint16_t exact = 0;
};

// The instructions the counts below take on this processor under the CPU limit; kSse2: none, the
// levels step counts whole histograms.
CpuLevel BucketCountLevel();
// Bucket counts, sums and the counts of levels 254 and 255 of the frame; false (nothing counted)
// where the processor lacks the instructions. With AVX-512 the exact counts of the buckets in
// levelsToo[site] come in the same pass (the buckets a search of the last frame read, say); the
// AVX2 form leaves them to CountBucketLevels.
bool CountBuckets(const IPContext& ctx, SiteCounts (&sites)[4], const uint16_t (&levelsToo)[4] = {});
// Adds the exact counts of the buckets in wanted[site] that are not exact yet.
void CountBucketLevels(const IPContext& ctx, SiteCounts (&sites)[4], const uint16_t (&wanted)[4]);

// The histogram searches of the levels step on such counts. A search that needs a bucket without
// exact counts notes it in `missing` and returns a stand-in; its results are the histograms'
// whenever nothing was noted.
class LevelSearch {
 public:
  explicit LevelSearch(const SiteCounts (&sites)[4]) : sites_(sites) {}
  // The first level whose running count from level 0 up exceeds c; 256 if none.
  int Low(int site, int64_t c);
  // The first level from 255 down to 1 whose running count exceeds d; 0 if none.
  int High(int site, int64_t d);
  // Mean level over lo + 1 .. hi - 2 of one site or two summed (second < 0: one), or the middle of
  // lo and hi when that range holds nothing.
  int Mean(int first, int second, int lo, int hi);

  uint16_t missing[4] = {};
  uint16_t read[4] = {};  // the buckets whose exact counts it took

 private:
  // Samples and their sum below level `from` and above level `to`; false when not exact.
  bool Below(int site, int from, uint64_t& count, uint64_t& sum);
  bool Above(int site, int to, uint64_t& count, uint64_t& sum);

  const SiteCounts (&sites_)[4];
};
