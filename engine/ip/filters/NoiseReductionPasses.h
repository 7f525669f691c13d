// The three noise-reduction passes. Each runs the filter (or pair) that its selector names in the
// shared table of values 1..47; any other value runs nothing. Passes 0 and 1 put their own
// smoothing set in place while their filter runs and restore the main one afterwards.
#pragma once
#include <cstdint>

#include "engine/ip/IPContext.h"

void NoiseReductionPass0(IPContext& ctx);  // NR_Type0, smoothing set 0
void NoiseReductionPass(IPContext& ctx);   // NR_Type, the smoothing values as they stand
void NoiseReductionPass1(IPContext& ctx);  // NR_Type1, smoothing set 1
// The table itself: runs row `value` on the image.
void RunNoiseFilter(IPContext& ctx, int32_t value);

// The first pass repeats PH_NR_Iterate0 times, bounded here: more runs only cost time.
constexpr int32_t kMaxFirstPassRuns = 16;
