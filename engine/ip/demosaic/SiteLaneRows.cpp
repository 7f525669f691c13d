#include "engine/ip/demosaic/SiteLaneRows.h"

#include <immintrin.h>

#include <algorithm>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/common/DemosaicRows.h"
#include "engine/ip/demosaic/DemosaicSiteWalk.h"

namespace sitelanes {

namespace {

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

namespace {
constexpr int32_t kBlock = 32;

// Channels of own colour, value A and value B (see the site kinds).
void SiteChannels(BayerSite site, int ch[3]) {
  ch[0] = kOutR, ch[1] = kOutG, ch[2] = kOutB;
  switch (site) {
    case kSiteR: break;
    case kSiteB: ch[0] = kOutB, ch[1] = kOutG, ch[2] = kOutR; break;
    case kSiteGr: ch[0] = kOutG, ch[1] = kOutR, ch[2] = kOutB; break;
    case kSiteGb: ch[0] = kOutG, ch[1] = kOutB, ch[2] = kOutR; break;
  }
}

// With as many blocks either way, two rows in one loop still halve the calls and their setup:
// measured faster up to 640 columns; wider, the paired layouts (about 40 KB at 640) outgrow the
// first-level cache and single rows win.
constexpr int32_t kTiedPairingWidth = 640;

int32_t LaneCount(int32_t width, int parity) { return (width - 3 - parity) / 2; }
int32_t WholeBlocks(int32_t lanes) { return (lanes + kBlock - 1) & ~(kBlock - 1); }

// Each row on its own: five plane rows split into even and odd columns, in a ring (row y in slot
// y % 5). The lanes run in whole blocks of the widest vector of 16-bit samples: the half-rows are
// padded for the lanes past the last site, whose values no one reads, so that no row runs the
// loop's remainder.
void SingleRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out,
                const SiteLaneLoop loops[2][2], const void* params) {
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
      const int32_t count = LaneCount(width, parity);
      if (count <= 0) continue;
      LaneRows s;
      for (int dy = -2; dy <= 2; ++dy)
        for (int q = 0; q < 2; ++q) s.rows[dy + 2][q] = slot(y + dy, q);
      const BayerSite site = kPhaseSites[phase][2 * (y & 1) + parity];
      int ch[3];
      SiteChannels(site, ch);
      loops[IsGreenSite(site)][parity](s, WholeBlocks(count), params, bgr[ch[0]][parity], bgr[ch[1]][parity],
                               bgr[ch[2]][parity]);
    }
    StoreInteriorBytes(bgr, width, image.Row(y));
  }
}

// Rows y and y + 1 in one run of lanes for each site kind: row y's sites of column parity p, then
// from lane `second` on row y + 1's of parity 1 - p, which are of the same kind (both green or
// neither). Taken where that runs fewer blocks (on narrow frames, whose rows fill their last
// block by about half or less, it saves one in two rows) and, up to kTiedPairingWidth, where it
// runs as many (see PairsRows). Each pair of plane rows r, r + 1 is kept side by side in four
// layouts, one for each column parity of row r and each step between the two rows' columns that a
// lane term takes, so that every term is one pointer for both rows.
// Several pairs run in one call: a layout's pairs two rows apart lie one pair stride apart, so the
// lanes run on from one pair into the next. A call of the loop pays for its first blocks, whose
// code comes in cold after the other site kind's loop (at 160 columns 10 blocks a call cost about
// a tenth more a pixel than 40 did); batches of up to kBatchLanes lanes pay that once. More
// would outgrow the first-level cache: at 320 columns two pairs a call ran slower than one.
constexpr int32_t kBatchLanes = 640;

void PairedRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out,
                const SiteLaneLoop loops[2][2], const void* params) {
  const int32_t counts[2] = {LaneCount(width, 0), LaneCount(width, 1)};
  const int32_t second = counts[0] + 3;  // past row y's reads, which reach two columns beyond its lanes
  const int32_t half = (width + 1) / 2;
  // A pair's samples end by second + 1 + half, its lanes' reads two past its last lane before that.
  const int32_t stride = second + half + 2;
  const int32_t batch = std::max<int32_t>(1, kBatchLanes / stride);  // pairs a call
  // Layout v of plane rows r, r + 1: class 2v + (r & 1), pair slot (r - origin) / 2 in a ring of
  // slots; row r's columns of parity v / 2 from 0, row r + 1's columns of the other parity from
  // second - kStep[v]. A batch's slots must not wrap: where the next would, its first two slots
  // (rows split already) move to the ring's start. One pair a call needs no such order.
  const int32_t slots = batch == 1 ? 3 : 2 * batch + 2;
  // The lanes' last block reads past the last slot.
  std::vector<uint16_t> layouts(static_cast<size_t>(8 * slots) * stride + 2 * kBlock);
  int32_t origin = 0;
  auto slotOf = [&](int32_t r) { return (r - origin) / 2 % slots; };
  auto layout = [&](int32_t r, int v) {
    return layouts.data() + (static_cast<size_t>(2 * v + (r & 1)) * slots + slotOf(r)) * stride;
  };
  // How many columns further on row r + 1's sample lies than row r's in the same lane of layout v.
  constexpr int kStep[4] = {0, -1, 0, 1};
  std::vector<uint16_t> scratch(2 * (static_cast<size_t>(half) + kBlock));
  auto split = [&](int32_t r) {
    uint16_t* halves[2] = {scratch.data(), scratch.data() + half + kBlock};
    SplitColumns(plane + static_cast<size_t>(r) * width, width, halves[0], halves[1]);
    for (int v = 0; v < 4; ++v) {
      const int parity = v / 2;
      std::copy(halves[parity], halves[parity] + half, layout(r, v));
      if (r > 0) std::copy(halves[1 - parity], halves[1 - parity] + half, layout(r - 1, v) + second - kStep[v]);
    }
  };
  const size_t valuesSize = static_cast<size_t>(batch) * stride + kBlock;
  std::vector<uint16_t> values(2 * 3 * valuesSize);
  auto lanesOut = [&](int p, int k) { return values.data() + (static_cast<size_t>(p) * 3 + k) * valuesSize; };
  // The layout of plane row r's columns of parity q for row y's sites of parity p: a term of
  // the other parity steps one column between the rows (back where p is 1), one of the same none.
  auto halfRow = [&](int32_t r, int p, int q) { return layout(r, 2 * q + (q != p)); };
  const OutputImage image(out, width, height, topDown);
  int32_t splitTo = 0;  // rows split: 0 .. splitTo - 1
  for (int32_t y0 = 2; y0 <= height - 3; y0 += 2 * batch) {
    // Rows y0 .. y0 + 2 pairs - 1; a last pair of one row runs its second row's lanes on the
    // layouts' stale samples, and stores none of them.
    const int32_t pairs = std::min(batch, (height - 2 - y0 + 1) / 2);
    if (batch > 1 && (y0 - 2 - origin) / 2 + batch + 2 > slots) {
      for (int c = 0; c < 8; ++c) {
        uint16_t* slot0 = layouts.data() + static_cast<size_t>(c) * slots * stride;
        std::copy(slot0 + static_cast<size_t>(slotOf(y0 - 2)) * stride,
                  slot0 + static_cast<size_t>(slotOf(y0 - 2) + 2) * stride, slot0);
      }
      origin = y0 - 2;
    }
    for (; splitTo <= std::min(y0 + 2 * pairs + 1, height - 1); ++splitTo) split(splitTo);
    for (int p = 0; p < 2; ++p) {
      LaneRows s;
      for (int dy = -2; dy <= 2; ++dy)
        for (int q = 0; q < 2; ++q) s.rows[dy + 2][q] = halfRow(y0 + dy, p, q);
      const BayerSite site = kPhaseSites[phase][p];  // every pair's first row is even
      const int32_t lanes = (pairs - 1) * stride + second + counts[1 - p];
      loops[IsGreenSite(site)][p](s, WholeBlocks(lanes), params, lanesOut(p, 0), lanesOut(p, 1), lanesOut(p, 2));
    }
    for (int32_t m = 0; m < pairs; ++m) {
      const int32_t y = y0 + 2 * m;
      const bool pair = y + 1 <= height - 3;
      const uint16_t* bgr[2][3][2];
      for (int p = 0; p < 2; ++p) {
        int ch[3], next[3];
        SiteChannels(kPhaseSites[phase][p], ch);
        SiteChannels(kPhaseSites[phase][2 + 1 - p], next);
        for (int k = 0; k < 3; ++k) {
          bgr[0][ch[k]][p] = lanesOut(p, k) + static_cast<size_t>(m) * stride;
          bgr[1][next[k]][1 - p] = lanesOut(p, k) + static_cast<size_t>(m) * stride + second;
        }
      }
      StoreInteriorBytes(bgr[0], width, image.Row(y));
      if (pair) StoreInteriorBytes(bgr[1], width, image.Row(y + 1));
    }
  }
}
}  // namespace

bool PairsRows(int32_t width) {
  const int32_t c0 = LaneCount(width, 0), c1 = LaneCount(width, 1);
  const int32_t paired = WholeBlocks(c0 + 3 + c1) + WholeBlocks(c0 + 3 + c0);
  const int32_t single = 2 * (WholeBlocks(c0) + WholeBlocks(c1));
  return c1 > 0 && (paired < single || (paired == single && width <= kTiedPairingWidth));
}

void RunSiteLanes(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out,
                  const SiteLaneLoop loops[2][2], const void* params) {
  if (PairsRows(width)) return PairedRows(plane, width, height, topDown, phase, out, loops, params);
  SingleRows(plane, width, height, topDown, phase, out, loops, params);
}

}  // namespace sitelanes
