// Method 3, the fast mode's: bilinear interpolation of the interior, then for sensor 6 the
// column crop-stretch.
#include <immintrin.h>

#include <cstddef>

#include "engine/common/DemosaicRows.h"
#include "engine/isp/BilinearSites.h"
#include "engine/isp/CropStretch.h"
#include "engine/isp/DemosaicStage.h"

namespace {
constexpr int kStretchedSensor = 6;

void ReferenceColumns(const uint8_t* raw, ptrdiff_t s, uint8_t* out, int phase, int r, int first, int last) {
  ForRowSites(SiteAt(phase, r, 0), SiteAt(phase, r, 1), first, last, [&](auto kind, int c) {
    BilinearPixel<decltype(kind)::value>(raw + c, s, out + static_cast<size_t>(c) * 3);
  });
}

// Sixteen pixels of a row from column c (even) on: every estimate for every lane in 16-bit
// halves, the row's two site kinds picked by the column parity. Returns the next column.
__attribute__((target("avx2"))) int BilinearRowBlocks(const uint8_t* raw, ptrdiff_t s, uint8_t* out, BayerSite even,
                                                      BayerSite odd, int c, int last) {
  const __m128i zero = _mm_setzero_si128();
  // 16-bit lane j of a half is column c + 8k + j: the even columns are the even lanes.
  const __m128i evenWords = _mm_set_epi16(0, -1, 0, -1, 0, -1, 0, -1);
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  // The B, G, R bytes of the lanes of one kind of site, from the sample and its estimates.
  struct Estimates {
    __m128i own, sideways, upright, cross, diagonal;
  };
  auto channels = [](BayerSite kind, const Estimates& e, __m128i& b, __m128i& g, __m128i& r) {
    b = g = r = e.own;
    switch (kind) {
      case kSiteR: b = e.diagonal, g = e.cross, r = e.own; break;
      case kSiteB: b = e.own, g = e.cross, r = e.diagonal; break;
      case kSiteGr: b = e.upright, g = e.own, r = e.sideways; break;
      case kSiteGb: b = e.sideways, g = e.own, r = e.upright; break;
    }
  };
  for (; c + 15 <= last; c += 16) {
    const uint8_t* p = raw + c;
    const __m128i v[9] = {load(p - s - 1), load(p - s), load(p - s + 1), load(p - 1), load(p),
                          load(p + 1),     load(p + s - 1), load(p + s), load(p + s + 1)};
    __m128i half[2][3];
    for (int k = 0; k < 2; ++k) {
      auto widen = [&](__m128i x) { return k ? _mm_unpackhi_epi8(x, zero) : _mm_unpacklo_epi8(x, zero); };
      const __m128i left = widen(v[3]), right = widen(v[5]), up = widen(v[1]), down = widen(v[7]);
      Estimates e;
      e.own = widen(v[4]);
      e.sideways = _mm_srli_epi16(_mm_add_epi16(left, right), 1);
      e.upright = _mm_srli_epi16(_mm_add_epi16(up, down), 1);
      e.cross = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(left, right), _mm_add_epi16(up, down)), 2);
      e.diagonal = _mm_srli_epi16(
          _mm_add_epi16(_mm_add_epi16(widen(v[0]), widen(v[2])), _mm_add_epi16(widen(v[6]), widen(v[8]))), 2);
      __m128i eb = zero, eg = zero, er = zero, ob = zero, og = zero, orr = zero;
      channels(even, e, eb, eg, er);
      channels(odd, e, ob, og, orr);
      auto pick = [&](__m128i a, __m128i b) { return _mm_or_si128(_mm_and_si128(evenWords, a), _mm_andnot_si128(evenWords, b)); };
      half[k][0] = pick(eb, ob);
      half[k][1] = pick(eg, og);
      half[k][2] = pick(er, orr);
    }
    StoreBgr16(out + static_cast<size_t>(c) * 3, _mm_packus_epi16(half[0][0], half[1][0]),
               _mm_packus_epi16(half[0][1], half[1][1]), _mm_packus_epi16(half[0][2], half[1][2]));
  }
  return c;
}

void Interior(const uint8_t* raw, uint8_t* rgb, int w, int h, int phase, bool reference) {
  const ptrdiff_t s = w;
  for (int r = 2; r <= h - 3; ++r) {
    const uint8_t* row = raw + static_cast<size_t>(r) * w;
    uint8_t* out = rgb + static_cast<size_t>(r) * w * 3;
    int c = 2;
    if (!reference && HasAvx2()) c = BilinearRowBlocks(row, s, out, SiteAt(phase, r, 0), SiteAt(phase, r, 1), c, w - 3);
    if (c <= w - 3) ReferenceColumns(row, s, out, phase, r, c, w - 3);
  }
}
}  // namespace

void DemosaicMethod3Interior(const uint8_t* raw, uint8_t* rgb, int w, int h, int phase, bool reference) {
  if (IsBayerPhase(phase) && w > 4 && h > 4) Interior(raw, rgb, w, h, phase, reference);
}

void DemosaicMethod3(ISPContext& ctx) {
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr) return;
  DemosaicMethod3Interior(ctx.Raw, ctx.Rgb, ctx.Width, ctx.Height, ctx.Info->BayerPhase, false);
  // The stretch's last column takes the last kept column alone (nothing lies beyond it).
  if (ctx.Info->SensorId == kStretchedSensor) CropStretchColumns(ctx);
}
