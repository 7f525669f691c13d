// The sum-keeping application of white-balance gains, sixteen pixels at a time (AVX-512): each
// table value trunc(min(i x gain, 255)) computed in double lanes as the table is built, the
// rescale v x (s / s1) in double lanes in the per-pixel order, a pixel whose gained values are all
// 0 left as it is. The same bytes as the per-pixel form.
#include <immintrin.h>

#include "engine/common/TargetRegions.h"
#include "engine/ip/awb/AwbBlocks.h"
#include "engine/ip/colour/BgrLanes.h"
#include "platform/cpu/CpuLimit.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX512_BEGIN

// trunc of v limited to 0..255; not above 0 (NaN too) gives 0.
__attribute__((always_inline)) inline __m256i ByteOf(__m512d v) {
  return _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(v, _mm512_setzero_pd()), _mm512_set1_pd(255)));
}

__attribute__((always_inline)) inline void Pixels8(const __m256i in[3], const __m512d gain[3], __m256i out[3]) {
  __m256i gained[3];
  for (int c = 0; c < 3; ++c) gained[c] = ByteOf(_mm512_mul_pd(_mm512_cvtepi32_pd(in[c]), gain[c]));
  const __m256i s1 = _mm256_add_epi32(_mm256_add_epi32(gained[0], gained[1]), gained[2]);
  const __m256i s = _mm256_add_epi32(_mm256_add_epi32(in[0], in[1]), in[2]);
  const __m512d k = _mm512_div_pd(_mm512_cvtepi32_pd(s), _mm512_cvtepi32_pd(s1));
  const __m256i kept = _mm256_cmpgt_epi32(s1, _mm256_setzero_si256());
  for (int c = 0; c < 3; ++c)
    out[c] = _mm256_blendv_epi8(in[c], ByteOf(_mm512_mul_pd(_mm512_cvtepi32_pd(gained[c]), k)), kept);
}

void SumKeepingRows(uint8_t* px, size_t n, const ChannelGains& g) {
  const __m512d gain[3] = {_mm512_set1_pd(g.r), _mm512_set1_pd(g.g), _mm512_set1_pd(g.b)};
  ForBgrBlocks<16>(px, n, [&gain](uint8_t* q) {
    __m512i ch[3], out[3];
    LoadBgr16(q, ch);
    __m256i lo[3], hi[3], a[3], b[3];
    for (int c = 0; c < 3; ++c) a[c] = _mm512_castsi512_si256(ch[c]), b[c] = _mm512_extracti64x4_epi64(ch[c], 1);
    Pixels8(a, gain, lo);
    Pixels8(b, gain, hi);
    for (int c = 0; c < 3; ++c) out[c] = _mm512_inserti64x4(_mm512_castsi256_si512(lo[c]), hi[c], 1);
    StoreBgr16(out, q);
  });
}

VYN_AVX512_END
#endif

}  // namespace

void ApplySumKeepingReal(IPContext& ctx, const ChannelGains& g) {
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Bw()) return SumKeepingRows(ctx.Rgb, AwbPixelCount(ctx), g);
#endif
  ApplySumKeepingRealReference(ctx, g);
}
