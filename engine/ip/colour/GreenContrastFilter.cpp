// The green sites' contrast filter: n x centre + 2 x the four diagonals - the eight same-site
// neighbours at distance two, over n. The reference works on a copy of the whole frame; the row
// form (AVX-512) keeps the three rows it still needs unchanged and runs sixteen pixels at a time in
// 32-bit lanes, the quotient by double division truncated: exact for |n| up to 2^20, where a
// quotient that is not whole lies at least 2^-20 from every whole number and the division's error
// is below 2^-22. Other sites keep their bytes.
#include <immintrin.h>

#include <cstdlib>

#include "engine/common/BayerSites.h"
#include "engine/common/TargetRegions.h"
#include "engine/ip/colour/KeptRows.h"
#include "engine/ip/colour/RawFilters.h"
#include "platform/cpu/CpuLimit.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX512_BEGIN

__attribute__((always_inline)) inline __m512i At(const uint8_t* p) {
  return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Columns 2 .. w - 3 of row y from the unchanged rows y - 2 .. y + 2; greens where the column's
// parity is `greenParity`.
void RowAvx512(const uint8_t* const rows[5], int32_t w, int32_t n, int greenParity, uint8_t* out) {
  const __m512i factor = _mm512_set1_epi32(n);
  const __m512d divisor = _mm512_set1_pd(double(n));
  const __mmask16 greens = greenParity ? 0xAAAA : 0x5555;  // lane i is column x + i, x even
  const int32_t end = w - 2;
  for (int32_t x = 2;; x += 16) {
    if (x + 16 > end) x = end - 16;
    const uint8_t *t2 = rows[0] + x, *t1 = rows[1] + x, *m = rows[2] + x, *b1 = rows[3] + x, *b2 = rows[4] + x;
    const __m512i centre = At(m);
    const __m512i diagonals = _mm512_add_epi32(_mm512_add_epi32(At(t1 - 1), At(t1 + 1)), _mm512_add_epi32(At(b1 - 1), At(b1 + 1)));
    __m512i ring = _mm512_add_epi32(_mm512_add_epi32(At(t2 - 2), At(t2)), At(t2 + 2));
    ring = _mm512_add_epi32(ring, _mm512_add_epi32(At(m - 2), At(m + 2)));
    ring = _mm512_add_epi32(ring, _mm512_add_epi32(_mm512_add_epi32(At(b2 - 2), At(b2)), At(b2 + 2)));
    const __m512i t = _mm512_sub_epi32(_mm512_add_epi32(_mm512_mullo_epi32(factor, centre), _mm512_slli_epi32(diagonals, 1)), ring);
    const __m256i lo = _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(t)), divisor));
    const __m256i hi = _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(t, 1)), divisor));
    __m512i q = _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
    q = _mm512_min_epi32(_mm512_max_epi32(q, _mm512_setzero_si512()), _mm512_set1_epi32(255));
    const __mmask16 pick = (x & 1) ? __mmask16(~greens) : greens;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm512_cvtepi32_epi8(_mm512_mask_mov_epi32(centre, pick, q)));
    if (x + 16 == end) break;
  }
}

VYN_AVX512_END
#endif

}  // namespace

void GreenContrastFilter(IPContext& ctx) {
  const int32_t n = ctx.PH_GGNA;
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
#if defined(__x86_64__) || defined(__i386__)
  // Rows of at least one block, a divisor the lanes divide exactly; the rest by the reference.
  if (HasAvx512Bw() && n != 0 && std::abs(n) <= (1 << 20) && IsBayerPhase(ctx.Info->BayerPhase) && w >= 20 && h > 4) {
    const int phase = ctx.Info->BayerPhase;
    KeptRows kept(ctx.Raw, w);
    const auto frameRow = [&](int32_t y) { return ctx.Raw + static_cast<size_t>(y) * w; };
    for (int32_t y = 2; y <= h - 3; ++y) {
      kept.Keep(y);
      const BayerSite even = SiteAt(phase, y, 0);
      const int greenParity = (even == kSiteGr || even == kSiteGb) ? 0 : 1;
      const uint8_t* const rows[5] = {kept.Row(y - 2), kept.Row(y - 1), kept.Row(y), frameRow(y + 1), frameRow(y + 2)};
      RowAvx512(rows, w, n, greenParity, frameRow(y));
    }
    return;
  }
#endif
  GreenContrastFilterReference(ctx);
}
