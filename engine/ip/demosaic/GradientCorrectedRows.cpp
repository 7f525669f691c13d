#include "engine/ip/demosaic/GradientCorrectedRows.h"

#include <cstdlib>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicSiteWalk.h"
#include "engine/ip/demosaic/SiteLaneRows.h"

namespace {

using sitelanes::Pick;

// Five plane rows around row y: at[dy + 2] is row y + dy.
struct PlaneRows {
  const uint16_t* at[5];
};

// Greens of columns x0 .. x1 - 1 of a core row (every site two away from the frame's edge): at an
// R or B site along the smoother axis, corrected by the second difference; at a G site its sample.
LANE_INLINE void CoreGreens(const PlaneRows& r, int32_t x0, int32_t x1, int32_t greenParity, uint8_t* __restrict g) {
  const uint16_t *u2 = r.at[0], *u1 = r.at[1], *c = r.at[2], *d1 = r.at[3], *d2 = r.at[4];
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

// Red and blue of columns x0 .. x1 - 1 of row y from the samples and the greens (bytes) of rows
// y - 1 .. y + 1, with the green into the pixel. At a G site the row and column colours; at an R
// or B site its own and the opposite colour along the smoother diagonal. In a row holding red, the
// first value is red, else blue.
template <bool RedRow>
LANE_INLINE void ChromaRow(const uint16_t* pu, const uint16_t* pc, const uint16_t* pd, const uint8_t* gu,
                           const uint8_t* gc, const uint8_t* gd, int32_t x0, int32_t x1, int32_t greenParity,
                           uint8_t* __restrict o) {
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
    const uint8_t first = static_cast<uint8_t>(Clamp14(Pick(green, row, pc[x])) >> 6);
    const uint8_t second = static_cast<uint8_t>(Clamp14(Pick(green, column, v)) >> 6);
    uint8_t* px = o + 3 * static_cast<size_t>(x);
    px[kOutB] = RedRow ? second : first;
    px[kOutG] = gc[x];
    px[kOutR] = RedRow ? first : second;
  }
}

struct Loops {
  void (*greens)(const PlaneRows&, int32_t, int32_t, int32_t, uint8_t*);
  void (*chroma[2])(const uint16_t*, const uint16_t*, const uint16_t*, const uint8_t*, const uint8_t*,
                    const uint8_t*, int32_t, int32_t, int32_t, uint8_t*);  // [row holds red]
};

#define QN_GRADIENT_CORRECTED_BUILD(suffix, target)                                                              \
  target void Greens##suffix(const PlaneRows& r, int32_t x0, int32_t x1, int32_t parity, uint8_t* g) {          \
    CoreGreens(r, x0, x1, parity, g);                                                                            \
  }                                                                                                              \
  template <bool RedRow>                                                                                         \
  target void Chroma##suffix(const uint16_t* pu, const uint16_t* pc, const uint16_t* pd, const uint8_t* gu,      \
                             const uint8_t* gc, const uint8_t* gd, int32_t x0, int32_t x1, int32_t parity,      \
                             uint8_t* o) {                                                                       \
    ChromaRow<RedRow>(pu, pc, pd, gu, gc, gd, x0, x1, parity, o);                                                \
  }                                                                                                              \
  constexpr Loops kLoops##suffix = {Greens##suffix, {Chroma##suffix<false>, Chroma##suffix<true>}};

QN_GRADIENT_CORRECTED_BUILD(Baseline, )
QN_GRADIENT_CORRECTED_BUILD(Avx2, __attribute__((target("avx2,tune=skylake"))))
QN_GRADIENT_CORRECTED_BUILD(Avx512, __attribute__((target("avx2,avx512f,avx512bw,avx512vl"))))

const Loops& LoopsOfBuild() {
  if (sitelanes::RunsAvx512Lanes()) return kLoopsAvx512;
  return HasAvx2() ? kLoopsAvx2 : kLoopsBaseline;
}

}  // namespace

void GradientCorrectedRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                           uint8_t* out) {
  GradientCorrectedEdgeRing(plane, width, height, topDown, phase, out);
  if (height < 3 || width < 3) return;
  const Loops& loops = LoopsOfBuild();
  const OutputImage image(out, width, height, topDown);
  auto P = [&](int32_t y) { return plane + static_cast<size_t>(y) * width; };
  // Greens of rows y - 1 .. y + 1 in slots y % 3; the edge ring's come from its pixels.
  std::vector<uint8_t> ring(3 * static_cast<size_t>(width));
  auto slot = [&](int32_t y) { return ring.data() + static_cast<size_t>(y % 3) * width; };
  auto greens = [&](int32_t y) {
    uint8_t* g = slot(y);
    const uint8_t* o = image.Row(y);
    if (y == 0 || y == height - 1) {
      for (int32_t x = 0; x < width; ++x) g[x] = o[3 * static_cast<size_t>(x) + kOutG];
      return;
    }
    g[0] = o[kOutG], g[width - 1] = o[3 * static_cast<size_t>(width - 1) + kOutG];
    const int32_t greenParity = IsGreenSite(SiteAt(phase, y, 0)) ? 0 : 1;
    const uint16_t *c = P(y), *u = P(y - 1), *d = P(y + 1);
    // Sites one away from the edge take the plain four-neighbour mean.
    auto plain = [&](int32_t x) {
      g[x] = (x & 1) == greenParity ? Byte14(c[x]) : static_cast<uint8_t>((u[x] + d[x] + c[x - 1] + c[x + 1]) >> 8);
    };
    const bool core = y >= 2 && y <= height - 3;
    if (!core || width < 5) {
      for (int32_t x = 1; x <= width - 2; ++x) plain(x);
      return;
    }
    plain(1);
    plain(width - 2);
    const PlaneRows rows{{P(y - 2), u, c, d, P(y + 2)}};
    loops.greens(rows, 2, width - 2, greenParity, g);
  };
  greens(0);
  greens(1);
  for (int32_t y = 1; y <= height - 2; ++y) {
    greens(y + 1);
    const BayerSite first = SiteAt(phase, y, 0);
    const bool redRow = first == kSiteR || first == kSiteGr;
    loops.chroma[redRow](P(y - 1), P(y), P(y + 1), slot(y - 1), slot(y), slot(y + 1), 1, width - 1,
                         IsGreenSite(first) ? 0 : 1, image.Row(y));
  }
}
