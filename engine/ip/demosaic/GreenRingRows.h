// Row passes of the demosaics that finish green first and take red and blue from it (methods 0 and
// 3): a method gives a kernel with the greens of a core row's columns and the colours of a row's
// columns, one lane a column, both site kinds worked out in every lane and picked by the column's
// parity; the greens wait in a ring of three rows for the colour pass of the row between them. The
// AVX2 and AVX-512 builds of the kernel's loops are chosen at run time within the CPU limit.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicSiteWalk.h"
#include "engine/ip/demosaic/SiteLaneRows.h"

namespace greenring {

// rows[dy + 2] is plane row y + dy; greens[dy + 1] the green bytes of row y + dy.
using GreenLoop = void (*)(const uint16_t* const (&rows)[5], int32_t x0, int32_t x1, int32_t greenParity,
                           uint8_t* green);
using ColourLoop = void (*)(const uint16_t* const (&rows)[5], const uint8_t* const (&greens)[3], int32_t x0,
                            int32_t x1, int32_t greenParity, uint8_t* pixels);
struct Loops {
  GreenLoop greens[2];    // [the row's R or B sites are blue]
  ColourLoop colours[2];  // [the row holds red]
};

// The pixel of column x from the kernel's two values: in a row holding red the first is red and
// the second blue, in a row holding blue the other way round.
template <bool RedRow>
LANE_INLINE void StorePixel(uint8_t* __restrict pixels, int32_t x, uint8_t first, uint8_t second, uint8_t green) {
  uint8_t* px = pixels + 3 * static_cast<size_t>(x);
  px[kOutB] = RedRow ? second : first;
  px[kOutG] = green;
  px[kOutR] = RedRow ? first : second;
}

// A loop's columns x0 .. x1 - 1 in blocks of a fixed count of lanes, so that the widened loop
// has no remainder to run lane by lane (a remainder of up to a vector's width less one, at tens of
// nanoseconds a lane, was most of a narrow row's time); the last block ends at x1 over lanes of
// the one before, which it works out alike. Rows narrower than a block go in one loop. (Spelt out
// in each build: a lambda there is built for the baseline and cannot be forced inline.)
constexpr int32_t kBlock = 64;
#define QN_GREEN_RING_BLOCKS(call)                 \
  if (x1 - x0 < kBlock) {                          \
    const int32_t from = x0, to = x1;              \
    call;                                          \
    return;                                        \
  }                                                \
  for (int32_t from = x0;; from += kBlock) {       \
    if (from > x1 - kBlock) from = x1 - kBlock;    \
    const int32_t to = from + kBlock;              \
    call;                                          \
    if (to == x1) return;                          \
  }

#define QN_GREEN_RING_BUILD(name, target)                                                                         \
  template <class K, bool Blue>                                                                                   \
  target void Greens##name(const uint16_t* const (&rows)[5], int32_t x0, int32_t x1, int32_t parity, uint8_t* g) { \
    QN_GREEN_RING_BLOCKS(K::template Greens<Blue>(rows, from, to, parity, g))                                     \
  }                                                                                                               \
  template <class K, bool RedRow>                                                                                 \
  target void Colours##name(const uint16_t* const (&rows)[5], const uint8_t* const (&greens)[3], int32_t x0,     \
                            int32_t x1, int32_t parity, uint8_t* pixels) {                                        \
    QN_GREEN_RING_BLOCKS(K::template Colours<RedRow>(rows, greens, from, to, parity, pixels))                     \
  }                                                                                                               \
  template <class K>                                                                                              \
  constexpr Loops kLoops##name = {{Greens##name<K, false>, Greens##name<K, true>},                               \
                                  {Colours##name<K, false>, Colours##name<K, true>}};
QN_GREEN_RING_BUILD(Baseline, )
QN_GREEN_RING_BUILD(Avx2, __attribute__((target("avx2,tune=skylake"))))
QN_GREEN_RING_BUILD(Avx512, __attribute__((target("avx2,avx512f,avx512bw,avx512vl"))))
#undef QN_GREEN_RING_BUILD
#undef QN_GREEN_RING_BLOCKS

template <class Kernel>
const Loops& LoopsOf() {
  if (sitelanes::RunsAvx512Lanes()) return kLoopsAvx512<Kernel>;
  return HasAvx2() ? kLoopsAvx2<Kernel> : kLoopsBaseline<Kernel>;
}

// Colours of rows and columns band .. size - 1 - band (band 1 or 2) of a frame at least
// 2 band + 1 sites a side. outer(y, green, pixels) puts into green[] the greens of row y that the
// core loop does not give (the core: rows and columns 2 .. size - 3), from the pixels already in
// the output or its own, and says whether row y has a core.
template <class Outer>
void RunGreenRing(const uint16_t* plane, int32_t width, int32_t height, int phase, const OutputImage& image,
                  int32_t band, const Loops& loops, Outer outer) {
  std::vector<uint8_t> ring(3 * static_cast<size_t>(width));
  auto slot = [&](int32_t y) { return ring.data() + static_cast<size_t>(y % 3) * width; };
  auto row = [&](int32_t y) { return plane + static_cast<size_t>(y < 0 ? 0 : y >= height ? height - 1 : y) * width; };
  auto rowsAround = [&](int32_t y, const uint16_t* (&rows)[5]) {
    for (int dy = -2; dy <= 2; ++dy) rows[dy + 2] = row(y + dy);
  };
  auto greens = [&](int32_t y) {
    uint8_t* g = slot(y);
    if (!outer(y, g, image.Row(y))) return;
    const BayerSite first = SiteAt(phase, y, 0), second = SiteAt(phase, y, 1);
    const uint16_t* rows[5];
    rowsAround(y, rows);
    loops.greens[first == kSiteB || second == kSiteB](rows, 2, width - 2, IsGreenSite(first) ? 0 : 1, g);
  };
  greens(band - 1);
  greens(band);
  for (int32_t y = band; y <= height - 1 - band; ++y) {
    greens(y + 1);
    const BayerSite first = SiteAt(phase, y, 0);
    const uint16_t* rows[5];
    rowsAround(y, rows);
    const uint8_t* const around[3] = {slot(y - 1), slot(y), slot(y + 1)};
    loops.colours[first == kSiteR || first == kSiteGr](rows, around, band, width - band, IsGreenSite(first) ? 0 : 1,
                                                       image.Row(y));
  }
}

}  // namespace greenring
