#include "engine/ip/demosaic/GradientCorrectedRows.h"

#include <cstdlib>

#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicSiteWalk.h"
#include "engine/ip/demosaic/GreenRingRows.h"

namespace {

using sitelanes::Pick;

struct GradientCorrectedKernel {
  // Greens of columns x0 .. x1 - 1 of a core row (every site two away from the frame's edge): at
  // an R or B site along the smoother axis, corrected by the second difference; at a G site its
  // sample. R and B sites alike.
  template <bool>
  static LANE_INLINE void Greens(const uint16_t* const (&rows)[5], int32_t x0, int32_t x1, int32_t greenParity,
                                 uint8_t* __restrict g) {
    const uint16_t *u2 = rows[0], *u1 = rows[1], *c = rows[2], *d1 = rows[3], *d2 = rows[4];
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t cv = c[x];
      const int32_t l1 = c[x - 1], r1 = c[x + 1], up1 = u1[x], dn1 = d1[x];
      const int32_t l2 = c[x - 2], r2 = c[x + 2], up2 = u2[x], dn2 = d2[x];
      const int32_t lh = 2 * cv - l2 - r2, lv = 2 * cv - up2 - dn2;
      const int32_t dh = std::abs(l1 - r1) + std::abs(lh), dv = std::abs(up1 - dn1) + std::abs(lv);
      const int32_t gh = ((l1 + r1) >> 1) + lh / 4, gv = ((up1 + dn1) >> 1) + lv / 4;
      const int32_t ge = (up1 + dn1 + l1 + r1) / 4 + (4 * cv - up2 - dn2 - l2 - r2) / 8;
      const int32_t interpolated = Pick(dh < dv, gh, Pick(dv < dh, gv, ge));
      g[x] = static_cast<uint8_t>(Clamp14(Pick((x & 1) == greenParity, cv, interpolated)) >> 6);
    }
  }

  // Red and blue of columns x0 .. x1 - 1 of row y from the samples and greens (bytes) of rows
  // y - 1 .. y + 1: at a G site the row and column colours, at an R or B site its own and the
  // opposite colour along the smoother diagonal.
  template <bool RedRow>
  static LANE_INLINE void Colours(const uint16_t* const (&rows)[5], const uint8_t* const (&greens)[3], int32_t x0,
                                  int32_t x1, int32_t greenParity, uint8_t* __restrict o) {
    const uint16_t *pu = rows[1], *pc = rows[2], *pd = rows[3];
    const uint8_t *gu = greens[0], *gc = greens[1], *gd = greens[2];
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t g = gc[x] << 6;
      const int32_t row = ((pc[x - 1] + pc[x + 1]) >> 1) + (2 * g - (gc[x - 1] << 6) - (gc[x + 1] << 6)) / 4;
      const int32_t column = ((pu[x] + pd[x]) >> 1) + (2 * g - (gu[x] << 6) - (gd[x] << 6)) / 4;
      const int32_t a1 = pu[x - 1], a2 = pd[x + 1], b1 = pu[x + 1], b2 = pd[x - 1];
      const int32_t ga1 = gu[x - 1] << 6, ga2 = gd[x + 1] << 6, gb1 = gu[x + 1] << 6, gb2 = gd[x - 1] << 6;
      const int32_t l1 = 2 * g - ga1 - ga2, l2 = 2 * g - gb1 - gb2;
      const int32_t e1 = std::abs(a1 - a2) + std::abs(l1), e2 = std::abs(b1 - b2) + std::abs(l2);
      const int32_t v = Pick(e1 < e2, ((a1 + a2) >> 1) + l1 / 2,
                             Pick(e2 < e1, ((b1 + b2) >> 1) + l2 / 2,
                                  ((a1 + a2 + b1 + b2) >> 2) + (4 * g - ga1 - ga2 - gb1 - gb2) / 4));
      const bool green = (x & 1) == greenParity;
      greenring::StorePixel<RedRow>(o, x, static_cast<uint8_t>(Clamp14(Pick(green, row, pc[x])) >> 6),
                                    static_cast<uint8_t>(Clamp14(Pick(green, column, v)) >> 6), gc[x]);
    }
  }
};

}  // namespace

void GradientCorrectedRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                           uint8_t* out) {
  GradientCorrectedEdgeRing(plane, width, height, topDown, phase, out);
  if (height < 3 || width < 3) return;
  // The edge ring's greens come from its pixels; sites one away from the edge take the plain
  // four-neighbour mean.
  auto outer = [&](int32_t y, uint8_t* g, const uint8_t* o) {
    if (y == 0 || y == height - 1) {
      for (int32_t x = 0; x < width; ++x) g[x] = o[3 * static_cast<size_t>(x) + kOutG];
      return false;
    }
    g[0] = o[kOutG], g[width - 1] = o[3 * static_cast<size_t>(width - 1) + kOutG];
    const int32_t greenParity = IsGreenSite(SiteAt(phase, y, 0)) ? 0 : 1;
    const uint16_t* c = plane + static_cast<size_t>(y) * width;
    const uint16_t *u = c - width, *d = c + width;
    auto plain = [&](int32_t x) {
      g[x] = (x & 1) == greenParity ? Byte14(c[x]) : static_cast<uint8_t>((u[x] + d[x] + c[x - 1] + c[x + 1]) >> 8);
    };
    if (y < 2 || y > height - 3 || width < 5) {
      for (int32_t x = 1; x <= width - 2; ++x) plain(x);
      return false;
    }
    plain(1);
    plain(width - 2);
    return true;
  };
  greenring::RunGreenRing(plane, width, height, phase, OutputImage(out, width, height, topDown), 1,
                          greenring::LoopsOf<GradientCorrectedKernel>(), outer);
}
