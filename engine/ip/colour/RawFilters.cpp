/*
 * Smooths, balances or sharpens raw samples with neighbours of the same colour. Each filter takes
 * a FrameCopy and reads from it while writing to ctx.Raw, so values already written do not feed
 * into later pixels. Filters that read through Mirrored also cover the edges of the frame, while
 * the others require Interior and skip a border two samples wide. MedianOnGreenImbalance first
 * asks CountGreenImbalanceRows whether the frame needs its median at all.
 */
#include "engine/ip/colour/RawFilters.h"

#include <cstdlib>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/ip/CorrectDefects.h"
#include "engine/ip/NoiseFilterFrame.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/demosaic/DemosaicRoutine.h"

namespace {

struct Offset {
  int8_t dy, dx;
};
// Steps of two land on the same site of the 2 x 2 pattern. The single diagonal steps in kDiagonals
// lead from one green site to the other.
constexpr Offset kRing[8] = {{-2, -2}, {-2, 0}, {-2, 2}, {0, -2}, {0, 2}, {2, -2}, {2, 0}, {2, 2}};
constexpr Offset kDiagonals[4] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr Offset kAxial2[4] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};

class FrameCopy {
 public:
  explicit FrameCopy(const IPContext& ctx)
      : w(ctx.Info->Width > 0 ? ctx.Info->Width : 0), h(ctx.Info->Height > 0 ? ctx.Info->Height : 0),
        phase(SupportedPhase(ctx.Info->BayerPhase)), copy(ctx.Raw, ctx.Raw + static_cast<size_t>(w) * h) {}
  int32_t At(int32_t y, int32_t x) const { return copy[static_cast<size_t>(y) * w + x]; }
  int32_t Mirrored(int32_t y, int32_t x) const { return At(MirrorIndex(y, h), MirrorIndex(x, w)); }
  bool Green(int32_t y, int32_t x) const {
    const BayerSite s = SiteAt(phase, y, x);
    return s == kSiteGr || s == kSiteGb;
  }
  bool Interior() const { return w > 4 && h > 4; }
  // The constructor sizes copy from w and h, and members are initialised in declaration order, so
  // these two must stay ahead of it.
  int32_t w, h;
  int phase;
  std::vector<uint8_t> copy;
};

}  // namespace

int32_t CountGreenImbalanceRows(const IPContext& ctx) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const bool greensOnOdd = ctx.Info->BayerPhase == 0 || ctx.Info->BayerPhase == 2;
  int32_t rows = 0;
  for (int32_t y = 0; y + 1 < h; y += 2) {
    int64_t sum = 0;
    const uint8_t* top = ctx.Raw + static_cast<size_t>(y) * w;
    const uint8_t* bottom = top + w;
    for (int32_t x = 0; x + 1 < w; x += 2) {
      const int32_t d = greensOnOdd ? top[x + 1] - bottom[x] : top[x] - bottom[x + 1];
      sum += d * d;
    }
    // With w / 2 blocks in a row pair, the limit is a mean squared difference of 3000, about 55
    // levels between the two greens. At w = 640 the sum must exceed 960000.
    if (sum > int64_t(1500) * w) ++rows;
  }
  return rows;
}

void MedianOnGreenImbalance(IPContext& ctx) {
  if (!IsBayerPhase(ctx.Info->BayerPhase)) {
    CorrectDefects(ctx);
    return;
  }
  // A balanced frame returns here without CorrectDefects, while a single row pair over the limit
  // is enough to filter the whole interior.
  if (CountGreenImbalanceRows(ctx) == 0) return;
  const FrameCopy f(ctx);
  if (f.Interior())
    for (int32_t y = 2; y <= f.h - 3; ++y)
      for (int32_t x = 2; x <= f.w - 3; ++x) {
        int32_t v[9];
        v[0] = f.At(y, x);
        // A green sample is compared with four samples of the other green and four of its own; red
        // and blue use eight of their own site.
        if (f.Green(y, x)) {
          for (int k = 0; k < 4; ++k) v[1 + k] = f.At(y + kDiagonals[k].dy, x + kDiagonals[k].dx);
          for (int k = 0; k < 4; ++k) v[5 + k] = f.At(y + kAxial2[k].dy, x + kAxial2[k].dx);
        } else {
          for (int k = 0; k < 8; ++k) v[1 + k] = f.At(y + kRing[k].dy, x + kRing[k].dx);
        }
        ctx.Raw[static_cast<size_t>(y) * f.w + x] = static_cast<uint8_t>(Median9(v));
      }
  CorrectDefects(ctx);
}

void BalanceGreenSites(IPContext& ctx) {
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return;
  const FrameCopy f(ctx);
  for (int32_t y = 0; y < f.h; ++y)
    for (int32_t x = 0; x < f.w; ++x) {
      if (!f.Green(y, x)) continue;
      const int32_t c = f.At(y, x);
      int32_t ring[8], diag[4];
      int32_t s9 = c, s5 = c;
      for (int k = 0; k < 8; ++k) s9 += ring[k] = f.Mirrored(y + kRing[k].dy, x + kRing[k].dx);
      for (int k = 0; k < 4; ++k) s5 += diag[k] = f.Mirrored(y + kDiagonals[k].dy, x + kDiagonals[k].dx);
      const int32_t m9 = s9 / 9, m5 = s5 / 5;
      int32_t spread9 = (m9 - c) * (m9 - c), spread5 = (m5 - c) * (m5 - c);
      for (int32_t v : ring) spread9 += (m9 - v) * (m9 - v);
      for (int32_t v : diag) spread5 += (m5 - v) * (m5 - v);
      // Changes the sample only if it agrees better with its own site than with the other green.
      // With c and the ring at 100 and the diagonals at 110, the spreads are 0 and 16, and (540 +
      // 300) / 8 gives 105, halfway between the greens.
      if (spread9 / 9 < spread5 / 5) ctx.Raw[static_cast<size_t>(y) * f.w + x] = static_cast<uint8_t>((s5 + 3 * c) / 8);
    }
}

void SmoothRedBlueSites(IPContext& ctx) {
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return;
  const FrameCopy f(ctx);
  for (int32_t y = 0; y < f.h; ++y)
    for (int32_t x = 0; x < f.w; ++x) {
      if (f.Green(y, x)) continue;
      // The weights 4, 4 x 2 and 4 x 1 add up to 16, so the quotient fits a byte.
      int32_t sum = 4 * f.At(y, x);
      for (const Offset& o : kAxial2) sum += 2 * f.Mirrored(y + o.dy, x + o.dx);
      for (const Offset& o : kDiagonals) sum += f.Mirrored(y + 2 * o.dy, x + 2 * o.dx);
      ctx.Raw[static_cast<size_t>(y) * f.w + x] = static_cast<uint8_t>(sum / 16);
    }
}

void GreenContrastFilterReference(IPContext& ctx) {
  const int64_t n = ctx.PH_GGNA;
  // A divisor of 0 leaves nothing to filter with: the frame stays.
  if (n == 0 || !IsBayerPhase(ctx.Info->BayerPhase)) return;
  const FrameCopy f(ctx);
  if (!f.Interior()) return;
  for (int32_t y = 2; y <= f.h - 3; ++y)
    for (int32_t x = 2; x <= f.w - 3; ++x) {
      if (!f.Green(y, x)) continue;
      // The neighbour weights cancel (4 x 2 - 8), so flat areas keep their value. With n = 16,
      // centre and ring at 100 and diagonals at 104, t is 1632 and the result 102.
      int64_t t = n * f.At(y, x);
      for (const Offset& o : kDiagonals) t += 2 * f.At(y + o.dy, x + o.dx);
      for (const Offset& o : kRing) t -= f.At(y + o.dy, x + o.dx);
      ctx.Raw[static_cast<size_t>(y) * f.w + x] = ClampIntToByte(t / n);
    }
}

void SmoothAllSitesReference(IPContext& ctx) {
  const FrameCopy f(ctx);
  if (!f.Interior()) return;
  for (int32_t y = 2; y <= f.h - 3; ++y)
    for (int32_t x = 2; x <= f.w - 3; ++x) {
      // Centre and ring each weigh 8 of 16. No phase check is needed, because steps of two stay on
      // the same site.
      int32_t sum = 8 * f.At(y, x);
      for (const Offset& o : kRing) sum += f.At(y + o.dy, x + o.dx);
      ctx.Raw[static_cast<size_t>(y) * f.w + x] = static_cast<uint8_t>(sum >> 4);
    }
}
