// The clip-point searches of the levels step and of the automatic raw levels: the first level at
// which a histogram's running count from the dark end, or from the bright end, exceeds a tail
// count, and the halving of both tail counts until the pair found lies in order.
#pragma once
#include <cstdint>

// The first level from 0 up whose running count exceeds `tail`; 256 when none does.
inline int32_t DarkTailLevel(const uint32_t* histogram, int64_t tail) {
  int64_t sum = 0;
  for (int32_t i = 0; i < 256; ++i) {
    sum += histogram[i];
    if (sum > tail) return i;
  }
  return 256;
}

// The first level from 255 down to 1 whose running count exceeds `tail`; 0 when none does
// (level 0 is never counted).
inline int32_t BrightTailLevel(const uint32_t* histogram, int64_t tail) {
  int64_t sum = 0;
  for (int32_t i = 255; i >= 1; --i) {
    sum += histogram[i];
    if (sum > tail) return i;
  }
  return 0;
}

// Runs `search(dark, bright)` until it reports its levels in order, halving both tail counts
// after each miss. Once both counts have reached 0 the last search's levels stand: no search runs
// with two empty tails, which would take a single outlier for the frame's white point.
template <class Search>
void SearchHalvingTails(int64_t darkTail, int64_t brightTail, Search&& search) {
  for (;;) {
    if (search(darkTail, brightTail)) return;
    darkTail /= 2;
    brightTail /= 2;
    if (darkTail == 0 && brightTail == 0) return;
  }
}
