// The 2 x 2 blocks of the raw frame and the site of each of their cells.
#pragma once
#include <cstdint>

#include "engine/common/BayerSites.h"
#include "engine/ip/IPContext.h"

// The four samples of the block at even row y, column x by site (index kSiteR..kSiteB).
struct BlockSamples {
  int32_t s[4];
};

class RawBlocks {
 public:
  explicit RawBlocks(const IPContext& ctx)
      : w_(ctx.Info->Width > 0 ? ctx.Info->Width : 0), h_(ctx.Info->Height > 0 ? ctx.Info->Height : 0),
        phase_(SupportedPhase(ctx.Info->BayerPhase)) {
    for (int k = 0; k < 4; ++k) offset_[kPhaseSites[phase_][k]] = (k >> 1) * w_ + (k & 1);
  }
  // Complete blocks only: an odd last row or column is not part of one.
  int32_t Rows() const { return h_ / 2; }
  int32_t Cols() const { return w_ / 2; }
  // Index of the site's cell in the block whose top-left cell is (2 by, 2 bx).
  size_t Cell(int32_t by, int32_t bx, int site) const {
    return static_cast<size_t>(2 * by) * w_ + 2 * bx + offset_[site];
  }
  BlockSamples Read(const uint8_t* raw, int32_t by, int32_t bx) const {
    BlockSamples b;
    for (int k = 0; k < 4; ++k) b.s[k] = raw[Cell(by, bx, k)];
    return b;
  }
  int32_t Width() const { return w_; }
  int32_t Height() const { return h_; }

 private:
  int32_t w_, h_;
  int phase_;
  int64_t offset_[4];
};
