// Rows of the gradient-selective smoothing sixteen samples at a time (AVX-512): the eight
// gradients of both site kinds in 32-bit lanes (each at most 6 x 255^2), the kind of each column
// picked by its parity, the threshold in double lanes as the window form computes it (no
// saturation can apply within the limits the caller checks), the kept samples summed and their
// mean by an exact reciprocal multiply: (sum x ceil(2^16 / count)) >> 16 is sum / count for every
// sum up to 9 x 255 and count up to 9.
#include "engine/ip/GradientSmoothRows.h"

#include <immintrin.h>

#include "engine/common/TargetRegions.h"
#include "platform/cpu/CpuLimit.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX512_BEGIN

struct Window {
  const uint8_t* row[5];  // rows i - 2 .. i + 2 at the block's first column
  __attribute__((always_inline)) __m512i P(int dy, int dx) const {
    return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row[2 + dy] + dx)));
  }
};

__attribute__((always_inline)) inline __m512i S(__m512i a, __m512i b) {
  const __m512i d = _mm512_sub_epi32(a, b);
  return _mm512_mullo_epi32(d, d);
}
__attribute__((always_inline)) inline __m512i H(__m512i a, __m512i b) { return _mm512_srli_epi32(S(a, b), 1); }
__attribute__((always_inline)) inline __m512i Add(__m512i a, __m512i b) { return _mm512_add_epi32(a, b); }

void Block16(const Window& w, __mmask16 green, __m512d k1, __m512d k2, __m512d r, uint8_t* out) {
  const __m512i c = w.P(0, 0);
  __m512i g[8], sample[8];
  g[0] = Add(Add(Add(S(w.P(-2, 0), c), S(w.P(-1, 0), w.P(1, 0))), Add(H(w.P(-2, -1), w.P(0, -1)), H(w.P(-2, 1), w.P(0, 1)))),
             Add(H(w.P(-1, -1), w.P(1, -1)), H(w.P(-1, 1), w.P(1, 1))));
  g[1] = Add(Add(Add(S(w.P(0, 2), c), S(w.P(0, 1), w.P(0, -1))), Add(H(w.P(-1, 1), w.P(-1, -1)), H(w.P(-1, 2), w.P(-1, 0)))),
             Add(H(w.P(1, 1), w.P(1, -1)), H(w.P(1, 2), w.P(1, 0))));
  g[2] = Add(Add(Add(S(w.P(2, 0), c), S(w.P(1, 0), w.P(-1, 0))), Add(H(w.P(2, -1), w.P(0, -1)), H(w.P(2, 1), w.P(0, 1)))),
             Add(H(w.P(1, 1), w.P(-1, 1)), H(w.P(1, -1), w.P(-1, -1))));
  g[3] = Add(Add(Add(S(w.P(0, -2), c), S(w.P(0, -1), w.P(0, 1))), Add(H(w.P(1, -1), w.P(1, 1)), H(w.P(1, -2), w.P(1, 0)))),
             Add(H(w.P(-1, -1), w.P(-1, 1)), H(w.P(-1, -2), w.P(-1, 0))));
  // Red and blue sites: the diagonals at distance two.
  const __m512i rb[4] = {
      Add(Add(Add(S(w.P(-2, 2), c), S(w.P(-1, 1), w.P(1, -1))), Add(H(w.P(0, 1), w.P(1, 0)), H(w.P(-1, 2), w.P(0, 1)))),
          Add(H(w.P(-1, 0), w.P(0, -1)), H(w.P(-2, 1), w.P(-1, 0)))),
      Add(Add(Add(S(w.P(2, 2), c), S(w.P(1, 1), w.P(-1, -1))), Add(H(w.P(2, 1), w.P(1, 0)), H(w.P(1, 2), w.P(0, 1)))),
          Add(H(w.P(1, 0), w.P(0, -1)), H(w.P(0, 1), w.P(-1, 0)))),
      Add(Add(Add(S(w.P(-2, -2), c), S(w.P(-1, -1), w.P(1, 1))), Add(H(w.P(0, -1), w.P(1, 0)), H(w.P(-1, 0), w.P(0, 1)))),
          Add(H(w.P(-1, -2), w.P(0, -1)), H(w.P(-2, -1), w.P(-1, 0)))),
      Add(Add(Add(S(w.P(2, -2), c), S(w.P(1, -1), w.P(-1, 1))), Add(H(w.P(0, -1), w.P(-1, 0)), H(w.P(2, -1), w.P(1, 0)))),
          Add(H(w.P(1, 0), w.P(0, 1)), H(w.P(1, -2), w.P(0, -1))))};
  // Green sites: the diagonal neighbours.
  const __m512i gg[4] = {
      Add(Add(S(w.P(-1, 1), c), S(w.P(-2, 2), w.P(-1, 1))), Add(S(w.P(-2, 1), w.P(0, -1)), S(w.P(-1, 2), w.P(1, 0)))),
      Add(Add(S(w.P(1, 1), c), S(w.P(2, 2), w.P(1, 1))), Add(S(w.P(2, 1), w.P(0, -1)), S(w.P(1, 2), w.P(-1, 0)))),
      Add(Add(S(w.P(-1, -1), c), S(w.P(-2, -2), w.P(-1, -1))), Add(S(w.P(-2, -1), w.P(0, 1)), S(w.P(-1, -2), w.P(1, 0)))),
      Add(Add(S(w.P(1, -1), c), S(w.P(2, -2), w.P(1, -1))), Add(S(w.P(2, -1), w.P(0, 1)), S(w.P(1, -2), w.P(-1, 0))))};
  const __m512i rbSample[4] = {w.P(-2, 2), w.P(2, 2), w.P(-2, -2), w.P(2, -2)};
  const __m512i gSample[4] = {w.P(-1, 1), w.P(1, 1), w.P(-1, -1), w.P(1, -1)};
  sample[0] = w.P(-2, 0), sample[1] = w.P(0, 2), sample[2] = w.P(2, 0), sample[3] = w.P(0, -2);
  for (int k = 0; k < 4; ++k) {
    g[4 + k] = _mm512_mask_mov_epi32(rb[k], green, gg[k]);
    sample[4 + k] = _mm512_mask_mov_epi32(rbSample[k], green, gSample[k]);
  }
  __m512i lo = g[0], hi = g[0];
  for (int k = 1; k < 8; ++k) lo = _mm512_min_epi32(lo, g[k]), hi = _mm512_max_epi32(hi, g[k]);
  // trunc((hi - lo) x k2 + lo x k1 + r), at least lo + 1.
  const __m512i spread = _mm512_sub_epi32(hi, lo);
  __m256i half[2];
  for (int h = 0; h < 2; ++h) {
    const __m256i s = h ? _mm512_extracti64x4_epi64(spread, 1) : _mm512_castsi512_si256(spread);
    const __m256i l = h ? _mm512_extracti64x4_epi64(lo, 1) : _mm512_castsi512_si256(lo);
    const __m512d v = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(s), k2), _mm512_mul_pd(_mm512_cvtepi32_pd(l), k1)), r);
    half[h] = _mm512_cvttpd_epi32(v);
  }
  __m512i t = _mm512_inserti64x4(_mm512_castsi256_si512(half[0]), half[1], 1);
  t = _mm512_max_epi32(t, _mm512_add_epi32(lo, _mm512_set1_epi32(1)));
  __m512i sum = c, count = _mm512_set1_epi32(1);
  for (int k = 0; k < 8; ++k) {
    const __mmask16 keep = _mm512_cmplt_epi32_mask(g[k], t);
    sum = _mm512_mask_add_epi32(sum, keep, sum, sample[k]);
    count = _mm512_mask_add_epi32(count, keep, count, _mm512_set1_epi32(1));
  }
  const __m512i reciprocals = _mm512_setr_epi32(0, 65536, 32768, 21846, 16384, 13108, 10923, 9363, 8192, 7282, 0, 0, 0, 0, 0, 0);
  const __m512i mean = _mm512_srli_epi32(_mm512_mullo_epi32(sum, _mm512_permutexvar_epi32(count, reciprocals)), 16);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_cvtepi32_epi8(mean));
}

void RowAvx512(const uint8_t* const rows[5], int32_t w, int greenParity, double k1, double k2, double r, uint8_t* out) {
  const __m512d a = _mm512_set1_pd(k1), b = _mm512_set1_pd(k2), c = _mm512_set1_pd(r);
  const __mmask16 greens = greenParity ? 0xAAAA : 0x5555;  // lane i is column x + i, x even
  const int32_t end = w - 2;
  for (int32_t x = 2;; x += 16) {
    if (x + 16 > end) x = end - 16;
    Window win;
    for (int k = 0; k < 5; ++k) win.row[k] = rows[k] + x;
    Block16(win, (x & 1) ? __mmask16(~greens) : greens, a, b, c, out + x);
    if (x + 16 == end) break;
  }
}

VYN_AVX512_END
#endif

}  // namespace

bool GradientSmoothRowFits(int32_t w, double k1, double k2, double r) {
#if defined(__x86_64__) || defined(__i386__)
  // |k1|, |k2| up to 2^10 and |r| up to 2^29 keep the threshold of gradients below 2^19 inside the
  // 32-bit range.
  return HasAvx512Bw() && w >= 20 && k1 >= -1024 && k1 <= 1024 && k2 >= -1024 && k2 <= 1024 && r >= -536870912.0 &&
         r <= 536870912.0;
#else
  (void)w, (void)k1, (void)k2, (void)r;
  return false;
#endif
}

void GradientSmoothRow(const uint8_t* const rows[5], int32_t w, int greenParity, double k1, double k2, double r,
                       uint8_t* out) {
#if defined(__x86_64__) || defined(__i386__)
  RowAvx512(rows, w, greenParity, k1, k2, r, out);
#else
  (void)rows, (void)w, (void)greenParity, (void)k1, (void)k2, (void)r, (void)out;
#endif
}
