#include "engine/ip/demosaic/DemosaicBilinear.h"

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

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

// B, G and R of the pixels of one site from the neighbour terms of their columns, in vectors of
// any width (taken by reference: the vector types cross no call boundary by value).
template <int Site, typename V>
inline void SiteChannels(const V& own, const V& cross, const V& diag, const V& horizontal, const V& vertical, V& b,
                         V& g, V& r) {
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

// Where a block stands in its row: inside it reads its neighbour columns at fixed offsets; at the
// frame's first or last column it takes them mirrored from its own lanes.
enum BlockEdge { kInside, kMirrorLeft, kMirrorRight };

// A frame row of at least 18 columns in blocks of `Lanes` (16 or 32) pixels at even columns: the
// first and, in even-width rows, the last block mirror the frame edge in their lanes; an odd-width
// row's last column is the reference's. The last block may overlap the one before it: both give
// the same bytes for the columns they share.
template <int Lanes, typename Block>
__attribute__((always_inline)) inline void BlockRow(int32_t width, Block block) {
  const int32_t lastStart = (width - Lanes) & ~1;
  block(0, std::integral_constant<int, kMirrorLeft>());
  for (int32_t x = Lanes; x < lastStart; x += Lanes) block(x, std::integral_constant<int, kInside>());
  if (width & 1) block(lastStart, std::integral_constant<int, kInside>());
  else block(lastStart, std::integral_constant<int, kMirrorRight>());
}

// The narrowest row the block rows take: the last block starts after the first column.
constexpr int32_t BlockRowMinWidth(int Lanes) { return Lanes + 2; }

// SSE2, the x86-64 baseline: the sums of the 16-pixel blocks in two vectors of eight lanes.
inline __m128i Load8(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The sums of eight pixels from column x (even) on: B, G and R words of 0..255 by site E's rule
// (`even`, to be taken at the even columns) and by site O's (`odd`); the store takes each site's
// words from its own columns' halves of the lanes. `seen` collects every sample
// of the middle row the block reads.
struct SiteWords {
  __m128i b, g, r;
};
template <int E, int O, int Edge>
inline void BilinearChannels8(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t x, __m128i& seen,
                              SiteWords& even, SiteWords& odd) {
  const __m128i c = Load8(mid + x), u = Load8(up + x), d = Load8(dn + x);
  __m128i left, right, upLeft, upRight, dnLeft, dnRight;
  if (Edge == kMirrorLeft) {
    // Lanes shifted up by one, and column -1 taken as column 1.
    const __m128i firstWord = _mm_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0);
    auto shiftUp = [&](__m128i v, __m128i next) {
      return _mm_or_si128(_mm_slli_si128(v, 2), _mm_and_si128(next, firstWord));
    };
    right = Load8(mid + x + 1);
    upRight = Load8(up + x + 1);
    dnRight = Load8(dn + x + 1);
    left = shiftUp(c, right);
    upLeft = shiftUp(u, upRight);
    dnLeft = shiftUp(d, dnRight);
  } else {
    left = Load8(mid + x - 1);
    upLeft = Load8(up + x - 1);
    dnLeft = Load8(dn + x - 1);
    if (Edge == kMirrorRight) {
      // Lanes shifted down by one, and the column after the last taken as the one before it.
      const __m128i lastWord = _mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, -1);
      auto shiftDown = [&](__m128i v, __m128i previous) {
        return _mm_or_si128(_mm_srli_si128(v, 2), _mm_and_si128(previous, lastWord));
      };
      right = shiftDown(c, left);
      upRight = shiftDown(u, upLeft);
      dnRight = shiftDown(d, dnLeft);
    } else {
      right = Load8(mid + x + 1);
      upRight = Load8(up + x + 1);
      dnRight = Load8(dn + x + 1);
    }
  }
  seen = _mm_or_si128(seen, _mm_or_si128(c, _mm_or_si128(left, right)));
  const __m128i vSum = _mm_add_epi16(u, d), hSum = _mm_add_epi16(left, right);
  const __m128i dSum = _mm_add_epi16(_mm_add_epi16(upLeft, upRight), _mm_add_epi16(dnLeft, dnRight));
  const __m128i own = _mm_srli_epi16(c, 6);
  const __m128i cross = _mm_srli_epi16(_mm_add_epi16(vSum, hSum), 8);
  const __m128i diag = _mm_srli_epi16(dSum, 8);
  const __m128i horizontal = _mm_srli_epi16(hSum, 7), vertical = _mm_srli_epi16(vSum, 7);
  SiteChannels<E>(own, cross, diag, horizontal, vertical, even.b, even.g, even.r);
  SiteChannels<O>(own, cross, diag, horizontal, vertical, odd.b, odd.g, odd.r);
}

// Sixteen pixels from column x (even) on in two halves; only the first mirrors the frame's first
// column and only the second its last. A block that ends the row writes nothing past it.
template <int E, int O, int Edge>
inline void BilinearBlock16Sse2(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t x, uint8_t* row,
                                __m128i& seen) {
  SiteWords even, odd;
  BilinearChannels8<E, O, Edge == kMirrorLeft ? kMirrorLeft : kInside>(up, mid, dn, x, seen, even, odd);
  StoreBgrPairs8<true, false>(row + 3 * x, even.b, even.g, even.r, odd.b, odd.g, odd.r);
  BilinearChannels8<E, O, Edge == kMirrorRight ? kMirrorRight : kInside>(up, mid, dn, x + 8, seen, even, odd);
  StoreBgrPairs8<true, Edge == kMirrorRight>(row + 3 * (x + 8), even.b, even.g, even.r, odd.b, odd.g, odd.r);
}

// False when the row held a sample wider than 14 bits: its bytes are then not the reference's.
template <int E, int O>
bool BilinearRowSse2(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t width, uint8_t* row) {
  if (width < BlockRowMinWidth(16)) {
    BilinearRow<E, O>(up, mid, dn, width, row);
    return true;
  }
  __m128i seen = _mm_setzero_si128();
  BlockRow<16>(width, [&](int32_t x, auto edge) {
    BilinearBlock16Sse2<E, O, decltype(edge)::value>(up, mid, dn, x, row, seen);
  });
  if (width & 1) PixelAt<E>(up, mid, dn, width - 1, width, row);
  const __m128i wide = _mm_and_si128(seen, _mm_set1_epi16(static_cast<int16_t>(kWideSampleBits)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(wide, _mm_setzero_si128())) == 0xFFFF;
}

#pragma GCC push_options
#pragma GCC target("avx2")
#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // nothing of this section crosses a library boundary

inline __m256i Load16(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Sixteen 16-bit lanes of 0..255 as 16 bytes.
inline __m128i PackBytes(__m256i v) {
  return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// Sixteen pixels from column x (even) on, as B, G and R words of 0..255: the blend picks site E's
// sums for the even columns and site O's for the odd ones. `seen` collects every sample of the
// middle row the block reads.
template <int E, int O, int Edge>
inline void BilinearChannels16(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t x, __m256i& seen,
                               __m256i& b, __m256i& g, __m256i& r) {
  const __m256i c = Load16(mid + x), u = Load16(up + x), d = Load16(dn + x);
  __m256i left, right, upLeft, upRight, dnLeft, dnRight;
  if (Edge == kMirrorLeft) {
    // Lanes shifted up by one, and column -1 taken as column 1.
    const __m256i firstWord = _mm256_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto shiftUp = [&](__m256i v, __m256i next) {
      const __m256i shifted = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 14);
      return _mm256_blendv_epi8(shifted, next, firstWord);
    };
    right = Load16(mid + x + 1);
    upRight = Load16(up + x + 1);
    dnRight = Load16(dn + x + 1);
    left = shiftUp(c, right);
    upLeft = shiftUp(u, upRight);
    dnLeft = shiftUp(d, dnRight);
  } else {
    left = Load16(mid + x - 1);
    upLeft = Load16(up + x - 1);
    dnLeft = Load16(dn + x - 1);
    if (Edge == kMirrorRight) {
      // Lanes shifted down by one, and the column after the last taken as the one before it.
      const __m256i lastWord = _mm256_setr_epi16(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
      auto shiftDown = [&](__m256i v, __m256i previous) {
        const __m256i shifted = _mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, 2);
        return _mm256_blendv_epi8(shifted, previous, lastWord);
      };
      right = shiftDown(c, left);
      upRight = shiftDown(u, upLeft);
      dnRight = shiftDown(d, dnLeft);
    } else {
      right = Load16(mid + x + 1);
      upRight = Load16(up + x + 1);
      dnRight = Load16(dn + x + 1);
    }
  }
  seen = _mm256_or_si256(seen, _mm256_or_si256(c, _mm256_or_si256(left, right)));
  const __m256i vSum = _mm256_add_epi16(u, d), hSum = _mm256_add_epi16(left, right);
  const __m256i dSum = _mm256_add_epi16(_mm256_add_epi16(upLeft, upRight), _mm256_add_epi16(dnLeft, dnRight));
  const __m256i own = _mm256_srli_epi16(c, 6);
  const __m256i cross = _mm256_srli_epi16(_mm256_add_epi16(vSum, hSum), 8);
  const __m256i diag = _mm256_srli_epi16(dSum, 8);
  const __m256i horizontal = _mm256_srli_epi16(hSum, 7), vertical = _mm256_srli_epi16(vSum, 7);
  __m256i be, ge, re, bo, go, ro;
  SiteChannels<E>(own, cross, diag, horizontal, vertical, be, ge, re);
  SiteChannels<O>(own, cross, diag, horizontal, vertical, bo, go, ro);
  // Even lanes (even columns) from the first site, odd lanes from the second.
  constexpr int kEvenLanes = 0x55;
  b = _mm256_blend_epi16(bo, be, kEvenLanes);
  g = _mm256_blend_epi16(go, ge, kEvenLanes);
  r = _mm256_blend_epi16(ro, re, kEvenLanes);
}

template <int E, int O, int Edge>
inline void BilinearBlock16(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t x, uint8_t* row,
                            __m256i& seen) {
  __m256i b, g, r;
  BilinearChannels16<E, O, Edge>(up, mid, dn, x, seen, b, g, r);
  StoreBgr16(row + 3 * x, PackBytes(b), PackBytes(g), PackBytes(r));
}

// The byte shuffles of the 32-pixel store. Each 128-bit lane holds 16 pixels of one channel;
// `spread` moves the byte of pixel i to (3i + channel) mod 16, where that channel's bytes fall in
// every 16-byte piece of the interleaved output (3 and 16 share no factor, so each channel's
// bytes land once each), and `pick` selects G (first) and R (second) for output piece k.
struct Interleave16Pair {
  alignas(32) uint8_t spread[3][32];
  alignas(32) uint8_t pick[3][2][32];
};
constexpr Interleave16Pair MakeInterleave16Pair() {
  Interleave16Pair t{};
  for (int lane = 0; lane < 32; lane += 16)
    for (int i = 0; i < 16; ++i) {
      for (int channel = 0; channel < 3; ++channel)
        t.spread[channel][lane + (3 * i + channel) % 16] = static_cast<uint8_t>(i);
      for (int k = 0; k < 3; ++k) {
        const int channel = (16 * k + i) % 3;
        t.pick[k][0][lane + i] = channel == 1 ? 0xFF : 0;
        t.pick[k][1][lane + i] = channel == 2 ? 0xFF : 0;
      }
    }
  return t;
}
constexpr Interleave16Pair kInterleave16Pair = MakeInterleave16Pair();

inline __m256i Mask32(const uint8_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }

// Words of pixels 0..15 in `low` and 16..31 in `high` as bytes, pixels 0..15 in the first lane.
inline __m256i PackPair(__m256i low, __m256i high) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
}

// Thirty-two pixels whose B, G and R bytes hold pixels 0..15 in the first lane and 16..31 in the
// second, as 96 interleaved bytes: three in-lane shuffles and two byte blends a piece, where the
// 16-pixel store takes nine shuffles.
inline void StoreBgr32(uint8_t* out, __m256i b, __m256i g, __m256i r) {
  const Interleave16Pair& t = kInterleave16Pair;
  const __m256i bs = _mm256_shuffle_epi8(b, Mask32(t.spread[0]));
  const __m256i gs = _mm256_shuffle_epi8(g, Mask32(t.spread[1]));
  const __m256i rs = _mm256_shuffle_epi8(r, Mask32(t.spread[2]));
  auto piece = [&](int k) {
    return _mm256_blendv_epi8(_mm256_blendv_epi8(bs, gs, Mask32(t.pick[k][0])), rs, Mask32(t.pick[k][1]));
  };
  // Piece k of each lane: bytes 16k.. of pixels 0..15 (first lane) and of pixels 16..31.
  const __m256i p0 = piece(0), p1 = piece(1), p2 = piece(2);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(p0, p1, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_blend_epi32(p2, p0, 0xF0));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm256_permute2x128_si256(p1, p2, 0x31));
}

// Thirty-two pixels from column x (even) on, as two 16-pixel halves; only the first half mirrors
// the frame's first column and only the second its last.
template <int E, int O, int Edge>
inline void BilinearBlock32Avx2(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t x, uint8_t* row,
                                __m256i& seen) {
  __m256i b0, g0, r0, b1, g1, r1;
  BilinearChannels16<E, O, Edge == kMirrorLeft ? kMirrorLeft : kInside>(up, mid, dn, x, seen, b0, g0, r0);
  BilinearChannels16<E, O, Edge == kMirrorRight ? kMirrorRight : kInside>(up, mid, dn, x + 16, seen, b1, g1, r1);
  StoreBgr32(row + 3 * x, PackPair(b0, b1), PackPair(g0, g1), PackPair(r0, r1));
}

// False when the row held a sample wider than 14 bits: its bytes are then not the reference's.
template <int E, int O>
bool BilinearRowAvx2(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t width, uint8_t* row) {
  if (width < BlockRowMinWidth(16)) {
    BilinearRow<E, O>(up, mid, dn, width, row);
    return true;
  }
  __m256i seen = _mm256_setzero_si256();
  if (width < BlockRowMinWidth(32)) {
    BlockRow<16>(width, [&](int32_t x, auto edge) {
      BilinearBlock16<E, O, decltype(edge)::value>(up, mid, dn, x, row, seen);
    });
  } else {
    BlockRow<32>(width, [&](int32_t x, auto edge) {
      BilinearBlock32Avx2<E, O, decltype(edge)::value>(up, mid, dn, x, row, seen);
    });
  }
  if (width & 1) PixelAt<E>(up, mid, dn, width - 1, width, row);
  const __m256i wide = _mm256_and_si256(seen, _mm256_set1_epi16(static_cast<int16_t>(kWideSampleBits)));
  return _mm256_testz_si256(wide, wide) != 0;
}

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vbmi")
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vbmi"))), apply_to = function)
#endif

inline __m512i Load32(const uint16_t* p) { return _mm512_loadu_si512(p); }

// Byte permutes that interleave the low bytes of 32 B, G and R words into 96 bytes: `first` and
// `second` pick B and G (a byte of the pair B | G), `redFirst` and `redSecond` pick R.
// `mirrorLeft` and `mirrorRight` move 32 words up or down by one lane, the lane left over taking
// the word the frame's mirror puts there.
struct Interleave32 {
  __m512i first, second, redFirst, redSecond, mirrorLeft, mirrorRight;
  __mmask64 redLanesFirst, redLanesSecond;
  Interleave32() {
    alignas(64) uint16_t toLeft[32], toRight[32];
    for (int i = 0; i < 32; ++i) {
      toLeft[i] = static_cast<uint16_t>(i == 0 ? 1 : i - 1);
      toRight[i] = static_cast<uint16_t>(i == 31 ? 30 : i + 1);
    }
    mirrorLeft = _mm512_load_si512(toLeft);
    mirrorRight = _mm512_load_si512(toRight);
    alignas(64) uint8_t bg[2][64], red[2][64];
    uint64_t mask[2] = {0, 0};
    for (int j = 0; j < 96; ++j) {
      const int pixel = j / 3, channel = j % 3, half = j / 64, lane = j % 64;
      bg[half][lane] = static_cast<uint8_t>(channel == 1 ? 64 + 2 * pixel : 2 * pixel);
      red[half][lane] = static_cast<uint8_t>(2 * pixel);
      if (channel == 2) mask[half] |= uint64_t(1) << lane;
    }
    first = _mm512_load_si512(bg[0]);
    second = _mm512_load_si512(bg[1]);
    redFirst = _mm512_load_si512(red[0]);
    redSecond = _mm512_load_si512(red[1]);
    redLanesFirst = mask[0];
    redLanesSecond = mask[1];
  }
};

// Thirty-two pixels from column x (even) on: the same sums as the 16-pixel blocks, in twice the lanes.
template <int E, int O, int Edge>
inline void BilinearBlock32(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t x, uint8_t* row,
                            const Interleave32& weave, __m512i& seen512) {
  const __m512i c = Load32(mid + x), u = Load32(up + x), d = Load32(dn + x);
  __m512i left, right, upLeft, upRight, dnLeft, dnRight;
  if (Edge == kMirrorLeft) {
    left = _mm512_permutexvar_epi16(weave.mirrorLeft, c);
    upLeft = _mm512_permutexvar_epi16(weave.mirrorLeft, u);
    dnLeft = _mm512_permutexvar_epi16(weave.mirrorLeft, d);
  } else {
    left = Load32(mid + x - 1);
    upLeft = Load32(up + x - 1);
    dnLeft = Load32(dn + x - 1);
  }
  if (Edge == kMirrorRight) {
    right = _mm512_permutexvar_epi16(weave.mirrorRight, c);
    upRight = _mm512_permutexvar_epi16(weave.mirrorRight, u);
    dnRight = _mm512_permutexvar_epi16(weave.mirrorRight, d);
  } else {
    right = Load32(mid + x + 1);
    upRight = Load32(up + x + 1);
    dnRight = Load32(dn + x + 1);
  }
  seen512 = _mm512_ternarylogic_epi64(seen512, c, _mm512_or_si512(left, right), 0xFE);
  const __m512i vSum = _mm512_add_epi16(u, d), hSum = _mm512_add_epi16(left, right);
  const __m512i dSum = _mm512_add_epi16(_mm512_add_epi16(upLeft, upRight), _mm512_add_epi16(dnLeft, dnRight));
  const __m512i own = _mm512_srli_epi16(c, 6);
  const __m512i cross = _mm512_srli_epi16(_mm512_add_epi16(vSum, hSum), 8);
  const __m512i diag = _mm512_srli_epi16(dSum, 8);
  const __m512i horizontal = _mm512_srli_epi16(hSum, 7), vertical = _mm512_srli_epi16(vSum, 7);
  __m512i be, ge, re, bo, go, ro;
  SiteChannels<E>(own, cross, diag, horizontal, vertical, be, ge, re);
  SiteChannels<O>(own, cross, diag, horizontal, vertical, bo, go, ro);
  // Even lanes (even columns) from the first site, odd lanes from the second.
  constexpr __mmask32 kEvenLanes = 0x55555555u;
  const __m512i b = _mm512_mask_blend_epi16(kEvenLanes, bo, be);
  const __m512i g = _mm512_mask_blend_epi16(kEvenLanes, go, ge);
  const __m512i r = _mm512_mask_blend_epi16(kEvenLanes, ro, re);
  uint8_t* o = row + 3 * x;
  const __m512i out0 = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(b, weave.first, g),
                                                    weave.redLanesFirst, weave.redFirst, r);
  const __m512i out1 = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(b, weave.second, g),
                                                    weave.redLanesSecond, weave.redSecond, r);
  _mm512_storeu_si512(o, out0);
  _mm512_mask_storeu_epi8(o + 64, 0xFFFFFFFFull, out1);
}

// A frame row in 32-pixel blocks where it is wide enough, else in 16-pixel ones.
template <int E, int O>
bool BilinearRowAvx512(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t width, uint8_t* row,
                       const Interleave32& weave) {
  if (width < BlockRowMinWidth(32)) return BilinearRowAvx2<E, O>(up, mid, dn, width, row);
  __m512i seen512 = _mm512_setzero_si512();
  BlockRow<32>(width, [&](int32_t x, auto edge) {
    BilinearBlock32<E, O, decltype(edge)::value>(up, mid, dn, x, row, weave, seen512);
  });
  if (width & 1) PixelAt<E>(up, mid, dn, width - 1, width, row);
  return !_mm512_test_epi16_mask(seen512, _mm512_set1_epi16(static_cast<int16_t>(kWideSampleBits)));
}

// Built on first use, only where the processor has the instructions; kept in static storage rather
// than on the heap so that unloading the library leaves nothing behind.
__attribute__((noinline)) const Interleave32& WideInterleave() {
  static const Interleave32 weave;
  return weave;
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

// Rows straight from the plane.
struct WholePlane {
  const uint16_t* plane;
  int32_t width, height, topDown;
  uint8_t* out;
  void Ahead(int32_t) {}
  RowPointers At(int32_t y) const { return RowsOf(plane, width, height, topDown, y, out); }
};

// Rows made on demand into a ring of four: a row pair reads the rows from one above to two below,
// four consecutive rows (mirrored ones among them), so row r lives in slot (r + 1) mod 4. The
// offset puts the first three rows and each pair made after them in adjacent slots, made at once.
struct RingOfRows {
  const PlaneRows& maker;
  uint16_t* ring;
  int32_t width, height, topDown;
  uint8_t* out;
  int32_t made;
  void Ahead(int32_t end) {
    while (made < end) {
      const int32_t n = std::min(end - made, 4 - ((made + 1) & 3));  // up to the ring's last slot
      maker.make(maker.state, made, n, Slot(made));
      made += n;
    }
  }
  uint16_t* Slot(int32_t r) const { return ring + static_cast<size_t>((r + 1) & 3) * width; }
  RowPointers At(int32_t y) const {
    return {Slot(MirrorIndex(y - 1, height)), Slot(y), Slot(MirrorIndex(y + 1, height)),
            out + static_cast<size_t>(OutputRow(y, height, topDown)) * 3 * width};
  }
};

// The row forms of each instruction set, for the row pair loop.
struct Sse2Rows {
  template <int E, int O>
  bool Row(const RowPointers& p, int32_t width) const {
    return BilinearRowSse2<E, O>(p.up, p.mid, p.dn, width, p.out);
  }
};
struct Avx2Rows {
  template <int E, int O>
  bool Row(const RowPointers& p, int32_t width) const {
    return BilinearRowAvx2<E, O>(p.up, p.mid, p.dn, width, p.out);
  }
};
struct Avx512Rows {
  const Interleave32& weave;
  template <int E, int O>
  bool Row(const RowPointers& p, int32_t width) const {
    return BilinearRowAvx512<E, O>(p.up, p.mid, p.dn, width, p.out, weave);
  }
};

// False, and stopped, at the first row with a sample wider than 14 bits.
template <int Phase, class Rows, class Form>
bool BilinearRowPairs(Rows& rows, const Form& form) {
  constexpr BayerSite e0 = kPhaseSites[Phase][0], o0 = kPhaseSites[Phase][1];
  constexpr BayerSite e1 = kPhaseSites[Phase][2], o1 = kPhaseSites[Phase][3];
  const int32_t width = rows.width, height = rows.height;
  for (int32_t y = 0; y < height; y += 2) {
    rows.Ahead(y + 3 < height ? y + 3 : height);
    if (!form.template Row<e0, o0>(rows.At(y), width)) return false;
    if (y + 1 == height) break;
    if (!form.template Row<e1, o1>(rows.At(y + 1), width)) return false;
  }
  return true;
}

// The widest form the processor runs and the limit allows.
template <int Phase, class Rows>
bool FastBilinearRows(Rows& rows) {
  if (HasAvx512Vbmi() && HasAvx2()) return BilinearRowPairs<Phase>(rows, Avx512Rows{WideInterleave()});
  if (HasAvx2()) return BilinearRowPairs<Phase>(rows, Avx2Rows{});
  return BilinearRowPairs<Phase>(rows, Sse2Rows{});
}

template <int Phase>
void DemosaicBilinear(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  if (width <= 0 || height <= 0) return;
  WholePlane rows{plane, width, height, topDown, out};
  if (FastBilinearRows<Phase>(rows)) return;
  DemosaicBilinearReference<Phase>(plane, width, height, topDown, out);
}

// Columns from..to of a frame row whose even columns hold site E and odd columns site O: the
// frame's first and last columns mirrored, the columns between a pair of sites at a time.
template <int E, int O>
void BilinearSpan(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t width, int32_t from, int32_t to,
                  uint8_t* row) {
  int32_t x = from;
  if (x == 0 && x <= to) PixelAt<E>(up, mid, dn, x++, width, row);
  const int32_t inner = to < width - 2 ? to : width - 2;
  if (x <= inner && (x & 1)) {
    BilinearPixel<O>(up, mid, dn, x - 1, x, x + 1, row + 3 * x);
    ++x;
  }
  for (; x < inner; x += 2) {
    BilinearPixel<E>(up, mid, dn, x - 1, x, x + 1, row + 3 * x);
    BilinearPixel<O>(up, mid, dn, x, x + 1, x + 2, row + 3 * (x + 1));
  }
  if (x == inner) {
    BilinearPixel<E>(up, mid, dn, x - 1, x, x + 1, row + 3 * x);
    ++x;
  }
  if (x <= to && x == width - 1) BilinearColumns<E, O>(up, mid, dn, x, width, row);
}

// A whole row in the widest row form the processor runs; false where a sample is wider than 14
// bits.
template <int E, int O>
bool FastBilinearRow(const RowPointers& p, int32_t width) {
  if (HasAvx512Vbmi() && HasAvx2()) return Avx512Rows{WideInterleave()}.Row<E, O>(p, width);
  if (HasAvx2()) return Avx2Rows{}.Row<E, O>(p, width);
  return Sse2Rows{}.Row<E, O>(p, width);
}

// Whole rows (an empty firstCol..lastCol) in the row forms, the columns at the rows' ends pixel by
// pixel: a 160 x 120 frame's two-row border band took 0.125 ns a frame pixel so, 0.094 now.
template <int Phase>
void BilinearBand(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out, int32_t y0,
                  int32_t y1, int32_t firstCol, int32_t lastCol) {
  constexpr BayerSite e0 = kPhaseSites[Phase][0], o0 = kPhaseSites[Phase][1];
  constexpr BayerSite e1 = kPhaseSites[Phase][2], o1 = kPhaseSites[Phase][3];
  for (int32_t y = y0 < 0 ? 0 : y0; y < y1 && y < height; ++y) {
    const RowPointers p = RowsOf(plane, width, height, topDown, y, out);
    if (firstCol > lastCol && width > 0 &&
        ((y & 1) == 0 ? FastBilinearRow<e0, o0>(p, width) : FastBilinearRow<e1, o1>(p, width)))
      continue;
    auto span = [&](int32_t from, int32_t to) {
      if (from < 0) from = 0;
      if (to > width - 1) to = width - 1;
      if (from > to) return;
      if ((y & 1) == 0) BilinearSpan<e0, o0>(p.up, p.mid, p.dn, width, from, to, p.out);
      else BilinearSpan<e1, o1>(p.up, p.mid, p.dn, width, from, to, p.out);
    };
    // Every column outside firstCol..lastCol (all of them where that range is empty).
    if (firstCol > lastCol) {
      span(0, width - 1);
    } else {
      span(0, firstCol - 1);
      span(lastCol + 1, width - 1);
    }
  }
}

template <int Phase>
void DemosaicBilinearMakingRows(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out,
                                const PlaneRows& maker) {
  if (width <= 0 || height <= 0) return;
  // The four rows, kept by the thread from call to call: the ring makes every row before it reads it.
  thread_local std::unique_ptr<uint16_t[]> kept;
  thread_local size_t keptSamples = 0;
  const size_t samples = 4 * static_cast<size_t>(width);
  if (keptSamples < samples) {
    kept.reset(new (std::nothrow) uint16_t[samples]);
    keptSamples = kept ? samples : 0;
  }
  uint16_t* const ring = kept.get();
  if (ring) {
    RingOfRows rows{maker, ring, width, height, topDown, out, 0};
    if (FastBilinearRows<Phase>(rows)) return;
  }
  maker.make(maker.state, 0, height, plane);
  // A sample wider than 14 bits takes the reference.
  if (ring) DemosaicBilinearReference<Phase>(plane, width, height, topDown, out);
  else DemosaicBilinear<Phase>(plane, width, height, topDown, out);
}

}  // namespace

void DemosaicBilinearMakingRows(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                                uint8_t* out, PlaneRows rows) {
  switch (SupportedPhase(phase)) {
    case 0: return DemosaicBilinearMakingRows<0>(plane, width, height, topDown, out, rows);
    case 1: return DemosaicBilinearMakingRows<1>(plane, width, height, topDown, out, rows);
    case 2: return DemosaicBilinearMakingRows<2>(plane, width, height, topDown, out, rows);
    default: return DemosaicBilinearMakingRows<3>(plane, width, height, topDown, out, rows);
  }
}

void DemosaicBilinearBand(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                          uint8_t* out, int32_t y0, int32_t y1, int32_t firstCol, int32_t lastCol) {
  switch (SupportedPhase(phase)) {
    case 0: return BilinearBand<0>(plane, width, height, topDown, out, y0, y1, firstCol, lastCol);
    case 1: return BilinearBand<1>(plane, width, height, topDown, out, y0, y1, firstCol, lastCol);
    case 2: return BilinearBand<2>(plane, width, height, topDown, out, y0, y1, firstCol, lastCol);
    default: return BilinearBand<3>(plane, width, height, topDown, out, y0, y1, firstCol, lastCol);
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
