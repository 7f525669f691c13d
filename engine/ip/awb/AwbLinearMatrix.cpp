// The fast form (AVX-512) gathers each pixel's three linear values into double lanes and forms the
// nine products there: each product is the one the reference's table holds (the same two
// operands), and the three are added in the table form's order, so every index and byte is the
// same.
#include "engine/ip/awb/AwbLinearMatrix.h"

#include <immintrin.h>

#include "engine/common/TargetRegions.h"
#include "engine/ip/colour/BgrLanes.h"
#include "platform/cpu/CpuLimit.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX512_BEGIN

// Eight pixels' channels (R, G, B in 32-bit lanes) into their output bytes.
__attribute__((always_inline)) inline void Pixels8(const LinearMatrixTables& t, const __m512d m[9], const __m256i in[3],
                                                   __m256i result[3]) {
  __m512d v[3];
  for (int j = 0; j < 3; ++j) v[j] = _mm512_i32gather_pd(in[j], t.linear[j], 8);
  for (int i = 0; i < 3; ++i) {
    const __m512d s = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(m[3 * i], v[0]), _mm512_mul_pd(m[3 * i + 1], v[1])),
                                    _mm512_mul_pd(m[3 * i + 2], v[2]));
    const __m256i idx =
        _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(s, _mm512_setzero_pd()), _mm512_set1_pd(1023)));
    result[i] = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(t.out), idx, 1),
                                 _mm256_set1_epi32(0xFF));
  }
}

void RowsAvx512(uint8_t* px, size_t n, const LinearMatrixTables& t) {
  __m512d m[9];
  for (int k = 0; k < 9; ++k) m[k] = _mm512_set1_pd(t.m[k / 3][k % 3]);
  ForBgrBlocks<16>(px, n, [&t, &m](uint8_t* q) {
    __m512i ch[3], out[3];
    LoadBgr16(q, ch);
    __m256i lo[3], hi[3], a[3], b[3];
    for (int c = 0; c < 3; ++c) a[c] = _mm512_castsi512_si256(ch[c]), b[c] = _mm512_extracti64x4_epi64(ch[c], 1);
    Pixels8(t, m, a, lo);
    Pixels8(t, m, b, hi);
    for (int c = 0; c < 3; ++c) out[c] = _mm512_inserti64x4(_mm512_castsi256_si512(lo[c]), hi[c], 1);
    StoreBgr16(out, q);
  });
}

VYN_AVX512_END
#endif

}  // namespace

void ApplyLinearMatrixReference(uint8_t* px, size_t n, const LinearMatrixTables& t) {
  double products[3][3][256];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 256; ++k) products[i][j][k] = t.m[i][j] * t.linear[j][k];
  for (size_t p = 0; p < n; ++p) {
    uint8_t* q = px + p * 3;
    const int in0 = q[2], in1 = q[1], in2 = q[0];
    for (int i = 0; i < 3; ++i) {
      const double s = products[i][0][in0] + products[i][1][in1] + products[i][2][in2];
      const int32_t idx = !(s > 0) ? 0 : (s >= 1023 ? 1023 : int32_t(s));
      q[2 - i] = t.out[idx];
    }
  }
}

void ApplyLinearMatrix(uint8_t* px, size_t n, const LinearMatrixTables& t) {
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Bw()) return RowsAvx512(px, n, t);
#endif
  ApplyLinearMatrixReference(px, n, t);
}
