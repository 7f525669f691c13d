#include "engine/ip/demosaic/SiteLaneRows.h"

#include <immintrin.h>

#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/common/DemosaicRows.h"
#include "engine/ip/demosaic/DemosaicSiteWalk.h"

namespace sitelanes {

namespace {
constexpr int FloorHalf(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

// Columns x .. width - 1 of a plane row into its even and odd columns, x even.
void SplitFrom(const uint16_t* p, int32_t x, int32_t width, uint16_t* even, uint16_t* odd) {
  for (; x + 1 < width; x += 2) even[x / 2] = p[x], odd[x / 2] = p[x + 1];
  if (width & 1) even[width / 2] = p[width - 1];
}

// A plane row's even and odd columns, 32 samples at a time.
__attribute__((target("avx2"))) void SplitColumnsAvx2(const uint16_t* p, int32_t width, uint16_t* even,
                                                      uint16_t* odd) {
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  int32_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x + 16));
    // The packs work within 128-bit halves: the permute puts the four quarters in column order.
    const __m256i e = _mm256_packus_epi32(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
    const __m256i o = _mm256_packus_epi32(_mm256_srli_epi32(a, 16), _mm256_srli_epi32(b, 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(even + x / 2), _mm256_permute4x64_epi64(e, 0xD8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(odd + x / 2), _mm256_permute4x64_epi64(o, 0xD8));
  }
  SplitFrom(p, x, width, even, odd);
}

// Eight lanes' bytes of one channel and parity as 16-bit words: the low byte of each lane, as a
// conversion to a byte keeps it.
__attribute__((target("avx2"))) inline __m128i EightWords(const uint16_t* v) {
  return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)), _mm_set1_epi16(0xFF));
}
__attribute__((target("avx2"))) inline __m128i EightWords(const int32_t* v) {
  const __m128i low = _mm_set1_epi32(0xFF);
  return _mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)), low),
                         _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4)), low));
}

// Pixel pairs from `from` on, one byte at a time.
template <class T>
void StorePairs(const T* const bgr[3][2], int32_t from, int32_t width, uint8_t* o) {
  const int32_t pairs = (width - 4) / 2;
  for (int32_t j = from; j < pairs; ++j)
    for (int parity = 0; parity < 2; ++parity)
      for (int c = 0; c < 3; ++c)
        o[6 * static_cast<size_t>(j) + 3 * parity + c] = static_cast<uint8_t>(bgr[c][parity][j]);
  // An odd count of interior pixels ends on an even column.
  if ((width - 4) & 1)
    for (int c = 0; c < 3; ++c) o[6 * static_cast<size_t>(pairs) + c] = static_cast<uint8_t>(bgr[c][0][pairs]);
}

// Eight pixel pairs at a time, the last eight overlapping the ones before.
template <class T>
__attribute__((target("avx2"))) void StoreInteriorAvx2(const T* const bgr[3][2], int32_t width, uint8_t* o) {
  const int32_t pairs = (width - 4) / 2;
  if (pairs < 8) return StorePairs(bgr, 0, width, o);
  for (int32_t i = 0; i < pairs; i += 8) {
    const int32_t j = i < pairs - 8 ? i : pairs - 8;
    __m128i v[3];
    for (int c = 0; c < 3; ++c) v[c] = _mm_or_si128(EightWords(bgr[c][0] + j), _mm_slli_epi16(EightWords(bgr[c][1] + j), 8));
    StoreBgr16(o + 6 * static_cast<size_t>(j), v[0], v[1], v[2]);
  }
  StorePairs(bgr, pairs, width, o);
}

template <class T>
void StoreInterior(const T* const bgr[3][2], int32_t width, uint8_t* row) {
  if (HasAvx2()) StoreInteriorAvx2(bgr, width, row + 6);
  else StorePairs(bgr, 0, width, row + 6);
}
}  // namespace

void SplitColumns(const uint16_t* p, int32_t width, uint16_t* even, uint16_t* odd) {
  if (HasAvx2()) SplitColumnsAvx2(p, width, even, odd);
  else SplitFrom(p, 0, width, even, odd);
}

void StoreInteriorBytes(const uint16_t* const bgr[3][2], int32_t width, uint8_t* row) {
  StoreInterior(bgr, width, row);
}
void StoreInteriorBytes(const int32_t* const bgr[3][2], int32_t width, uint8_t* row) {
  StoreInterior(bgr, width, row);
}

bool RunsAvx512Lanes() {
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl");
  return avx512 && CpuLimitAllows(CpuLevel::kAvx512);
}

void RunSiteLanes(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out,
                  const SiteLaneLoop loops[2], const void* params) {
  // Five plane rows split into even and odd columns, in a ring: row y in slot y % 5. The lanes
  // run in whole blocks of the widest vector of 16-bit samples: the half-rows are padded for the
  // lanes past the last site, whose values no one reads, so that no row runs the loop's remainder.
  constexpr int32_t kBlock = 32;
  const size_t half = static_cast<size_t>(width + 1) / 2, stride = half + 2 * kBlock;
  std::vector<uint16_t> ring(5 * 2 * stride);
  // The lanes' bytes by channel (B, G, R) and column parity.
  std::vector<uint16_t> values(6 * stride);
  uint16_t* bgr[3][2];
  for (int c = 0; c < 3; ++c)
    for (int parity = 0; parity < 2; ++parity) bgr[c][parity] = values.data() + (2 * c + parity) * stride;
  auto slot = [&](int32_t y, int parity) { return ring.data() + (static_cast<size_t>(y % 5) * 2 + parity) * stride; };
  auto split = [&](int32_t y) { SplitColumns(plane + static_cast<size_t>(y) * width, width, slot(y, 0), slot(y, 1)); };
  for (int32_t y = 0; y < 4; ++y) split(y);
  const OutputImage image(out, width, height, topDown);
  for (int32_t y = 2; y <= height - 3; ++y) {
    split(y + 2);
    for (int parity = 0; parity < 2; ++parity) {
      // Lanes j = 0 .. count - 1 are columns x = 2 (j + 1) + parity, up to width - 3.
      const int32_t count = (width - 3 - parity) / 2;
      if (count <= 0) continue;
      LaneRows s;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          s.at[dy + 2][dx + 2] = slot(y + dy, (parity + dx) & 1) + 1 + FloorHalf(parity + dx);
      const BayerSite site = kPhaseSites[phase][2 * (y & 1) + parity];
      // Channels of own colour, value A and value B (see the site kinds).
      int ownAt = kOutR, aAt = kOutG, bAt = kOutB;
      switch (site) {
        case kSiteR: break;
        case kSiteB: ownAt = kOutB, aAt = kOutG, bAt = kOutR; break;
        case kSiteGr: ownAt = kOutG, aAt = kOutR, bAt = kOutB; break;
        case kSiteGb: ownAt = kOutG, aAt = kOutB, bAt = kOutR; break;
      }
      loops[IsGreenSite(site)](s, (count + kBlock - 1) & ~(kBlock - 1), params, bgr[ownAt][parity], bgr[aAt][parity],
                               bgr[bAt][parity]);
    }
    StoreInteriorBytes(bgr, width, image.Row(y));
  }
}

}  // namespace sitelanes
