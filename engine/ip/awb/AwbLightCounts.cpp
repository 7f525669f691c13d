// The fast form (AVX-512 with byte permutes) takes sixteen pixels at a time in 32-bit lanes, each
// table looked up by byte permutes; the distances of bytes stay below 2^18, so the 32-bit lanes
// hold them and their comparison with a 32-bit limit exactly. The pixels after the last whole
// register go pixel by pixel.
#include "engine/ip/awb/AwbLightCounts.h"

#include <immintrin.h>

#include "engine/common/TargetRegions.h"
#include "engine/ip/colour/BgrLanes.h"
#include "platform/cpu/CpuLimit.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Finds the pixels inside the light window that are near gray under a light's tables, and either
// counts them per light or sums the channels of light 0's candidates. The public functions run
// whole blocks through the AVX-512 form if the processor supports it and give what is left, or
// everything, to the reference loops, so both forms must decide each pixel alike. Results are
// added to the caller's counts and sums, which therefore have to start at zero.
VYN_AVX512_BEGIN

// table[v] of sixteen bytes v in 32-bit lanes.
__attribute__((target("avx512vbmi"), always_inline)) inline __m512i Look(const GainTable& table, __m512i v) {
  // Only the low sixteen bytes hold indexes; the rest are undefined after the cast, which is
  // harmless because only the low sixteen results are kept.
  const __m512i idx = _mm512_castsi128_si512(_mm512_cvtepi32_epi8(v));
  const uint8_t* t = table.v;
  // The permute looks at the low seven bits of an index, so each half of the table is looked up
  // separately and bit 7 picks the half. For 200 the low bits are 72, giving t[72] and t[200], and
  // the set bit 7 selects t[200].
  const __m512i lo = _mm512_permutex2var_epi8(_mm512_loadu_si512(t), idx, _mm512_loadu_si512(t + 64));
  const __m512i hi = _mm512_permutex2var_epi8(_mm512_loadu_si512(t + 128), idx, _mm512_loadu_si512(t + 192));
  return _mm512_cvtepu8_epi32(_mm512_castsi512_si128(_mm512_mask_mov_epi8(lo, _mm512_movepi8_mask(idx), hi)));
}

// The lanes of light l's candidates among sixteen pixels (R, G, B in ch) inside the window.
template <bool absolute>
__attribute__((target("avx512vbmi"), always_inline)) inline __mmask16 Matches(const FixedLightTables& t, int l,
                                                                            const __m512i ch[3], __m512i g,
                                                                            __mmask16 inside) {
  const __m512i r = Look(*t.red[l], ch[0]), b = Look(*t.blue[l], ch[2]);
  // All three pairs are compared. For R, G, B of 110, 100, 90 the differences are 10, 20 and 10,
  // which makes 40 as an absolute distance and 600 as a squared one.
  const __m512i gb = _mm512_sub_epi32(g, b), rb = _mm512_sub_epi32(r, b), rg = _mm512_sub_epi32(r, g);
  __m512i d;
  if (absolute)
    d = _mm512_add_epi32(_mm512_add_epi32(_mm512_abs_epi32(gb), _mm512_abs_epi32(rb)), _mm512_abs_epi32(rg));
  else
    d = _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(gb, gb), _mm512_mullo_epi32(rb, rb)),
                         _mm512_mullo_epi32(rg, rg));
  // Lanes outside the window come out as 0 through the mask. The comparison is strict, so a
  // distance equal to the limit does not match and a limit of 0 matches nothing.
  return _mm512_mask_cmplt_epi32_mask(inside, d, _mm512_set1_epi32(t.limit[l]));
}

// The window's lanes of sixteen pixels.
__attribute__((target("avx512vbmi"), always_inline)) inline __mmask16 Inside(const FixedLightTables& t,
                                                                           const __m512i ch[3], int32_t lo,
                                                                           int32_t hi) {
  const __m512i sum = t.window ? _mm512_add_epi32(_mm512_add_epi32(Look(*t.window, ch[2]), Look(*t.window, ch[1])),
                                                  Look(*t.window, ch[0]))
                               : _mm512_add_epi32(_mm512_add_epi32(ch[0], ch[1]), ch[2]);
  return _mm512_cmpgt_epi32_mask(sum, _mm512_set1_epi32(lo)) & _mm512_cmplt_epi32_mask(sum, _mm512_set1_epi32(hi));
}

// The whole blocks of sixteen pixels: each light's matches counted or (summing) light 0's
// candidates summed, in 32-bit lanes moved into the 64-bit sums every 2^16 blocks (each adds at
// most 255 a lane). Returns the first pixel left.
template <bool absolute, bool summing>
__attribute__((target("avx512vbmi"))) size_t BlocksAvx512(const uint8_t* px, size_t n, const FixedLightTables& t,
                                                          int32_t lo, int32_t hi, int64_t* count,
                                                          const GainTable* summed, CandidateSums* sums) {
  __m512i lanes[3] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
  // When counting, sums is null, so the early return must come before any use of it.
  const auto flush = [&lanes, sums] {
    if (!summing) return;
    // The reduction is a 32-bit sum over sixteen lanes. After 65536 blocks it is at most 65536 *
    // 255 * 16 = 267386880, which still fits.
    sums->r += uint64_t(_mm512_reduce_add_epi32(lanes[0]));
    sums->g += uint64_t(_mm512_reduce_add_epi32(lanes[1]));
    sums->b += uint64_t(_mm512_reduce_add_epi32(lanes[2]));
    for (__m512i& v : lanes) v = _mm512_setzero_si512();
  };
  size_t p = 0, blocks = 0;
  // Sixteen pixels fill only 48 bytes, but the test asks for 64 readable ones, room for a full
  // register. With n = 21 there are 63 bytes and no block runs; with n = 22 one block runs and six
  // pixels are left.
  for (; 3 * p + 64 <= 3 * n; p += 16) {
    __m512i ch[3];
    LoadBgr16(px + 3 * p, ch);
    const __mmask16 inside = Inside(t, ch, lo, hi);
    // Skipped blocks add nothing to the lanes, so they need not count towards the flush.
    if (!inside) continue;
    const __m512i g = t.green ? Look(*t.green, ch[1]) : ch[1];
    if (!summing) {
      for (int l = 0; l < t.lights; ++l) count[l] += __builtin_popcount(Matches<absolute>(t, l, ch, g, inside));
      continue;
    }
    const __mmask16 take = Matches<absolute>(t, 0, ch, g, inside);
    for (int c = 0; c < 3; ++c)
      lanes[c] = _mm512_mask_add_epi32(lanes[c], take, lanes[c], summed ? Look(*summed, ch[c]) : ch[c]);
    if (++blocks == 65536) flush(), blocks = 0;
  }
  // Moves the last, incomplete group of blocks into the sums; without it their candidates would be
  // lost.
  flush();
  return p;
}

VYN_AVX512_END
#endif

}  // namespace

void CountFixedLightMatchesReference(const uint8_t* px, size_t n, const FixedLightTables& t, int32_t lo, int32_t hi,
                                     int64_t count[kFixedLights]) {
  for (size_t p = 0; p < n; ++p) {
    const uint8_t* q = px + p * 3;
    const int32_t sum = t.window ? t.window->v[q[0]] + t.window->v[q[1]] + t.window->v[q[2]] : q[0] + q[1] + q[2];
    if (!InLightWindow(sum, lo, hi)) continue;
    // Green does not depend on the light, so it is looked up once per pixel, outside the loop over
    // lights.
    const int64_t g = t.green ? t.green->v[q[1]] : q[1];
    for (int l = 0; l < t.lights; ++l) {
      const int64_t r = t.red[l]->v[q[2]], b = t.blue[l]->v[q[0]];
      const int64_t d = t.absolute ? AbsoluteGrayDistance(r, g, b) : SquaredGrayDistance(r, g, b);
      if (d < t.limit[l]) ++count[l];
    }
  }
}

void SumLightCandidatesReference(const uint8_t* px, size_t n, const FixedLightTables& t, int32_t lo, int32_t hi,
                                 const GainTable* summed, CandidateSums& sums) {
  for (size_t p = 0; p < n; ++p) {
    const uint8_t* q = px + p * 3;
    const int32_t sum = t.window ? t.window->v[q[0]] + t.window->v[q[1]] + t.window->v[q[2]] : q[0] + q[1] + q[2];
    if (!InLightWindow(sum, lo, hi)) continue;
    const int64_t g = t.green ? t.green->v[q[1]] : q[1];
    const int64_t r = t.red[0]->v[q[2]], b = t.blue[0]->v[q[0]];
    const int64_t d = t.absolute ? AbsoluteGrayDistance(r, g, b) : SquaredGrayDistance(r, g, b);
    if (!(d < t.limit[0])) continue;
    // The sums take the pixel's own bytes or their values through summed, never the values from
    // the light's red and blue tables, which serve only the distance.
    if (summed) sums.Add(summed->v[q[2]], summed->v[q[1]], summed->v[q[0]]);
    else sums.Add(q[2], q[1], q[0]);
  }
}

void SumLightCandidates(const uint8_t* px, size_t n, const FixedLightTables& t, int32_t lo, int32_t hi,
                        const GainTable* summed, CandidateSums& sums) {
  size_t done = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Vbmi())
    done = t.absolute ? BlocksAvx512<true, true>(px, n, t, lo, hi, nullptr, summed, &sums)
                      : BlocksAvx512<false, true>(px, n, t, lo, hi, nullptr, summed, &sums);
#endif
  // The reference loop continues at the first pixel the blocks left. With done at 0 it handles the
  // whole image.
  SumLightCandidatesReference(px + 3 * done, n - done, t, lo, hi, summed, sums);
}

void CountFixedLightMatches(const uint8_t* px, size_t n, const FixedLightTables& t, int32_t lo, int32_t hi,
                            int64_t count[kFixedLights]) {
  size_t done = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Vbmi())
    done = t.absolute ? BlocksAvx512<true, false>(px, n, t, lo, hi, count, nullptr, nullptr)
                      : BlocksAvx512<false, false>(px, n, t, lo, hi, count, nullptr, nullptr);
#endif
  // The leftover pixels add to the same counts, so the totals do not depend on where the blocks
  // stopped.
  CountFixedLightMatchesReference(px + 3 * done, n - done, t, lo, hi, count);
}
