#include "engine/ip/CorrectDefects.h"

#include <vector>

#include "engine/common/BayerSites.h"

namespace {

struct Offset {
  int8_t dy, dx;
};
constexpr Offset kRing8[8] = {{-2, -2}, {-2, 0}, {-2, 2}, {0, -2}, {0, 2}, {2, -2}, {2, 0}, {2, 2}};
constexpr Offset kGreenCross8[8] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-2, 0}, {0, -2}, {0, 2}, {2, 0}};
constexpr Offset kDiagonal4[4] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// A neighbour index outside the frame is mirrored at the centre; on frames too small for that
// it is held at the edge so that nothing outside the frame is read.
inline int32_t MirrorAtCentre(int32_t i, int32_t d, int32_t n) {
  int32_t v = i + d;
  if (v < 0 || v >= n) v = i - d;
  if (v < 0) v = 0;
  if (v >= n) v = n - 1;
  return v;
}

class DefectPass {
 public:
  DefectPass(IPContext& ctx, bool diagonalGreens)
      : w_(ctx.Info->Width), h_(ctx.Info->Height), t_(ctx.PH_BadPixel_Thresold),
        phase_(SupportedPhase(ctx.Info->BayerPhase)), diagonalGreens_(diagonalGreens), raw_(ctx.Raw),
        copy_(ctx.Raw, ctx.Raw + static_cast<size_t>(w_) * h_) {}

  bool IsGreen(int32_t y, int32_t x) const {
    const BayerSite s = SiteAt(phase_, y, x);
    return s == kSiteGr || s == kSiteGb;
  }

  // Range of the neighbour set of (y, x) in the copy, mirrored where it leaves the frame.
  void Range(int32_t y, int32_t x, const Offset* set, int count, int32_t& lo, int32_t& hi) const {
    uint8_t v[8];
    for (int k = 0; k < count; ++k)
      v[k] = copy_[static_cast<size_t>(MirrorAtCentre(y, set[k].dy, h_)) * w_ + MirrorAtCentre(x, set[k].dx, w_)];
    lo = count == 8 ? Min8(v) : Min4(v);
    hi = count == 8 ? Max8(v) : Max4(v);
  }

  void Test(int32_t y, int32_t x, const Offset* set, int count, int32_t threshold) {
    int32_t lo, hi;
    Range(y, x, set, count, lo, hi);
    const size_t i = static_cast<size_t>(y) * w_ + x;
    const int32_t c = copy_[i];
    // Signed 64-bit sums: any threshold from the settings stays defined.
    if (int64_t(c) > int64_t(hi) + threshold) raw_[i] = static_cast<uint8_t>(hi);
    else if (int64_t(c) < int64_t(lo) - threshold) raw_[i] = static_cast<uint8_t>(lo);
  }

  void Pixel(int32_t y, int32_t x, int32_t threshold) {
    if (IsGreen(y, x)) {
      if (diagonalGreens_) Test(y, x, kDiagonal4, 4, threshold);
      else Test(y, x, kGreenCross8, 8, threshold);
    } else {
      Test(y, x, kRing8, 8, 0);  // red and blue: the clamp test
    }
  }

  // Classes 0 and 2: the interior tiles with the threshold on greens, then (phases 0 and 2) the
  // border with the clamp test.
  void Tiles() {
    const bool border = phase_ == 0 || phase_ == 2;
    for (int32_t y = 0; y < h_; ++y)
      for (int32_t x = 0; x < w_; ++x) {
        const bool interior = y >= 2 && x >= 2 && (y & ~1) < h_ - 2 && (x & ~1) < w_ - 2;
        if (interior) {
          if (IsGreen(y, x)) Pixel(y, x, t_);
          else Pixel(y, x, 0);
        } else if (border) {
          Pixel(y, x, 0);
        }
      }
  }

  void Ring() {
    if (h_ <= 4 || w_ <= 4) return;
    for (int32_t y = 2; y <= h_ - 3; ++y)
      for (int32_t x = 2; x <= w_ - 3; ++x) Test(y, x, kRing8, 8, t_);
  }

 private:
  int32_t w_, h_, t_;
  int phase_;
  bool diagonalGreens_;
  uint8_t* raw_;
  std::vector<uint8_t> copy_;
};

bool HasFrame(const IPContext& ctx) { return ctx.Info->Width > 0 && ctx.Info->Height > 0; }

}  // namespace

uint8_t Max8(const uint8_t v[8]) { return Max4(v) > Max4(v + 4) ? Max4(v) : Max4(v + 4); }
uint8_t Min8(const uint8_t v[8]) { return Min4(v) < Min4(v + 4) ? Min4(v) : Min4(v + 4); }
uint8_t Max4(const uint8_t v[4]) {
  uint8_t m = v[0];
  for (int i = 1; i < 4; ++i) m = v[i] > m ? v[i] : m;
  return m;
}
uint8_t Min4(const uint8_t v[4]) {
  uint8_t m = v[0];
  for (int i = 1; i < 4; ++i) m = v[i] < m ? v[i] : m;
  return m;
}

void CorrectDefectsClass0(IPContext& ctx) {
  if (HasFrame(ctx)) DefectPass(ctx, false).Tiles();
}
void CorrectDefectsClass1(IPContext& ctx) {
  if (HasFrame(ctx)) DefectPass(ctx, false).Ring();
}
void CorrectDefectsClass2(IPContext& ctx) {
  if (HasFrame(ctx)) DefectPass(ctx, true).Tiles();
}

void CorrectDefects(IPContext& ctx) {
  if (ctx.PH_BadPixel_Thresold == 0) return;
  switch (ctx.PH_DefectClass) {
    case 0: CorrectDefectsClass0(ctx); break;
    case 1: CorrectDefectsClass1(ctx); break;
    case 2: CorrectDefectsClass2(ctx); break;
    default: break;
  }
}
