#include "engine/ip/demosaic/DemosaicBilinear.h"

#include <cstddef>

#include "engine/common/BayerSites.h"
#include "engine/common/DemosaicRows.h"
#include "engine/ip/demosaic/DemosaicRoutine.h"

namespace {

// The work plane's samples have 14 bits: sums of four of them fit 16-bit lanes.
constexpr uint16_t kWideSampleBits = 0xC000;

// One pixel from its row, the rows above and below, and the columns left and right of it.
template <int Site>
inline void BilinearPixel(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t xl, int32_t x,
                          int32_t xr, uint8_t* o) {
  const uint32_t c = mid[x];
  if (Site == kSiteR || Site == kSiteB) {
    const uint8_t own = static_cast<uint8_t>(c >> 6);
    const uint8_t g = static_cast<uint8_t>((uint32_t(up[x]) + dn[x] + mid[xl] + mid[xr]) >> 8);
    const uint8_t opp = static_cast<uint8_t>((uint32_t(up[xl]) + up[xr] + dn[xl] + dn[xr]) >> 8);
    o[0] = Site == kSiteB ? own : opp;
    o[1] = g;
    o[2] = Site == kSiteR ? own : opp;
  } else {
    const uint8_t horizontal = static_cast<uint8_t>((uint32_t(mid[xl]) + mid[xr]) >> 7);
    const uint8_t vertical = static_cast<uint8_t>((uint32_t(up[x]) + dn[x]) >> 7);
    o[1] = static_cast<uint8_t>(c >> 6);
    // Gr: red left and right, blue above and below; Gb the other way about.
    o[2] = Site == kSiteGr ? horizontal : vertical;
    o[0] = Site == kSiteGr ? vertical : horizontal;
  }
}

template <int Site>
inline void PixelAt(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t x, int32_t width,
                    uint8_t* row) {
  BilinearPixel<Site>(up, mid, dn, MirrorIndex(x - 1, width), x, MirrorIndex(x + 1, width), row + 3 * x);
}

inline void PixelAtSite(BayerSite site, const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t x,
                        int32_t width, uint8_t* row) {
  switch (site) {
    case kSiteR: PixelAt<kSiteR>(up, mid, dn, x, width, row); break;
    case kSiteGr: PixelAt<kSiteGr>(up, mid, dn, x, width, row); break;
    case kSiteGb: PixelAt<kSiteGb>(up, mid, dn, x, width, row); break;
    default: PixelAt<kSiteB>(up, mid, dn, x, width, row); break;
  }
}

// Columns from..width - 1 of a frame row whose even columns hold site E and odd columns site O.
template <int E, int O>
void BilinearColumns(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t from, int32_t width,
                     uint8_t* row) {
  for (int32_t x = from; x < width; ++x) {
    if (x & 1) PixelAt<O>(up, mid, dn, x, width, row);
    else PixelAt<E>(up, mid, dn, x, width, row);
  }
}

// The reference: one frame row pixel by pixel.
template <int E, int O>
void BilinearRow(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t width, uint8_t* row) {
  PixelAt<E>(up, mid, dn, 0, width, row);
  int32_t x = 1;
  // Interior: no reflection needed; pairs of (odd, even) columns.
  for (; x + 2 < width; x += 2) {
    BilinearPixel<O>(up, mid, dn, x - 1, x, x + 1, row + 3 * x);
    BilinearPixel<E>(up, mid, dn, x, x + 1, x + 2, row + 3 * (x + 1));
  }
  BilinearColumns<E, O>(up, mid, dn, x, width, row);
}

#pragma GCC push_options
#pragma GCC target("avx2")
#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // nothing of this section crosses a library boundary

// B, G and R of the pixels of one site from the neighbour terms of their columns.
template <int Site>
inline void SiteChannels(__m256i own, __m256i cross, __m256i diag, __m256i horizontal, __m256i vertical,
                         __m256i& b, __m256i& g, __m256i& r) {
  if (Site == kSiteR || Site == kSiteB) {
    g = cross;
    b = Site == kSiteB ? own : diag;
    r = Site == kSiteR ? own : diag;
  } else {
    g = own;
    r = Site == kSiteGr ? horizontal : vertical;
    b = Site == kSiteGr ? vertical : horizontal;
  }
}

inline __m256i Load16(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Sixteen 16-bit lanes of 0..255 as 16 bytes.
inline __m128i PackBytes(__m256i v) {
  return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// A frame row: the interior in blocks of 16 pixels from column 2, the edge columns by the
// reference. `seen` collects every sample the blocks read.
template <int E, int O>
void BilinearRowAvx2(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t width, uint8_t* row,
                     __m256i& seen) {
  PixelAt<E>(up, mid, dn, 0, width, row);
  // Blocks start at even columns, from column 2, and read one column beyond their 16.
  int32_t x = 1;
  if (width >= 2 + 16 + 1) {
    PixelAt<O>(up, mid, dn, 1, width, row);
    for (x = 2; x + 17 <= width; x += 16) {
      const __m256i c = Load16(mid + x), left = Load16(mid + x - 1), right = Load16(mid + x + 1);
      seen = _mm256_or_si256(seen, _mm256_or_si256(c, _mm256_or_si256(left, right)));
      const __m256i vSum = _mm256_add_epi16(Load16(up + x), Load16(dn + x)), hSum = _mm256_add_epi16(left, right);
      const __m256i dSum = _mm256_add_epi16(_mm256_add_epi16(Load16(up + x - 1), Load16(up + x + 1)),
                                            _mm256_add_epi16(Load16(dn + x - 1), Load16(dn + x + 1)));
      const __m256i own = _mm256_srli_epi16(c, 6);
      const __m256i cross = _mm256_srli_epi16(_mm256_add_epi16(vSum, hSum), 8);
      const __m256i diag = _mm256_srli_epi16(dSum, 8);
      const __m256i horizontal = _mm256_srli_epi16(hSum, 7), vertical = _mm256_srli_epi16(vSum, 7);
      __m256i be, ge, re, bo, go, ro;
      SiteChannels<E>(own, cross, diag, horizontal, vertical, be, ge, re);
      SiteChannels<O>(own, cross, diag, horizontal, vertical, bo, go, ro);
      // Even lanes (even columns) from the first site, odd lanes from the second.
      constexpr int kEvenLanes = 0x55;
      StoreBgr16(row + 3 * x, PackBytes(_mm256_blend_epi16(bo, be, kEvenLanes)),
                 PackBytes(_mm256_blend_epi16(go, ge, kEvenLanes)), PackBytes(_mm256_blend_epi16(ro, re, kEvenLanes)));
    }
  }
  BilinearColumns<E, O>(up, mid, dn, x, width, row);
}

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC diagnostic pop
#pragma GCC pop_options

struct RowPointers {
  const uint16_t *up, *mid, *dn;
  uint8_t* out;
};

inline RowPointers RowsOf(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t y,
                          uint8_t* out) {
  const size_t stride = static_cast<size_t>(width);
  return {plane + MirrorIndex(y - 1, height) * stride, plane + y * stride, plane + MirrorIndex(y + 1, height) * stride,
          out + static_cast<size_t>(OutputRow(y, height, topDown)) * 3 * stride};
}

template <int Phase>
void DemosaicBilinearReference(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  constexpr BayerSite e0 = kPhaseSites[Phase][0], o0 = kPhaseSites[Phase][1];
  constexpr BayerSite e1 = kPhaseSites[Phase][2], o1 = kPhaseSites[Phase][3];
  for (int32_t y = 0; y < height; ++y) {
    const RowPointers p = RowsOf(plane, width, height, topDown, y, out);
    if ((y & 1) == 0) BilinearRow<e0, o0>(p.up, p.mid, p.dn, width, p.out);
    else BilinearRow<e1, o1>(p.up, p.mid, p.dn, width, p.out);
  }
}

// False when a sample wider than 14 bits was met: the output is then not the reference's.
template <int Phase>
__attribute__((target("avx2"))) bool DemosaicBilinearAvx2(const uint16_t* plane, int32_t width, int32_t height,
                                                         int32_t topDown, uint8_t* out) {
  constexpr BayerSite e0 = kPhaseSites[Phase][0], o0 = kPhaseSites[Phase][1];
  constexpr BayerSite e1 = kPhaseSites[Phase][2], o1 = kPhaseSites[Phase][3];
  __m256i seen = _mm256_setzero_si256();
  for (int32_t y = 0; y < height; y += 2) {
    const RowPointers p = RowsOf(plane, width, height, topDown, y, out);
    BilinearRowAvx2<e0, o0>(p.up, p.mid, p.dn, width, p.out, seen);
    if (y + 1 == height) break;
    const RowPointers q = RowsOf(plane, width, height, topDown, y + 1, out);
    BilinearRowAvx2<e1, o1>(q.up, q.mid, q.dn, width, q.out, seen);
  }
  const __m256i wide = _mm256_and_si256(seen, _mm256_set1_epi16(static_cast<int16_t>(kWideSampleBits)));
  return _mm256_testz_si256(wide, wide) != 0;
}

template <int Phase>
void DemosaicBilinear(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  if (width <= 0 || height <= 0) return;
  if (HasAvx2() && DemosaicBilinearAvx2<Phase>(plane, width, height, topDown, out)) return;
  DemosaicBilinearReference<Phase>(plane, width, height, topDown, out);
}

}  // namespace

void DemosaicBilinearBand(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                          uint8_t* out, int32_t y0, int32_t y1, int32_t firstCol, int32_t lastCol) {
  phase = SupportedPhase(phase);
  for (int32_t y = y0 < 0 ? 0 : y0; y < y1 && y < height; ++y) {
    const RowPointers p = RowsOf(plane, width, height, topDown, y, out);
    for (int32_t x = 0; x < width; ++x) {
      if (x >= firstCol && x <= lastCol) continue;
      PixelAtSite(SiteAt(phase, y, x), p.up, p.mid, p.dn, x, width, p.out);
    }
  }
}

void DemosaicM4_RGGB(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t, uint8_t* out) {
  DemosaicBilinear<0>(plane, width, height, topDown, out);
}
void DemosaicM4_GRBG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t, uint8_t* out) {
  DemosaicBilinear<1>(plane, width, height, topDown, out);
}
void DemosaicM4_BGGR(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t, uint8_t* out) {
  DemosaicBilinear<2>(plane, width, height, topDown, out);
}
void DemosaicM4_GBRG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t, uint8_t* out) {
  DemosaicBilinear<3>(plane, width, height, topDown, out);
}
