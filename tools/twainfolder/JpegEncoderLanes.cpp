#include "tools/twainfolder/JpegEncoderLanes.h"

#include <cstring>

#include "platform/cpu/CpuLimit.h"
#include "platform/cpu/TransposeWords8x8.h"
#include "tools/twainfolder/JpegEncoder.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define LANES_TARGET __attribute__((target("avx2")))

namespace twainfolder {
namespace lanes {
namespace {

// Byte shuffles that pick one channel of the even (or odd) pixels of 16 B, G, R pixels from one of
// the three 16-byte loads into the low bytes of eight 16-bit lanes; lanes held elsewhere get 0.
struct ChannelShuffles {
  alignas(16) uint8_t mask[6][3][16];  // [pixel parity * 3 + channel][load]
  ChannelShuffles() {
    for (int parity = 0; parity < 2; ++parity)
      for (int channel = 0; channel < 3; ++channel)
        for (int load = 0; load < 3; ++load)
          for (int lane = 0; lane < 8; ++lane) {
            const int at = 6 * lane + 3 * parity + channel - 16 * load;
            uint8_t* m = mask[parity * 3 + channel][load] + 2 * lane;
            m[0] = at >= 0 && at < 16 ? uint8_t(at) : 0x80;
            m[1] = 0x80;
          }
  }
};
const ChannelShuffles kShuffles;

LANES_TARGET inline __m128i Channel(const __m128i (&v)[3], int which) {
  const uint8_t(*m)[16] = kShuffles.mask[which];
  const __m128i a = _mm_shuffle_epi8(v[0], _mm_load_si128(reinterpret_cast<const __m128i*>(m[0])));
  const __m128i b = _mm_shuffle_epi8(v[1], _mm_load_si128(reinterpret_cast<const __m128i*>(m[1])));
  const __m128i c = _mm_shuffle_epi8(v[2], _mm_load_si128(reinterpret_cast<const __m128i*>(m[2])));
  return _mm_or_si128(_mm_or_si128(a, b), c);
}

LANES_TARGET inline __m128i Pair16(int16_t low, int16_t high) {
  return _mm_set1_epi32(int32_t(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16)));
}

// Sums of two pair products of 16-bit lanes in 32 bits, shifted right, back in 16-bit lanes. Every
// product and sum of the DCT fits 32 bits and every result 16 bits, so the saturating pack keeps
// the values that the scalar form's casts keep.
template <int kShift>
LANES_TARGET inline __m128i Products(__m128i lo1, __m128i hi1, __m128i k1, __m128i lo2, __m128i hi2, __m128i k2) {
  const __m128i lo = _mm_add_epi32(_mm_madd_epi16(lo1, k1), _mm_madd_epi16(lo2, k2));
  const __m128i hi = _mm_add_epi32(_mm_madd_epi16(hi1, k1), _mm_madd_epi16(hi2, k2));
  return _mm_packs_epi32(_mm_srai_epi32(lo, kShift), _mm_srai_epi32(hi, kShift));
}

// The encoder's one-dimensional DCT over x[0] .. x[7], one row or column per lane. The sums of the
// butterflies stay within 16 bits for 8-bit samples in both passes.
template <int kOddShift, int kEvenShift>
LANES_TARGET inline void Dct8Lanes(__m128i (&x)[8]) {
  const __m128i s07 = _mm_add_epi16(x[0], x[7]), d07 = _mm_sub_epi16(x[0], x[7]);
  const __m128i s16 = _mm_add_epi16(x[1], x[6]), d16 = _mm_sub_epi16(x[1], x[6]);
  const __m128i s25 = _mm_add_epi16(x[2], x[5]), d25 = _mm_sub_epi16(x[2], x[5]);
  const __m128i s34 = _mm_add_epi16(x[3], x[4]), d34 = _mm_sub_epi16(x[3], x[4]);
  const __m128i t0 = _mm_add_epi16(s07, s34), t3 = _mm_sub_epi16(s07, s34);
  const __m128i t1 = _mm_add_epi16(s16, s25), t2 = _mm_sub_epi16(s16, s25);
  x[0] = _mm_srai_epi16(_mm_add_epi16(t0, t1), kEvenShift);
  x[4] = _mm_srai_epi16(_mm_sub_epi16(t0, t1), kEvenShift);
  const __m128i zero = _mm_setzero_si128();
  const __m128i t23lo = _mm_unpacklo_epi16(t2, t3), t23hi = _mm_unpackhi_epi16(t2, t3);
  x[2] = Products<kOddShift>(t23lo, t23hi, Pair16(554, 1338), zero, zero, zero);
  x[6] = Products<kOddShift>(t23lo, t23hi, Pair16(-1338, 554), zero, zero, zero);
  const __m128i alo = _mm_unpacklo_epi16(d07, d16), ahi = _mm_unpackhi_epi16(d07, d16);
  const __m128i blo = _mm_unpacklo_epi16(d25, d34), bhi = _mm_unpackhi_epi16(d25, d34);
  x[1] = Products<kOddShift>(alo, ahi, Pair16(1420, 1204), blo, bhi, Pair16(805, 283));
  x[3] = Products<kOddShift>(alo, ahi, Pair16(1204, -283), blo, bhi, Pair16(-1420, -805));
  x[5] = Products<kOddShift>(alo, ahi, Pair16(805, -1420), blo, bhi, Pair16(283, 1204));
  x[7] = Products<kOddShift>(alo, ahi, Pair16(283, -805), blo, bhi, Pair16(1204, -1420));
}

LANES_TARGET int ConvertPairsAvx2(const uint8_t* bgr, uint8_t* out, int pairs) {
  const __m128i k29 = _mm_set1_epi16(29), k150 = _mm_set1_epi16(150), k77 = _mm_set1_epi16(77);
  const __m128i k128 = _mm_set1_epi16(128), k43 = _mm_set1_epi16(43), k85 = _mm_set1_epi16(85);
  const __m128i k21 = _mm_set1_epi16(21), k107 = _mm_set1_epi16(107);
  int done = 0;
  for (; done + 8 <= pairs; done += 8, bgr += 48, out += 32) {
    // All three loads before the store: the output may overwrite what was just read.
    const __m128i v[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 16)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 32))};
    const __m128i b0 = Channel(v, 0), g0 = Channel(v, 1), r0 = Channel(v, 2);
    const __m128i b1 = Channel(v, 3), g1 = Channel(v, 4), r1 = Channel(v, 5);
    // Y's sum stays below 2^16 and is taken unsigned; the chroma sums lie within +-32640.
    const __m128i y0 = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(b0, k29), _mm_mullo_epi16(g0, k150)), _mm_mullo_epi16(r0, k77)), 8);
    const __m128i y1 = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(b1, k29), _mm_mullo_epi16(g1, k150)), _mm_mullo_epi16(r1, k77)), 8);
    const __m128i cb = _mm_add_epi16(
        _mm_srai_epi16(
            _mm_sub_epi16(_mm_sub_epi16(_mm_mullo_epi16(b0, k128), _mm_mullo_epi16(r0, k43)), _mm_mullo_epi16(g0, k85)),
            8),
        k128);
    const __m128i cr = _mm_add_epi16(
        _mm_srai_epi16(
            _mm_sub_epi16(_mm_sub_epi16(_mm_mullo_epi16(r0, k128), _mm_mullo_epi16(b0, k21)), _mm_mullo_epi16(g0, k107)),
            8),
        k128);
    const __m128i ycb = _mm_unpacklo_epi8(_mm_packus_epi16(y0, y0), _mm_packus_epi16(cb, cb));
    const __m128i ycr = _mm_unpacklo_epi8(_mm_packus_epi16(y1, y1), _mm_packus_epi16(cr, cr));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(ycb, ycr));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(ycb, ycr));
  }
  return done;
}

LANES_TARGET void GatherPairBlocksAvx2(const uint8_t* row, ptrdiff_t rowStep, int16_t (*blocks)[64]) {
  const __m128i low = _mm_set1_epi16(0x00FF), lowOfWord = _mm_set1_epi32(0xFF), k128 = _mm_set1_epi16(128);
  for (int y = 0; y < 8; ++y, row += rowStep) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
    const __m128i yl = _mm_sub_epi16(_mm_and_si128(a, low), k128);
    const __m128i yr = _mm_sub_epi16(_mm_and_si128(b, low), k128);
    const __m128i cb = _mm_sub_epi16(_mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, 8), lowOfWord),
                                                     _mm_and_si128(_mm_srli_epi32(b, 8), lowOfWord)),
                                     k128);
    const __m128i cr = _mm_sub_epi16(_mm_packs_epi32(_mm_srli_epi32(a, 24), _mm_srli_epi32(b, 24)), k128);
    _mm_store_si128(reinterpret_cast<__m128i*>(blocks[0] + 8 * y), yl);
    _mm_store_si128(reinterpret_cast<__m128i*>(blocks[1] + 8 * y), yr);
    _mm_store_si128(reinterpret_cast<__m128i*>(blocks[2] + 8 * y), cb);
    _mm_store_si128(reinterpret_cast<__m128i*>(blocks[3] + 8 * y), cr);
  }
}

LANES_TARGET uint64_t DctQuantiseAvx2(const int16_t* block, const uint16_t* recip, int16_t* zigzag) {
  __m128i v[8];
  for (int i = 0; i < 8; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
  // Rows first: with the rows across the lanes, then back to the natural layout for the columns.
  TransposeWords8x8(v);
  Dct8Lanes<10, 0>(v);
  TransposeWords8x8(v);
  Dct8Lanes<13, 3>(v);
  // (c r + 16384) >> 15 is the rounded high half of the product; the reciprocals stay below 2^15.
  alignas(16) int16_t natural[64];
  for (int i = 0; i < 8; ++i)
    _mm_store_si128(reinterpret_cast<__m128i*>(natural + 8 * i),
                    _mm_mulhrs_epi16(v[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(recip + 8 * i))));
  for (int k = 0; k < 64; ++k) zigzag[k] = natural[JpegEncoder::kZigzag[k]];
  uint64_t zeros = 0;
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zigzag + 16 * i)), zero);
    const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zigzag + 16 * i + 8)), zero);
    zeros |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_packs_epi16(a, b)))) << (16 * i);
  }
  return ~zeros;
}

}  // namespace

bool Available() { return HasAvx2(); }
int ConvertPairs(const uint8_t* bgr, uint8_t* out, int pairs) { return ConvertPairsAvx2(bgr, out, pairs); }
void GatherPairBlocks(const uint8_t* row, ptrdiff_t rowStep, int16_t (*blocks)[64]) {
  GatherPairBlocksAvx2(row, rowStep, blocks);
}
uint64_t DctQuantise(const int16_t* block, const uint16_t* recip, int16_t* zigzag) {
  return DctQuantiseAvx2(block, recip, zigzag);
}

}  // namespace lanes
}  // namespace twainfolder

#else

namespace twainfolder {
namespace lanes {
bool Available() { return false; }
int ConvertPairs(const uint8_t*, uint8_t*, int) { return 0; }
void GatherPairBlocks(const uint8_t*, ptrdiff_t, int16_t (*)[64]) {}
uint64_t DctQuantise(const int16_t*, const uint16_t*, int16_t*) { return 0; }
}  // namespace lanes
}  // namespace twainfolder

#endif
