// Edge enhancement: a shaped 3 x 3 high-pass of the channel sum, smoothed by the 13-sample rank
// network, added equally to the three bytes of each pixel.
#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/common/Median13.h"
#include "engine/isp/Avx512Section.h"
#include "engine/isp/BgrBytesAvx512.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "platform/cpu/CpuLimit.h"

namespace {

constexpr uint8_t kNoEdge = 128;
constexpr int kStage11Limit = 48;
constexpr int kPreviewWidth = 320, kPreviewHeight = 240;
constexpr int kAwbStates[] = {1, 17};

inline uint8_t ToByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

double EdgeGain(const ISPContext& ctx) {
  double gain = (ctx.Width == kPreviewWidth && ctx.Height == kPreviewHeight) ? ReadStageReal("E0_D", 0.125)
                                                                             : ReadStageReal("E0_A", 0.125);
  const int awb = ctx.Info ? ctx.Info->ContinueAwb : 0;
  if (awb == kAwbStates[0] || awb == kAwbStates[1]) gain = ReadStageReal("E0_C", gain);
  return gain;
}

// The edge value t (0..255) of a gain and a high-pass value.
inline int EdgeIndex(double gain, int e) {
  const double t = gain * e + 128.0;
  if (t <= 0) return 0;
  if (t >= 255) return 255;
  return static_cast<int>(t);
}

// Shaping curve, then the lookup from an edge index to the edge-map byte. A limit outside
// 0..128 (an INI value) gives map bytes clamped into the byte range; beyond +-256 every byte is
// already at its bound, so the limit is held there before it meets the arithmetic.
void BuildLookup(double exponent, int limit, uint8_t lookup[256]) {
  limit = limit < -256 ? -256 : (limit > 256 ? 256 : limit);
  int curve[128];
  double previous = 0;
  for (int i = 0; i < 128; ++i) {
    double v = previous + 1;
    const double power = 128.0 * std::pow(i / 128.0, exponent);
    if (power < v) v = power;
    if (128.0 < v) v = 128.0;
    curve[i] = static_cast<int>(v);
    previous = curve[i];
  }
  for (int j = 0; j < 128; ++j) {
    const int a = curve[j] < limit ? curve[j] : limit;
    lookup[128 + j] = ToByte(128 + a);
    lookup[128 - j] = ToByte(128 - a);
  }
  lookup[0] = ToByte(128 - limit);
}

// The rank network over the 13 samples at pixel x of a row of the edge map, the centre five times;
// the result is left in s[6]. `load(T*, const uint8_t*)` reads one sample (or one vector of them).
template <class T, class Load>
RANK_INLINE void RankEdge(Load load, const uint8_t* up, const uint8_t* mid, const uint8_t* down, int x, T s[13]) {
  load(&s[0], up + x - 1);
  load(&s[1], up + x);
  load(&s[2], up + x + 1);
  load(&s[3], mid + x - 1);
  load(&s[4], mid + x);
  s[5] = s[6] = s[7] = s[8] = s[4];
  load(&s[9], mid + x + 1);
  load(&s[10], down + x - 1);
  load(&s[11], down + x);
  load(&s[12], down + x + 1);
  RankInPlace13(s);
}

struct LoadLanes {
  template <class T>
  RANK_INLINE void operator()(T* v, const uint8_t* p) const { std::memcpy(v, p, sizeof *v); }
};

#if defined(__x86_64__) || defined(__i386__)
AVX512_SECTION_BEGIN

// 64 pixels at a time while they fit before `end`; each returns the first pixel left.

// The edge-map bytes of a row from the channel sums of the rows above, at and below: the
// high-pass in 16-bit lanes (|e| <= 8 x 765), EdgeIndex in double lanes (the same product and sum),
// then the lookup.
int MapRowAvx512(const int16_t* up, const int16_t* mid, const int16_t* down, double gain, const uint8_t lookup[256],
                 uint8_t* m, int x, int end) {
  const ByteTable512 table = LoadByteTable512(lookup);
  const __m512d g = _mm512_set1_pd(gain), centre = _mm512_set1_pd(128.0), top = _mm512_set1_pd(255.0);
  auto words = [](const int16_t* p) { return _mm512_loadu_si512(p); };
  auto row3 = [&](const int16_t* r, int i) {
    return _mm512_add_epi16(_mm512_add_epi16(words(r + i - 1), words(r + i)), words(r + i + 1));
  };
  for (; x + 64 <= end; x += 64) {
    alignas(64) uint8_t index[64];
    for (int half = 0; half < 2; ++half) {
      const int i = x + 32 * half;
      const __m512i box = _mm512_add_epi16(_mm512_add_epi16(row3(up, i), row3(mid, i)), row3(down, i));
      const __m512i e = _mm512_sub_epi16(_mm512_mullo_epi16(words(mid + i), _mm512_set1_epi16(9)), box);
      for (int q = 0; q < 2; ++q) {
        const __m512i e32 = _mm512_cvtepi16_epi32(q ? _mm512_extracti64x4_epi64(e, 1) : _mm512_castsi512_si256(e));
        __m256i t[2];
        for (int k = 0; k < 2; ++k) {
          const __m512d v = _mm512_add_pd(
              _mm512_mul_pd(g, _mm512_cvtepi32_pd(k ? _mm512_extracti64x4_epi64(e32, 1) : _mm512_castsi512_si256(e32))),
              centre);
          t[k] = _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(v, _mm512_setzero_pd()), top));
        }
        const __m128i bytes = _mm512_cvtepi32_epi8(_mm512_inserti64x4(_mm512_castsi256_si512(t[0]), t[1], 1));
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 16 * (2 * half + q)), bytes);
      }
    }
    _mm512_storeu_si512(m + x, LookUp512(table, _mm512_load_si512(index)));
  }
  return x;
}

typedef uint8_t Bytes64 __attribute__((vector_size(64)));

// The rank network over the map, its result less 128 added to the three bytes of each pixel.
int ApplyRowAvx512(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* px, int x, int end) {
  const __m512i noEdge = _mm512_set1_epi8(static_cast<char>(kNoEdge));
  for (; x + 64 <= end; x += 64) {
    Bytes64 s[13];
    RankEdge(LoadLanes(), up, mid, down, x, s);
    const __m512i ranked = reinterpret_cast<__m512i>(s[6]);
    const __m512i raise = _mm512_subs_epu8(ranked, noEdge), lower = _mm512_subs_epu8(noEdge, ranked);
    uint8_t* p = px + static_cast<size_t>(x) * 3;
    __m512i b, g, r;
    LoadBgr64(p, b, g, r);
    auto shift = [&](__m512i v) { return _mm512_subs_epu8(_mm512_adds_epu8(v, raise), lower); };
    StoreBgr64(p, shift(b), shift(g), shift(r));
  }
  return x;
}

AVX512_SECTION_END

__attribute__((target("avx2"), always_inline)) inline __m256i Words16(const int16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The same 16 pixels at a time with AVX2, the lookup from the indices in memory.
__attribute__((target("avx2"))) int MapRowAvx2(const int16_t* up, const int16_t* mid, const int16_t* down, double gain,
                                               const uint8_t lookup[256], uint8_t* m, int x, int end) {
  const __m256d g = _mm256_set1_pd(gain), centre = _mm256_set1_pd(128.0), top = _mm256_set1_pd(255.0);
  for (; x + 16 <= end; x += 16) {
    __m256i box = _mm256_setzero_si256();
    for (const int16_t* r : {up, mid, down})
      box = _mm256_add_epi16(
          box, _mm256_add_epi16(_mm256_add_epi16(Words16(r + x - 1), Words16(r + x)), Words16(r + x + 1)));
    const __m256i e = _mm256_sub_epi16(_mm256_mullo_epi16(Words16(mid + x), _mm256_set1_epi16(9)), box);
    alignas(32) int32_t index[16];
    alignas(32) int16_t es[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(es), e);
    for (int q = 0; q < 4; ++q) {
      const __m128i e4 = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(es + 4 * q)));
      const __m256d v = _mm256_add_pd(_mm256_mul_pd(g, _mm256_cvtepi32_pd(e4)), centre);
      _mm_store_si128(reinterpret_cast<__m128i*>(index + 4 * q),
                      _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), top)));
    }
    for (int i = 0; i < 16; ++i) m[x + i] = lookup[index[i]];
  }
  return x;
}

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

__attribute__((target("avx2"))) int ApplyRowAvx2(const uint8_t* up, const uint8_t* mid, const uint8_t* down,
                                                 uint8_t* px, int x, int end) {
  const __m128i noEdge = _mm_set1_epi8(static_cast<char>(kNoEdge));
  for (; x + 16 <= end; x += 16) {
    Bytes16 s[13];
    RankEdge(LoadLanes(), up, mid, down, x, s);
    const __m128i ranked = reinterpret_cast<__m128i>(s[6]);
    const __m128i raise = _mm_subs_epu8(ranked, noEdge), lower = _mm_subs_epu8(noEdge, ranked);
    uint8_t* p = px + static_cast<size_t>(x) * 3;
    __m128i b, g, r;
    LoadBgr16(p, b, g, r);
    auto shift = [&](__m128i v) { return _mm_subs_epu8(_mm_adds_epu8(v, raise), lower); };
    StoreBgr16(p, shift(b), shift(g), shift(r));
  }
  return x;
}
#else
int MapRowAvx512(const int16_t*, const int16_t*, const int16_t*, double, const uint8_t*, uint8_t*, int x, int) {
  return x;
}
int ApplyRowAvx512(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int x, int) { return x; }
int MapRowAvx2(const int16_t*, const int16_t*, const int16_t*, double, const uint8_t*, uint8_t*, int x, int) {
  return x;
}
int ApplyRowAvx2(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int x, int) { return x; }
#endif

void EnhanceEdges(ISPContext& ctx, double gain, int limit) {
  const int w = ctx.Width, h = ctx.Height;
  if (ctx.Rgb == nullptr || w < 3 || h < 3) return;
  uint8_t lookup[256];
  BuildLookup(ReadStageReal("E0_B", 1.0), limit, lookup);
  // Rows 64 pixels at a time (16 with AVX2) where the processor runs it, the rest pixel by pixel: the channel
  // sums three rows at a time, the high-pass 9 x centre - the 3 x 3 sum into the edge map, then
  // the rank network over the map.
  const bool avx512 = HasAvx512Vbmi(), avx2 = HasAvx2();
  const size_t stride = static_cast<size_t>(w) * 3;
  std::vector<uint8_t> map(static_cast<size_t>(w) * h, kNoEdge);
  std::vector<int16_t> sums(static_cast<size_t>(w) * 3);
  auto sumsOf = [&](int y) { return sums.data() + static_cast<size_t>(y % 3) * w; };
  auto makeSums = [&](int y) {
    const uint8_t* p = ctx.Rgb + static_cast<size_t>(y) * stride;
    int16_t* s = sumsOf(y);
    for (int x = 0; x < w; ++x) s[x] = static_cast<int16_t>(p[3 * x] + p[3 * x + 1] + p[3 * x + 2]);
  };
  makeSums(0);
  makeSums(1);
  for (int y = 1; y < h - 1; ++y) {
    makeSums(y + 1);
    const int16_t *up = sumsOf(y - 1), *mid = sumsOf(y), *down = sumsOf(y + 1);
    uint8_t* m = &map[static_cast<size_t>(y) * w];
    int x = avx512 ? MapRowAvx512(up, mid, down, gain, lookup, m, 1, w - 1) : 1;
    for (x = avx2 ? MapRowAvx2(up, mid, down, gain, lookup, m, x, w - 1) : x; x < w - 1; ++x) {
      const int box = up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x] + mid[x + 1] + down[x - 1] + down[x] + down[x + 1];
      m[x] = lookup[EdgeIndex(gain, 9 * mid[x] - box)];
    }
  }
  for (int y = 1; y < h - 1; ++y) {
    const uint8_t* up = &map[static_cast<size_t>(y - 1) * w];
    const uint8_t* mid = up + w;
    const uint8_t* down = mid + w;
    uint8_t* px = ctx.Rgb + static_cast<size_t>(y) * stride;
    int x = avx512 ? ApplyRowAvx512(up, mid, down, px, 1, w - 1) : 1;
    for (x = avx2 ? ApplyRowAvx2(up, mid, down, px, x, w - 1) : x; x < w - 1; ++x) {
      uint8_t s[13];
      RankEdge(LoadLanes(), up, mid, down, x, s);
      const int add = s[6] - kNoEdge;
      uint8_t* p = px + static_cast<size_t>(x) * 3;
      p[2] = ToByte(p[2] + add);
      p[1] = ToByte(p[1] + add);
      p[0] = ToByte(p[0] + add);
    }
  }
}

}  // namespace

// Stage 11.
void EnhanceEdgesE0(ISPContext& ctx) { EnhanceEdges(ctx, EdgeGain(ctx), kStage11Limit); }

// Stage 57: the gain is halved for low qualities.
void EnhanceEdgesE0Q(ISPContext& ctx, int quality) {
  double gain = EdgeGain(ctx);
  if ((quality & 255) < ReadStageInt("E0_F", 0)) gain = gain / 2;
  EnhanceEdges(ctx, gain, ReadStageInt("E0_E", 32));
}
