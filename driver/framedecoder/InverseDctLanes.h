// The SIMD inverse transform, written once over a vector type: __m128i holds one block, __m256i
// (AVX2, in a file built for it) two blocks, one in each 128-bit half; every operation used works
// within 128-bit halves. The same integer algorithm as InverseDct8x8Scalar with its
// multiplications regrouped into exact 16 x 16 -> 32-bit pair products: every lane's result
// equals the scalar one. Internal linkage on purpose: each file gets the instructions it was built for.
#pragma once
#include <cstdint>
#include <immintrin.h>

namespace {
namespace idctlanes {

inline __m128i UnpackLo16(__m128i a, __m128i b) { return _mm_unpacklo_epi16(a, b); }
inline __m128i UnpackHi16(__m128i a, __m128i b) { return _mm_unpackhi_epi16(a, b); }
inline __m128i UnpackLo32(__m128i a, __m128i b) { return _mm_unpacklo_epi32(a, b); }
inline __m128i UnpackHi32(__m128i a, __m128i b) { return _mm_unpackhi_epi32(a, b); }
inline __m128i UnpackLo64(__m128i a, __m128i b) { return _mm_unpacklo_epi64(a, b); }
inline __m128i UnpackHi64(__m128i a, __m128i b) { return _mm_unpackhi_epi64(a, b); }
inline __m128i Madd(__m128i a, __m128i b) { return _mm_madd_epi16(a, b); }
inline __m128i Add32(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
inline __m128i Sub32(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
template <int n> inline __m128i Srai32(__m128i a) { return _mm_srai_epi32(a, n); }
template <int n> inline __m128i Slli32(__m128i a) { return _mm_slli_epi32(a, n); }
inline __m128i Packs32(__m128i a, __m128i b) { return _mm_packs_epi32(a, b); }
inline __m128i Packus16(__m128i a, __m128i b) { return _mm_packus_epi16(a, b); }
inline void Set32(__m128i& v, int32_t x) { v = _mm_set1_epi32(x); }
inline void SetPair(__m128i& v, int16_t a, int16_t b) { v = _mm_set_epi16(b, a, b, a, b, a, b, a); }

#if defined(__AVX2__)
inline __m256i UnpackLo16(__m256i a, __m256i b) { return _mm256_unpacklo_epi16(a, b); }
inline __m256i UnpackHi16(__m256i a, __m256i b) { return _mm256_unpackhi_epi16(a, b); }
inline __m256i UnpackLo32(__m256i a, __m256i b) { return _mm256_unpacklo_epi32(a, b); }
inline __m256i UnpackHi32(__m256i a, __m256i b) { return _mm256_unpackhi_epi32(a, b); }
inline __m256i UnpackLo64(__m256i a, __m256i b) { return _mm256_unpacklo_epi64(a, b); }
inline __m256i UnpackHi64(__m256i a, __m256i b) { return _mm256_unpackhi_epi64(a, b); }
inline __m256i Madd(__m256i a, __m256i b) { return _mm256_madd_epi16(a, b); }
inline __m256i Add32(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
inline __m256i Sub32(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
template <int n> inline __m256i Srai32(__m256i a) { return _mm256_srai_epi32(a, n); }
template <int n> inline __m256i Slli32(__m256i a) { return _mm256_slli_epi32(a, n); }
inline __m256i Packs32(__m256i a, __m256i b) { return _mm256_packs_epi32(a, b); }
inline __m256i Packus16(__m256i a, __m256i b) { return _mm256_packus_epi16(a, b); }
inline void Set32(__m256i& v, int32_t x) { v = _mm256_set1_epi32(x); }
inline void SetPair(__m256i& v, int16_t a, int16_t b) {
  v = _mm256_set_epi16(b, a, b, a, b, a, b, a, b, a, b, a, b, a, b, a);
}
#endif

template <class V>
inline void Transpose8x8(V r[8]) {
  const V a0 = UnpackLo16(r[0], r[1]), a1 = UnpackHi16(r[0], r[1]);
  const V a2 = UnpackLo16(r[2], r[3]), a3 = UnpackHi16(r[2], r[3]);
  const V a4 = UnpackLo16(r[4], r[5]), a5 = UnpackHi16(r[4], r[5]);
  const V a6 = UnpackLo16(r[6], r[7]), a7 = UnpackHi16(r[6], r[7]);
  const V b0 = UnpackLo32(a0, a2), b1 = UnpackHi32(a0, a2);
  const V b2 = UnpackLo32(a1, a3), b3 = UnpackHi32(a1, a3);
  const V b4 = UnpackLo32(a4, a6), b5 = UnpackHi32(a4, a6);
  const V b6 = UnpackLo32(a5, a7), b7 = UnpackHi32(a5, a7);
  r[0] = UnpackLo64(b0, b4);
  r[1] = UnpackHi64(b0, b4);
  r[2] = UnpackLo64(b1, b5);
  r[3] = UnpackHi64(b1, b5);
  r[4] = UnpackLo64(b2, b6);
  r[5] = UnpackHi64(b2, b6);
  r[6] = UnpackLo64(b3, b7);
  r[7] = UnpackHi64(b3, b7);
}

// One 1-D pass over eight lanes. Results in out[0..7][half] as 32-bit lanes (0: lanes 0-3, 1: lanes 4-7).
template <class V>
inline void Pass(const V in[8], V out[8][2]) {
  V k04p, k04m, k26a, k26b, kT0a, kT0b, kT1a, kT1b, kT2a, kT2b, kT3a, kT3b;
  SetPair(k04p, 8192, 8192);
  SetPair(k04m, 8192, -8192);
  SetPair(k26a, 10703, 4433);
  SetPair(k26b, 4433, -10704);
  SetPair(kT0a, -11363, 9633);
  SetPair(kT0b, -6436, 2260);
  SetPair(kT1a, 9633, 2261);
  SetPair(kT1b, -11362, 6437);
  SetPair(kT2a, -6436, -11362);
  SetPair(kT2b, -2259, 9633);
  SetPair(kT3a, 2260, 6437);
  SetPair(kT3b, 9633, 11363);
  for (int h = 0; h < 2; ++h) {
    const V p04 = h ? UnpackHi16(in[0], in[4]) : UnpackLo16(in[0], in[4]);
    const V p26 = h ? UnpackHi16(in[2], in[6]) : UnpackLo16(in[2], in[6]);
    const V p75 = h ? UnpackHi16(in[7], in[5]) : UnpackLo16(in[7], in[5]);  // t0, t1
    const V p31 = h ? UnpackHi16(in[3], in[1]) : UnpackLo16(in[3], in[1]);  // t2, t3
    const V tmp0 = Madd(p04, k04p), tmp1 = Madd(p04, k04m);
    const V tmp3 = Madd(p26, k26a), tmp2 = Madd(p26, k26b);
    const V tmp10 = Add32(tmp0, tmp3), tmp13 = Sub32(tmp0, tmp3);
    const V tmp11 = Add32(tmp1, tmp2), tmp12 = Sub32(tmp1, tmp2);
    const V t0 = Add32(Madd(p75, kT0a), Madd(p31, kT0b));
    const V t1 = Add32(Madd(p75, kT1a), Madd(p31, kT1b));
    const V t2 = Add32(Madd(p75, kT2a), Madd(p31, kT2b));
    const V t3 = Add32(Madd(p75, kT3a), Madd(p31, kT3b));
    out[0][h] = Add32(tmp10, t3);
    out[7][h] = Sub32(tmp10, t3);
    out[1][h] = Add32(tmp11, t2);
    out[6][h] = Sub32(tmp11, t2);
    out[2][h] = Add32(tmp12, t1);
    out[5][h] = Sub32(tmp12, t1);
    out[3][h] = Add32(tmp13, t0);
    out[4][h] = Sub32(tmp13, t0);
  }
}

// (v + 1024) >> 11 keeping the low 16 bits, as a store into a 16-bit work block does: shifting
// left by 5 first puts exactly those bits in the top half, which the arithmetic shift brings down.
template <class V>
inline V DescaleRows(V lo, V hi) {
  V round;
  Set32(round, 1024);
  lo = Srai32<16>(Slli32<5>(Add32(lo, round)));
  hi = Srai32<16>(Slli32<5>(Add32(hi, round)));
  return Packs32(lo, hi);
}

template <class V>
inline V DescaleSamples(const V r[2]) {
  V round, bias;
  Set32(round, 131072);
  Set32(bias, 128);
  return Packs32(Add32(Srai32<18>(Add32(r[0], round)), bias), Add32(Srai32<18>(Add32(r[1], round)), bias));
}

// v: the eight coefficient rows. out[i]: the samples of rows 2i and 2i + 1.
template <class V>
inline void Transform(V v[8], V out[4]) {
  Transpose8x8(v);  // lanes = rows
  V r[8][2];
  Pass(v, r);
  for (int i = 0; i < 8; ++i) v[i] = DescaleRows(r[i][0], r[i][1]);
  Transpose8x8(v);  // lanes = columns
  Pass(v, r);
  for (int i = 0; i < 4; ++i) out[i] = Packus16(DescaleSamples(r[2 * i]), DescaleSamples(r[2 * i + 1]));
}

}  // namespace idctlanes
}  // namespace
