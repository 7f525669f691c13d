// Columns x0 .. x1 - 1 of a row in blocks of a row form's width: whole blocks from x0, the tail as
// one more block over the last whole one (so a form must only write what it reads from elsewhere:
// the repeated columns get the bytes they already hold); a span shorter than a block goes pixel by
// pixel.
#pragma once
#include <cstdint>

template <int32_t kBlock, typename Block, typename Pixel>
inline __attribute__((always_inline)) void ForRowBlocks(int32_t x0, int32_t x1, Block block, Pixel pixel) {
  if (x1 - x0 < kBlock) {
    for (int32_t x = x0; x < x1; ++x) pixel(x);
    return;
  }
  for (int32_t x = x0;; x += kBlock) {
    if (x + kBlock > x1) x = x1 - kBlock;
    block(x);
    if (x + kBlock == x1) break;
  }
}
