// From a camera frame to the client's RGB24 image: header check, decode, plane corrections,
// white balance, bilinear demosaic, colour transform and tone, green filter, scaling, gamma.
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "driver/CameraDevice.h"
#include "driver/ShadingProfiles.h"
#include "driver/framedecoder/QnFrameHeader.h"
#include "platform/cpu/CpuLimit.h"

namespace qn7310c {
namespace {
int ColourAt(int phase, int x, int y) {
  static const int kCell[4][2][2] = {{{0, 1}, {1, 2}}, {{1, 0}, {2, 1}}, {{2, 1}, {1, 0}}, {{1, 2}, {0, 1}}};
  return kCell[phase & 3][y & 1][x & 1];
}
uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

struct SineTable {
  int t[91];
  SineTable() {
    for (int d = 0; d <= 90; ++d) t[d] = int(std::lround(2048.0 * std::sin(d * M_PI / 180.0)));
  }
};

int Sine(int degrees) {
  // Built once, safely, even when two work items start at the same moment.
  static const SineTable sines;
  const int* table = sines.t;
  int a = ((degrees % 360) + 360) % 360;
  if (a <= 90) return table[a];
  if (a <= 180) return table[180 - a];
  if (a <= 270) return -table[a - 180];
  return -table[360 - a];
}
}  // namespace

namespace {
// Any pixel, border ones included: averages whichever neighbours of each colour exist.
void DemosaicPixel(const uint8_t* plane, int w, int h, int phase, int x, int y, uint8_t* out) {
  int own = ColourAt(phase, x, y);
  int value[3] = {0, 0, 0};
  value[own] = plane[size_t(y) * w + x];
  for (int c = 0; c < 3; ++c) {
    if (c == own) continue;
    int sum = 0, n = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if (!dx && !dy) continue;
        int xx = x + dx, yy = y + dy;
        if (xx < 0 || yy < 0 || xx >= w || yy >= h || ColourAt(phase, xx, yy) != c) continue;
        sum += plane[size_t(yy) * w + xx];
        ++n;
      }
    value[c] = n == 1 ? sum : n == 2 ? (sum + 1) >> 1 : n == 3 ? (sum + 2) / 3 : n == 4 ? (sum + 2) >> 2 : 0;
  }
  out[0] = uint8_t(value[2]);
  out[1] = uint8_t(value[1]);
  out[2] = uint8_t(value[0]);
}
}  // namespace

namespace {
// Adds the blue, green and red samples of n BGR pixels to sums[0..2].
void AddChannelSums(const uint8_t* bgr, int n, long long sums[3]) {
  int i = 0;
#if defined(__SSE2__)
  // Sixteen pixels are three vectors; byte j of vector k holds channel (16k + j) % 3.
  static const struct Masks {
    __m128i m[3][3];
    Masks() {
      for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) {
          alignas(16) uint8_t bytes[16];
          for (int j = 0; j < 16; ++j) bytes[j] = (16 * k + j) % 3 == c ? 0xFF : 0;
          m[k][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
        }
    }
  } masks;
  __m128i acc[3] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    for (int k = 0; k < 3; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * i + 16 * k));
      for (int c = 0; c < 3; ++c) acc[c] = _mm_add_epi64(acc[c], _mm_sad_epu8(_mm_and_si128(v, masks.m[k][c]), zero));
    }
  }
  for (int c = 0; c < 3; ++c) {
    alignas(16) uint64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves), acc[c]);
    sums[c] += static_cast<long long>(halves[0] + halves[1]);
  }
#endif
  for (; i < n; ++i) {
    sums[0] += bgr[3 * i];
    sums[1] += bgr[3 * i + 1];
    sums[2] += bgr[3 * i + 2];
  }
}
}  // namespace

void DemosaicBilinear(const uint8_t* plane, int w, int h, int phase, uint8_t* bgr) {
  DemosaicBilinear(plane, w, h, phase, bgr, nullptr);
}

namespace {
// The first or last row (h >= 2, w >= 3) with its one neighbouring row `next`: a green pixel
// averages its row's chroma left and right and takes the other chroma from `next`; a red or
// blue one averages three greens (left, right, next) and two of the other chroma diagonally.
void DemosaicEdgeRow(const uint8_t* row, const uint8_t* next, int w, int phase, int y, uint8_t* out) {
  for (int x0 = 1; x0 < 3; ++x0) {
    const int own = ColourAt(phase, x0, y);
    if (own == 1) {
      const int horizontal = ColourAt(phase, x0 + 1, y);
      const int hOff = 2 - horizontal, vOff = horizontal;
      for (int x = x0; x < w - 1; x += 2) {
        uint8_t* o = out + x * 3;
        o[1] = row[x];
        o[hOff] = uint8_t((row[x - 1] + row[x + 1] + 1) >> 1);
        o[vOff] = next[x];
      }
    } else {
      const int ownOff = 2 - own, otherOff = own;
      for (int x = x0; x < w - 1; x += 2) {
        uint8_t* o = out + x * 3;
        o[ownOff] = row[x];
        o[1] = uint8_t((row[x - 1] + row[x + 1] + next[x] + 2) / 3);
        o[otherOff] = uint8_t((next[x - 1] + next[x + 1] + 1) >> 1);
      }
    }
  }
}

#if defined(__x86_64__)
// Pixel k of a group of 16 sits at bytes 3k (blue), 3k + 1 (green), 3k + 2 (red): the shuffle of
// each channel into each 16-byte third of the group's 48 bytes.
struct BgrWeave {
  alignas(32) uint8_t mask[3][3][32];  // [third][channel]
  BgrWeave() {
    for (int third = 0; third < 3; ++third)
      for (int channel = 0; channel < 3; ++channel)
        for (int j = 0; j < 32; ++j) {
          const int at = 16 * third + (j & 15);
          mask[third][channel][j] = at % 3 == channel ? uint8_t(at / 3) : 0x80;
        }
  }
};

#pragma GCC push_options
#pragma GCC target("avx2")
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // nothing of this section crosses a library boundary

inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// (a + b + c + d + 2) >> 2 of 32 bytes each.
inline __m256i Mean4(__m256i a, __m256i b, __m256i c, __m256i d) {
  const __m256i zero = _mm256_setzero_si256(), two = _mm256_set1_epi16(2);
  const __m256i low = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                                       _mm256_add_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(d, zero)));
  const __m256i high = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)),
                                        _mm256_add_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(d, zero)));
  return _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(low, two), 2),
                             _mm256_srli_epi16(_mm256_add_epi16(high, two), 2));
}

// The inner pixels 1 .. w - 2 of a row with both neighbour rows (w >= 34), 32 at a time, the last
// block overlapping the one before it: the row loop's arithmetic in byte lanes. `greenParity` is
// the parity of the row's green columns, `rowChroma` the colour of its other sites.
// With `sums`, adds the blue, green and red of the pixels it writes, each pixel once.
void DemosaicInnerAvx2(const uint8_t* up, const uint8_t* row, const uint8_t* down, int w, int greenParity,
                       int rowChroma, uint8_t* out, long long* sums) {
  static const BgrWeave weave;
  // Loaded from byte 32 - n: the first n lanes off, the others on.
  static const struct LaneTail {
    alignas(32) uint8_t bytes[64];
    LaneTail() {
      for (int i = 0; i < 64; ++i) bytes[i] = i < 32 ? 0 : 0xFF;
    }
  } tail;
  __m256i total[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  int counted = 1;  // pixels before this one are in the totals
  __m256i m[3][3];
  for (int third = 0; third < 3; ++third)
    for (int channel = 0; channel < 3; ++channel) m[third][channel] = Load32(weave.mask[third][channel]);
  // Lanes of even offset from the block start, and the others.
  const __m256i evenLanes = _mm256_set1_epi16(0x00FF), oddLanes = _mm256_set1_epi16(int16_t(0xFF00));
  for (int x = 1;; x += 32) {
    if (x > w - 33) x = w - 33;
    const __m256i left = Load32(row + x - 1), own = Load32(row + x), right = Load32(row + x + 1);
    const __m256i upMid = Load32(up + x), downMid = Load32(down + x);
    const __m256i horizontal = _mm256_avg_epu8(left, right), vertical = _mm256_avg_epu8(upMid, downMid);
    const __m256i cross = Mean4(left, right, upMid, downMid);
    const __m256i diagonal = Mean4(Load32(up + x - 1), Load32(up + x + 1), Load32(down + x - 1), Load32(down + x + 1));
    const __m256i green = (x & 1) == greenParity ? evenLanes : oddLanes;
    const __m256i g = _mm256_blendv_epi8(cross, own, green);
    const __m256i chroma = _mm256_blendv_epi8(own, horizontal, green);
    const __m256i other = _mm256_blendv_epi8(diagonal, vertical, green);
    const __m256i c[3] = {rowChroma == 2 ? chroma : other, g, rowChroma == 2 ? other : chroma};
    if (sums) {
      const __m256i fresh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail.bytes + 32 - (counted - x)));
      for (int k = 0; k < 3; ++k)
        total[k] = _mm256_add_epi64(total[k], _mm256_sad_epu8(_mm256_and_si256(c[k], fresh), _mm256_setzero_si256()));
      counted = x + 32;
    }
    __m256i third[3];
    for (int k = 0; k < 3; ++k)
      third[k] =
          _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(c[0], m[k][0]), _mm256_shuffle_epi8(c[1], m[k][1])),
                          _mm256_shuffle_epi8(c[2], m[k][2]));
    // Lane 0 holds the group of pixels 0-15, lane 1 that of 16-31.
    __m256i* o = reinterpret_cast<__m256i*>(out + 3 * x);
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(third[0], third[1], 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(third[2], third[0], 0x30));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(third[1], third[2], 0x31));
    if (x == w - 33) break;
  }
  if (!sums) return;
  for (int k = 0; k < 3; ++k) {
    alignas(32) uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total[k]);
    sums[k] += static_cast<long long>(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
  }
}

#pragma GCC diagnostic pop
#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options

bool InnerRowsAvx2() { return HasAvx2(); }
#else
bool InnerRowsAvx2() { return false; }
void DemosaicInnerAvx2(const uint8_t*, const uint8_t*, const uint8_t*, int, int, int, uint8_t*, long long*) {}
#endif

// Plane row y into the output row `out`; `avx2` lets the inner pixels take the lane form. With
// `sums`, the lane form adds the row's channel sums itself and says so.
bool DemosaicRow(const uint8_t* plane, int w, int h, int phase, int y, uint8_t* out, bool avx2, long long* sums) {
  if (w < 3 || h < 2) {
    for (int x = 0; x < w; ++x) DemosaicPixel(plane, w, h, phase, x, y, out + x * 3);
    return false;
  }
  DemosaicPixel(plane, w, h, phase, 0, y, out);
  DemosaicPixel(plane, w, h, phase, w - 1, y, out + (w - 1) * 3);
  if (y == 0 || y == h - 1) {
    const uint8_t* row = plane + size_t(y) * w;
    DemosaicEdgeRow(row, y == 0 ? row + w : row - w, w, phase, y, out);
    return false;
  }
  const uint8_t* up = plane + size_t(y - 1) * w;
  const uint8_t* row = plane + size_t(y) * w;
  const uint8_t* down = plane + size_t(y + 1) * w;
  if (avx2 && w >= 34) {
    const int even = ColourAt(phase, 0, y), odd = ColourAt(phase, 1, y);
    DemosaicInnerAvx2(up, row, down, w, even == 1 ? 0 : 1, even == 1 ? odd : even, out, sums);
    if (sums)
      for (int c = 0; c < 3; ++c) sums[c] += out[c] + out[3 * (w - 1) + c];
    return sums != nullptr;
  }
  // Inside the frame every pixel has all eight neighbours: a green one sees its row's chroma
  // left and right and the other chroma above and below; a red or blue one sees four greens
  // on the cross and four of the other chroma on the diagonals.
  for (int x0 = 1; x0 < 3; ++x0) {
    int own = ColourAt(phase, x0, y);
    // Output channel offsets (BGR order) of colours 0 (red) and 2 (blue).
    if (own == 1) {
      int horizontal = ColourAt(phase, x0 + 1, y);
      int hOff = 2 - horizontal, vOff = horizontal;  // red -> byte 2, blue -> byte 0
      for (int x = x0; x < w - 1; x += 2) {
        uint8_t* o = out + x * 3;
        o[1] = row[x];
        o[hOff] = uint8_t((row[x - 1] + row[x + 1] + 1) >> 1);
        o[vOff] = uint8_t((up[x] + down[x] + 1) >> 1);
      }
    } else {
      int ownOff = 2 - own, otherOff = own;
      for (int x = x0; x < w - 1; x += 2) {
        uint8_t* o = out + x * 3;
        int cross = row[x - 1] + row[x + 1] + up[x] + down[x];
        int diagonal = up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1];
        o[ownOff] = row[x];
        o[1] = uint8_t((cross + 2) >> 2);
        o[otherOff] = uint8_t((diagonal + 2) >> 2);
      }
    }
  }
  return false;
}
}  // namespace

void DemosaicBilinearReference(const uint8_t* plane, int w, int h, int phase, uint8_t* bgr) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) DemosaicPixel(plane, w, h, phase, x, y, bgr + (size_t(h - 1 - y) * w + x) * 3);
}

void DemosaicBilinear(const uint8_t* plane, int w, int h, int phase, uint8_t* bgr, long long* sums) {
  const bool avx2 = InnerRowsAvx2();
  for (int y = 0; y < h; ++y) {
    uint8_t* out = bgr + size_t(h - 1 - y) * w * 3;
    // The colour transform's channel sums, taken while the row is at hand.
    if (!DemosaicRow(plane, w, h, phase, y, out, avx2, sums) && sums) AddChannelSums(out, w, sums);
  }
}

namespace {
// Maps every plane value through the table of its colour.
void ApplyPlaneTables(uint8_t* plane, int w, int h, int phase, const uint8_t (&tables)[3][256]) {
  // A colour whose table changes nothing (green under white balance) is not visited.
  bool identity[3];
  for (int c = 0; c < 3; ++c) {
    identity[c] = true;
    for (int v = 0; v < 256 && identity[c]; ++v) identity[c] = tables[c][v] == v;
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* row = plane + size_t(y) * w;
    for (int first = 0; first < 2; ++first) {
      const int colour = ColourAt(phase, first, y);
      if (identity[colour]) continue;
      const uint8_t* table = tables[colour];
      for (int x = first; x < w; x += 2) row[x] = table[row[x]];
    }
  }
}
}  // namespace

void ShadingCorrection(uint8_t* plane, int w, int h, int phase) {
  // Only this sensor's lens has been calibrated.
  if (gChipVariant != 1 || gSensorIndex != 2) return;
  const ShadingProfiles* s = ShadingProfilesForWidth(w);
  if (!s) return;
  int rAt = 0, bAt = 0;
  for (int i = 0; i < 4; ++i) {
    int c = ColourAt(phase, i & 1, i >> 1);
    if (c == 0) rAt = i;
    else if (c == 2) bAt = i;
  }
  const int rows = std::min(s->rows, h / 2);
  for (int y = 0; y < rows; ++y) {
    uint8_t* top = plane + size_t(2 * y) * w;
    uint8_t* red = top + size_t(rAt >> 1) * w + (rAt & 1);
    uint8_t* blue = top + size_t(bAt >> 1) * w + (bAt & 1);
    for (int x = 0; x < s->columns; ++x) {
      int n = s->numeratorColumns[x] + s->numeratorRows[y];
      int dr = s->redColumns[x] + s->redRows[y], db = s->blueColumns[x] + s->blueRows[y];
      red[2 * x] = uint8_t(std::min(255, red[2 * x] * n / dr));
      blue[2 * x] = uint8_t(std::min(255, blue[2 * x] * n / db));
    }
  }
}

namespace {
// The white-balance sums of the 2 x 2 cells from column x on, eight cells at a time, as far as
// whole groups of eight reach before `end`; returns the column where the rest begins.
int WhiteCellSums(const uint8_t* top, int w, int x, int end, int rAt, int bAt, const int gAt[2], int whiteRange,
                  long& sumR, long& sumG, long& sumB) {
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi16(0xFF), one = _mm_set1_epi16(1);
  const __m128i range = _mm_set1_epi16(int16_t(whiteRange < 0 ? 0 : whiteRange > 32767 ? 32767 : whiteRange));
  const __m128i least = _mm_set1_epi16(71 - 1), most = _mm_set1_epi16(589 + 1);
  __m128i accR = _mm_setzero_si128(), accG = accR, accB = accR;
  for (; x + 16 <= end; x += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + w + x));
    const __m128i s[4] = {_mm_and_si128(a, low), _mm_srli_epi16(a, 8), _mm_and_si128(b, low), _mm_srli_epi16(b, 8)};
    const __m128i r = s[rAt], bl = s[bAt];
    const __m128i g = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(s[gAt[0]], s[gAt[1]]), one), 1);
    auto absDiff = [](__m128i p, __m128i q) { return _mm_max_epi16(_mm_sub_epi16(p, q), _mm_sub_epi16(q, p)); };
    const __m128i spread = _mm_add_epi16(_mm_add_epi16(absDiff(g, r), absDiff(r, bl)), absDiff(bl, g));
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(r, g), bl);
    const __m128i white = _mm_and_si128(_mm_cmplt_epi16(spread, range),
                                        _mm_and_si128(_mm_cmpgt_epi16(sum, least), _mm_cmplt_epi16(sum, most)));
    // Pairs of 16-bit lanes into 32-bit sums: no lane overflows however long the row.
    accR = _mm_add_epi32(accR, _mm_madd_epi16(_mm_and_si128(r, white), one));
    accG = _mm_add_epi32(accG, _mm_madd_epi16(_mm_and_si128(g, white), one));
    accB = _mm_add_epi32(accB, _mm_madd_epi16(_mm_and_si128(bl, white), one));
  }
  auto total = [](__m128i v) {
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return long(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
  };
  sumR += total(accR);
  sumG += total(accG);
  sumB += total(accB);
#else
  (void)top, (void)w, (void)end, (void)rAt, (void)bAt, (void)gAt, (void)whiteRange, (void)sumR, (void)sumG, (void)sumB;
#endif
  return x;
}
}  // namespace

void WhiteBalance(CameraDevice* d, uint8_t* plane, int w, int h) {
  Pipeline& p = d->pipe;
  int phase = p.phase;
  long sumR = 0, sumG = 0, sumB = 0;
  if (h > 20 && w > 20) {
    // Blocks start on even rows and columns, so every block has the phase's own 2 x 2 layout.
    int rAt = 0, bAt = 0, gAt[2] = {0, 0}, greens = 0;
    for (int i = 0; i < 4; ++i) {
      int c = ColourAt(phase, i & 1, i >> 1);
      if (c == 0) rAt = i;
      else if (c == 2) bAt = i;
      else gAt[greens++ & 1] = i;
    }
    for (int y = 10; y < h - 10; y += 2) {
      int x = 10;
      if (!(p.awbDebug & 2)) x = WhiteCellSums(plane + size_t(y) * w, w, x, w - 10, rAt, bAt, gAt, p.awbWhiteRange,
                                               sumR, sumG, sumB);
      for (; x < w - 10; x += 2) {
        int s[4] = {plane[size_t(y) * w + x], plane[size_t(y) * w + x + 1], plane[size_t(y + 1) * w + x],
                    plane[size_t(y + 1) * w + x + 1]};
        int r = s[rAt], b = s[bAt], g2 = s[gAt[0]] + s[gAt[1]];
        int g = (g2 + 1) >> 1;
        int sum = r + g + b;
        if (std::abs(g - r) + std::abs(r - b) + std::abs(b - g) < p.awbWhiteRange && sum >= 71 && sum <= 589) {
          sumR += r;
          sumG += g;
          sumB += b;
        } else if (p.awbDebug & 2) {
          plane[size_t(y) * w + x] = plane[size_t(y) * w + x + 1] = 0;
          plane[size_t(y + 1) * w + x] = plane[size_t(y + 1) * w + x + 1] = 0;
        }
      }
    }
  }
  if (!sumR || !sumG || !sumB) return;
  int r = int((sumG * 64 + sumR / 2) / sumR), b = int((sumG * 64 + sumB / 2) / sumB);
  r = r < p.wbRMin ? p.wbRMin : r > p.wbRMax ? p.wbRMax : r;
  b = b < p.wbBMin ? p.wbBMin : b > p.wbBMax ? p.wbBMax : b;
  if (std::abs(r - p.currentR) > 2 || std::abs(b - p.currentB) > 2) {
    p.currentR = r;
    p.currentB = b;
  }
  uint8_t gains[3][256];
  for (int v = 0; v < 256; ++v) {
    gains[0][v] = uint8_t(std::min(255, (p.currentR * v + 32) / 64));
    gains[1][v] = uint8_t(v);
    gains[2][v] = uint8_t(std::min(255, (p.currentB * v + 32) / 64));
  }
  ApplyPlaneTables(plane, w, h, phase, gains);
}

namespace {
// The green filter runs along each row in order, each pixel seeing its left neighbour already
// filtered: a chain of dependent steps. Rows are independent, so several go side by side.
constexpr int kFilterRows = 4;

// g' = clamp((s(2g - left - right) + 8 left + 8 right) >> 4) = clamp(((8 - s) left + t) >> 4)
// with t = 2sg + (8 - s) right, which does not wait for the previous pixel. Each g' is stored
// through `gamma` (the chain goes on with g' itself); the first and last pixel are left to the caller.
void SharpenGreen(uint8_t* bgr, int w, int rows, int s, const uint8_t* gamma) {
  if (w < 3) return;
  const size_t stride = size_t(w) * 3;
  int left[kFilterRows], g[kFilterRows];
  for (int r = 0; r < rows; ++r) {
    left[r] = bgr[r * stride + 1];
    g[r] = bgr[r * stride + 4];
  }
  for (int x = 1; x < w - 1; ++x) {
    for (int r = 0; r < rows; ++r) {
      uint8_t* row = bgr + r * stride;
      const int right = row[(x + 1) * 3 + 1];
      const int t = 2 * s * g[r] + (8 - s) * right;
      left[r] = Clamp255(((8 - s) * left[r] + t) >> 4);
      row[x * 3 + 1] = gamma[left[r]];
      g[r] = right;
    }
  }
}

// The same filter on up to kLaneRows rows at once, row r down 16-bit lane r: the greens are
// turned into columns of a band buffer, filtered there in place and stored back through `gamma`.
// 16-bit lanes hold every step while |s| + |8 - s| stays below 64.
constexpr int kLaneRows = 16;
constexpr int kLaneMaxWidth = 1024;
bool FilterFitsLanes(int s, int w) { return s > -28 && s < 36 && w >= 3 && w <= kLaneMaxWidth; }

// Maps whole blocks of 64 bytes through a table; returns how many bytes it did (defined below).
size_t MapBytesAvx512(uint8_t* bytes, size_t n, const uint8_t* table);
bool PermutesAvx512();

#if defined(__x86_64__)
// The greens of 16 BGR pixels from the three 16-byte parts they fill, and back.
struct GreenShuffles {
  alignas(16) uint8_t pick[3][16];  // byte k: where pixel k's green sits in the part, or none
  alignas(16) uint8_t put[3][16];   // byte j of the part: the pixel whose green it is, or none
  alignas(16) uint8_t isGreen[3][16];
  GreenShuffles() {
    for (int part = 0; part < 3; ++part)
      for (int j = 0; j < 16; ++j) {
        const int at = 3 * j + 1, here = 16 * part + j;
        pick[part][j] = at / 16 == part ? uint8_t(at % 16) : 0x80;
        put[part][j] = here % 3 == 1 ? uint8_t(here / 3) : 0x80;
        isGreen[part][j] = here % 3 == 1 ? 0xFF : 0;
      }
  }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // nothing here crosses a library boundary
__attribute__((target("avx2"))) inline __m128i Load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("avx2"))) inline __m256i LoadColumn(const uint8_t* column) {
  return _mm256_cvtepu8_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(column)));
}

// Sixteen rows of 16 bytes into sixteen columns (its own inverse).
__attribute__((target("avx2"))) void Transpose16(__m128i v[16]) {
  __m128i a[16], b[16];
  for (int i = 0; i < 8; ++i) {
    a[i] = _mm_unpacklo_epi8(v[2 * i], v[2 * i + 1]);
    a[i + 8] = _mm_unpackhi_epi8(v[2 * i], v[2 * i + 1]);
  }
  // a[8h + p]: columns 8h .. 8h + 7 of rows 2p, 2p + 1.
  for (int h = 0; h < 2; ++h)
    for (int q = 0; q < 4; ++q) {
      b[8 * h + q] = _mm_unpacklo_epi16(a[8 * h + 2 * q], a[8 * h + 2 * q + 1]);
      b[8 * h + q + 4] = _mm_unpackhi_epi16(a[8 * h + 2 * q], a[8 * h + 2 * q + 1]);
    }
  // b[8h + 4k + q]: columns 8h + 4k .. + 3 of rows 4q .. 4q + 3.
  for (int g = 0; g < 4; ++g)
    for (int o = 0; o < 2; ++o) {
      a[4 * g + o] = _mm_unpacklo_epi32(b[4 * g + 2 * o], b[4 * g + 2 * o + 1]);
      a[4 * g + o + 2] = _mm_unpackhi_epi32(b[4 * g + 2 * o], b[4 * g + 2 * o + 1]);
    }
  // a[4g + 2l + o]: columns 4g + 2l, 4g + 2l + 1 of rows 8o .. 8o + 7.
  for (int g = 0; g < 4; ++g)
    for (int l = 0; l < 2; ++l) {
      v[4 * g + 2 * l] = _mm_unpacklo_epi64(a[4 * g + 2 * l], a[4 * g + 2 * l + 1]);
      v[4 * g + 2 * l + 1] = _mm_unpackhi_epi64(a[4 * g + 2 * l], a[4 * g + 2 * l + 1]);
    }
}

// The whole band's greens, first and last columns included, go through `gamma` here: the caller
// leaves them alone.
__attribute__((target("avx2"))) void SharpenGreenLanes(uint8_t* bgr, int w, int rows, int s, const uint8_t* gamma) {
  static const GreenShuffles shuffles;
  const __m128i pick[3] = {Load16(shuffles.pick[0]), Load16(shuffles.pick[1]), Load16(shuffles.pick[2])};
  const __m128i put[3] = {Load16(shuffles.put[0]), Load16(shuffles.put[1]), Load16(shuffles.put[2])};
  const __m128i isGreen[3] = {Load16(shuffles.isGreen[0]), Load16(shuffles.isGreen[1]), Load16(shuffles.isGreen[2])};
  alignas(16) uint8_t columns[kLaneRows * kLaneMaxWidth];
  const size_t stride = size_t(w) * 3;
  int whole = 0;  // columns in whole blocks of 16
  for (; whole + 16 <= w; whole += 16) {
    __m128i v[16];
    for (int r = 0; r < kLaneRows; ++r) {
      if (r >= rows) {
        v[r] = _mm_setzero_si128();
        continue;
      }
      const uint8_t* p = bgr + r * stride + 3 * size_t(whole);
      v[r] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(Load16(p), pick[0]), _mm_shuffle_epi8(Load16(p + 16), pick[1])),
                          _mm_shuffle_epi8(Load16(p + 32), pick[2]));
    }
    Transpose16(v);
    for (int c = 0; c < 16; ++c) _mm_store_si128(reinterpret_cast<__m128i*>(columns + kLaneRows * (whole + c)), v[c]);
  }
  for (int x = whole; x < w; ++x)
    for (int r = 0; r < kLaneRows; ++r) columns[kLaneRows * x + r] = r < rows ? bgr[r * stride + 3 * x + 1] : 0;
  const __m256i sides = _mm256_set1_epi16(int16_t(8 - s)), centre = _mm256_set1_epi16(int16_t(2 * s));
  const __m256i zero = _mm256_setzero_si256(), most = _mm256_set1_epi16(255);
  __m256i left = LoadColumn(columns), g = LoadColumn(columns + kLaneRows);
  for (int x = 1; x < w - 1; ++x) {
    const __m256i right = LoadColumn(columns + kLaneRows * (x + 1));
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(centre, g), _mm256_mullo_epi16(sides, right));
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(sides, left), t);
    left = _mm256_min_epi16(_mm256_max_epi16(_mm256_srai_epi16(sum, 4), zero), most);
    _mm_store_si128(reinterpret_cast<__m128i*>(columns + kLaneRows * x),
                    _mm_packus_epi16(_mm256_castsi256_si128(left), _mm256_extracti128_si256(left, 1)));
    g = right;
  }
  const size_t bytes = size_t(kLaneRows) * w;
  for (size_t i = PermutesAvx512() ? MapBytesAvx512(columns, bytes, gamma) : 0; i < bytes; ++i)
    columns[i] = gamma[columns[i]];
  for (int x0 = 0; x0 < whole; x0 += 16) {
    __m128i v[16];
    for (int c = 0; c < 16; ++c)
      v[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(columns + kLaneRows * (x0 + c)));
    Transpose16(v);
    for (int r = 0; r < rows; ++r) {
      uint8_t* p = bgr + r * stride + 3 * size_t(x0);
      for (int part = 0; part < 3; ++part) {
        __m128i* at = reinterpret_cast<__m128i*>(p + 16 * part);
        _mm_storeu_si128(at, _mm_blendv_epi8(_mm_loadu_si128(at), _mm_shuffle_epi8(v[r], put[part]), isGreen[part]));
      }
    }
  }
  for (int r = 0; r < rows; ++r)
    for (int x = whole; x < w; ++x) bgr[r * stride + 3 * x + 1] = columns[kLaneRows * x + r];
}
#pragma GCC diagnostic pop
#else
void SharpenGreenLanes(uint8_t*, int, int, int, const uint8_t*) {}
#endif

struct GainGammaTables {
  uint8_t b[256], g[256], r[256];
};

void BuildGainGamma(const CameraDevice* d, GainGammaTables& out) {
  const uint8_t* t = GammaTable(d->pipe.gamma - 1);
  int gb = d->pipe.bGain, gg = d->pipe.gGain, gr = d->pipe.rGain;
  for (int v = 0; v < 256; ++v) {
    out.b[v] = t[std::min(255, (v * gb) >> 7)];
    out.g[v] = t[std::min(255, (v * gg) >> 7)];
    out.r[v] = t[std::min(255, (v * gr) >> 7)];
  }
}

struct IdentityTable {
  uint8_t t[256];
  IdentityTable() {
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
  }
};
const IdentityTable& Identity() {
  static const IdentityTable table;
  return table;
}

// The green filter on one band of rows, each green stored through `gamma`.
void FilterGreenBand(uint8_t* bgr, int w, int rows, int s, const uint8_t* gamma, bool lanes) {
  if (lanes) {
    SharpenGreenLanes(bgr, w, rows, s, gamma);
    return;
  }
  SharpenGreen(bgr, w, rows, s, gamma);
  for (int y = 0; y < rows; ++y) {
    uint8_t* g = bgr + size_t(y) * w * 3 + 1;
    g[0] = gamma[g[0]];
    g[(w - 1) * 3] = gamma[g[(w - 1) * 3]];
  }
}

// The colour transform and tone from the channel sums of the demosaiced image, then, row by row
// while the row is at hand, the green filter and (when `finish` is given) gains and gamma.
void TransformRows(CameraDevice* d, uint8_t* bgr, int w, int h, const long long sums[3], int sharpness,
                   const GainGammaTables* finish);
}  // namespace

void ColourTransform(CameraDevice* d, uint8_t* bgr, int w, int h) {
  long long sums[3] = {0, 0, 0};
  for (int y = 0; y < h; ++y) AddChannelSums(bgr + size_t(y) * w * 3, w, sums);
  TransformRows(d, bgr, w, h, sums, 0, nullptr);
}

namespace {
// The colour transform of whole blocks of 64 pixels with byte permutes: the per-pixel form's
// integer arithmetic in 32-bit lanes, and each tone table held in four registers.
#if defined(__x86_64__)
struct BgrPermutes {
  // Byte i of channel c's vector is byte 3i + c of the block's 192 (low seven bits; the last
  // vector's bytes where 3i + c passes 127).
  alignas(64) uint8_t split[3][64];
  __mmask64 splitFromLast[3] = {0, 0, 0};
  // Byte j of output vector o is channel (64o + j) % 3 of pixel (64o + j) / 3: blue below 64,
  // green from 64 on; red where the mask says.
  alignas(64) uint8_t join[3][64];
  __mmask64 joinRed[3] = {0, 0, 0};
  BgrPermutes() {
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 64; ++i) {
        split[c][i] = uint8_t((3 * i + c) & 127);
        if (3 * i + c >= 128) splitFromLast[c] |= __mmask64(1) << i;
      }
    for (int o = 0; o < 3; ++o)
      for (int j = 0; j < 64; ++j) {
        const int at = 64 * o + j, pixel = at / 3, channel = at % 3;
        join[o][j] = uint8_t(channel == 1 ? 64 + pixel : pixel);
        if (channel == 2) joinRed[o] |= __mmask64(1) << j;
      }
  }
};

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vbmi")
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vbmi"))), apply_to = function)
#endif
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // nothing of this section crosses a library boundary

struct Tone64 {
  __m512i part[4];
  explicit Tone64(const uint8_t* t) {
    for (int k = 0; k < 4; ++k) part[k] = _mm512_loadu_si512(t + 64 * k);
  }
  __m512i operator()(__m512i v) const {
    const __m512i low = _mm512_permutex2var_epi8(part[0], v, part[1]);
    const __m512i high = _mm512_permutex2var_epi8(part[2], v, part[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
  }
};

size_t MapBytesAvx512(uint8_t* bytes, size_t n, const uint8_t* table) {
  const Tone64 map(table);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) _mm512_storeu_si512(bytes + i, map(_mm512_loadu_si512(bytes + i)));
  return i;
}

// K + ((pair.first * a + pair.second * b + single * c) >> 6) for 16 pixels.
inline __m512i Dot(__m512i pairs, __m512i single, __m512i pairCoefficients, __m512i singleCoefficient, __m512i k) {
  const __m512i sum =
      _mm512_add_epi32(_mm512_madd_epi16(pairs, pairCoefficients), _mm512_madd_epi16(single, singleCoefficient));
  // The masked shift: GCC 12 warns on the unmasked one's undefined source.
  return _mm512_add_epi32(_mm512_maskz_srai_epi32(__mmask16(0xFFFF), sum, 6), k);
}

// Transforms the row's pixels in whole blocks of 64; returns how many it did.
int TransformBlocksAvx512(uint8_t* px, int w, const int16_t (&m)[3][3], int K, const uint8_t* toneB,
                          const uint8_t* toneG, const uint8_t* toneR) {
  static const BgrPermutes permutes;
  const __m512i split[3] = {_mm512_load_si512(permutes.split[0]), _mm512_load_si512(permutes.split[1]),
                            _mm512_load_si512(permutes.split[2])};
  const __m512i join[3] = {_mm512_load_si512(permutes.join[0]), _mm512_load_si512(permutes.join[1]),
                           _mm512_load_si512(permutes.join[2])};
  // Per output colour (red, green, blue): its red and green coefficients as one 16-bit pair, its blue one alone.
  __m512i pair[3], single[3];
  for (int out = 0; out < 3; ++out) {
    pair[out] = _mm512_set1_epi32(int32_t(uint32_t(uint16_t(m[out][0])) | uint32_t(uint16_t(m[out][1])) << 16));
    single[out] = _mm512_set1_epi32(int32_t(uint16_t(m[out][2])));
  }
  const __m512i k = _mm512_set1_epi32(K), zero = _mm512_setzero_si512();
  const Tone64 tone[3] = {Tone64(toneR), Tone64(toneG), Tone64(toneB)};
  int x = 0;
  for (; x + 64 <= w; x += 64) {
    uint8_t* p = px + 3 * size_t(x);
    const __m512i a0 = _mm512_loadu_si512(p), a1 = _mm512_loadu_si512(p + 64), a2 = _mm512_loadu_si512(p + 128);
    __m512i channel[3];  // blue, green, red
    for (int c = 0; c < 3; ++c)
      channel[c] = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(a0, split[c], a1), permutes.splitFromLast[c],
                                                split[c], a2);
    // Lane by lane within each 128-bit quarter, so that the packs put every pixel back in place.
    __m512i result[3];  // red, green, blue
    __m512i half[3][2];
    for (int h = 0; h < 2; ++h) {
      const __m512i b = h ? _mm512_unpackhi_epi8(channel[0], zero) : _mm512_unpacklo_epi8(channel[0], zero);
      const __m512i g = h ? _mm512_unpackhi_epi8(channel[1], zero) : _mm512_unpacklo_epi8(channel[1], zero);
      const __m512i r = h ? _mm512_unpackhi_epi8(channel[2], zero) : _mm512_unpacklo_epi8(channel[2], zero);
      const __m512i rgLow = _mm512_unpacklo_epi16(r, g), rgHigh = _mm512_unpackhi_epi16(r, g);
      const __m512i bLow = _mm512_unpacklo_epi16(b, zero), bHigh = _mm512_unpackhi_epi16(b, zero);
      for (int out = 0; out < 3; ++out)
        half[out][h] = _mm512_packs_epi32(Dot(rgLow, bLow, pair[out], single[out], k),
                                          Dot(rgHigh, bHigh, pair[out], single[out], k));
    }
    for (int out = 0; out < 3; ++out) result[out] = tone[out](_mm512_packus_epi16(half[out][0], half[out][1]));
    const __m512i blue = result[2], green = result[1], red = result[0];
    for (int o = 0; o < 3; ++o)
      _mm512_storeu_si512(p + 64 * o, _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(blue, join[o], green),
                                                                   permutes.joinRed[o], join[o], red));
  }
  return x;
}

#pragma GCC diagnostic pop
#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options

bool PermutesAvx512() { return HasAvx512Vbmi(); }
#else
bool PermutesAvx512() { return false; }
size_t MapBytesAvx512(uint8_t*, size_t, const uint8_t*) { return 0; }
int TransformBlocksAvx512(uint8_t*, int, const int16_t (&)[3][3], int, const uint8_t*, const uint8_t*, const uint8_t*) {
  return 0;
}
#endif

void TransformRows(CameraDevice* d, uint8_t* bgr, int w, int h, const long long sums[3], int sharpness,
                   const GainGammaTables* finish) {
  Pipeline& p = d->pipe;
  const long long sb = sums[0], sg = sums[1], sr = sums[2];
  size_t n = size_t(w) * h;
  int Y = int(((sr >> 10) * 306 + (sg >> 10) * 601 + (sb >> 10) * 117) / static_cast<long long>(n));
  int c = p.contrast, s = p.saturation, o = p.brightness;
  int u = (s * Sine(p.hue)) >> 11, v = (s * Sine(90 - p.hue)) >> 11;
  int K = Y + o - ((Y * c) >> 6) - 130;
  auto co = [](long long x) { return static_cast<int16_t>(int32_t(x) >> 20); };
  int16_t m[3][3] = {
      {co(u * 735210LL + c * 313344LL - v * 176217LL), co(c * 615424LL - v * 345432LL - u * 615009LL),
       co(c * 119808LL + v * 520482LL - u * 119034LL)},
      {co(c * 313344LL - u * 313846LL - v * 164675LL), co(u * 433149LL + c * 615424LL + v * 389028LL),
       co(c * 119808LL - u * 119494LL - v * 224162LL)},
      {co(v * 1311030LL + c * 313344LL - u * 314231LL), co(c * 615424LL - v * 1096687LL - u * 615976LL),
       co(u * 928126LL + c * 119808LL - v * 212262LL)}};
  const int m00 = m[0][0], m01 = m[0][1], m02 = m[0][2], m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
  const int m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
  // Blue and red go through tone and then gains and gamma: one table each. Green is filtered
  // between tone and gamma.
  uint8_t toneB[256], toneG[256], toneR[256];
  // Without the filter green takes its gamma here too; with it, the filter stores it.
  const uint8_t* greenGamma = finish ? finish->g : Identity().t;
  const bool filtered = sharpness && w >= 3;
  for (int i = 0; i < 256; ++i) {
    toneB[i] = finish ? finish->b[p.tone[i]] : p.tone[i];
    toneG[i] = filtered ? p.tone[i] : greenGamma[p.tone[i]];
    toneR[i] = finish ? finish->r[p.tone[i]] : p.tone[i];
  }
  auto clamp = [](int x) { return x < 0 ? 0 : x > 255 ? 255 : x; };
  // The three dot products of a pixel from three lookups: each table entry holds one input's
  // products with the three matrix rows in 21-bit fields, biased to stay positive, so that adding
  // the entries adds the fields without carries (exact while every |coefficient| is below 1024).
  // The bias is a multiple of 64, so a field shifted right by 6 is the shifted dot product plus a
  // constant: it indexes a table that holds the offset, clamp and tone of every value it can take.
  // The settings' ranges keep the tables small; other values take the multiplications.
  constexpr int kFieldBits = 21;
  constexpr uint64_t kFieldMask = (1u << kFieldBits) - 1;
  constexpr int kTermBias = 1 << 18;
  constexpr int kIndexBias = 3 * kTermBias >> 6;
  constexpr int kMaxSpan = 8192;
  bool packed = true;
  int lowest[3], span[3];
  for (int out = 0; out < 3; ++out) {
    int least = 3 * kTermBias, most = 3 * kTermBias;
    for (int in = 0; in < 3; ++in) {
      const int coefficient = m[out][in];
      packed = packed && coefficient > -1024 && coefficient < 1024;
      (coefficient < 0 ? least : most) += coefficient * 255;
    }
    lowest[out] = least >> 6;
    span[out] = (most >> 6) - lowest[out] + 1;
    packed = packed && span[out] <= kMaxSpan;
  }
  uint64_t byR[256], byG[256], byB[256];
  uint8_t toR[kMaxSpan], toG[kMaxSpan], toB[kMaxSpan];
  if (packed) {
    for (int i = 0; i < 256; ++i) {
      byR[i] = byG[i] = byB[i] = 0;
      for (int out = 0; out < 3; ++out) {
        byR[i] |= uint64_t(m[out][0] * i + kTermBias) << (kFieldBits * out);
        byG[i] |= uint64_t(m[out][1] * i + kTermBias) << (kFieldBits * out);
        byB[i] |= uint64_t(m[out][2] * i + kTermBias) << (kFieldBits * out);
      }
    }
    uint8_t* const to[3] = {toR, toG, toB};
    const uint8_t* const tone[3] = {toneR, toneG, toneB};
    for (int out = 0; out < 3; ++out)
      for (int j = 0; j < span[out]; ++j) to[out][j] = tone[out][clamp(K + lowest[out] + j - kIndexBias)];
  }
  const bool blocks = PermutesAvx512();
  const bool filterLanes = filtered && FilterFitsLanes(sharpness, w) && InnerRowsAvx2();
  const int band = filterLanes ? kLaneRows : kFilterRows;
  for (int y0 = 0; y0 < h; y0 += band) {
    const int rows = std::min(band, h - y0);
    for (int y = y0; y < y0 + rows; ++y) {
      uint8_t* px = bgr + size_t(y) * w * 3;
      const int first = blocks ? TransformBlocksAvx512(px, w, m, K, toneB, toneG, toneR) : 0;
      px += 3 * size_t(first);
      if (packed) {
        const uint64_t lowR = uint64_t(lowest[0]), lowG = uint64_t(lowest[1]), lowB = uint64_t(lowest[2]);
        for (int x = first; x < w; ++x, px += 3) {
          const uint64_t sum = byR[px[2]] + byG[px[1]] + byB[px[0]];
          px[0] = toB[(sum >> (2 * kFieldBits + 6)) - lowB];
          px[1] = toG[((sum >> (kFieldBits + 6)) & (kFieldMask >> 6)) - lowG];
          px[2] = toR[((sum & kFieldMask) >> 6) - lowR];
        }
        continue;
      }
      for (int x = first; x < w; ++x, px += 3) {
        int B = px[0], G = px[1], R = px[2];
        int outR = K + ((m00 * R + m01 * G + m02 * B) >> 6);
        int outG = K + ((m10 * R + m11 * G + m12 * B) >> 6);
        int outB = K + ((m20 * R + m21 * G + m22 * B) >> 6);
        px[0] = toneB[clamp(outB)];
        px[1] = toneG[clamp(outG)];
        px[2] = toneR[clamp(outR)];
      }
    }
    if (filtered) FilterGreenBand(bgr + size_t(y0) * w * 3, w, rows, sharpness, greenGamma, filterLanes);
  }
}
}  // namespace

void GreenFilter(uint8_t* bgr, int w, int h, int s) {
  if (!s || w < 3) return;
  const bool lanes = FilterFitsLanes(s, w) && InnerRowsAvx2();
  const int band = lanes ? kLaneRows : kFilterRows;
  for (int y0 = 0; y0 < h; y0 += band)
    FilterGreenBand(bgr + size_t(y0) * w * 3, w, std::min(band, h - y0), s, Identity().t, lanes);
}

void ScaleDown(const uint8_t* src, int sw, int sh, uint8_t* dst, int w, int h) {
  for (int y = 0; y < h; ++y) {
    int py = int((long long)y * 256 * sh / h), iy = py >> 8, fy = py & 255;
    int y1 = iy + 1 < sh ? iy + 1 : sh - 1;
    for (int x = 0; x < w; ++x) {
      int px = int((long long)x * 256 * sw / w), ix = px >> 8, fx = px & 255;
      int x1 = ix + 1 < sw ? ix + 1 : sw - 1;
      for (int ch = 0; ch < 3; ++ch) {
        int p00 = src[(size_t(iy) * sw + ix) * 3 + ch], p01 = src[(size_t(iy) * sw + x1) * 3 + ch];
        int p10 = src[(size_t(y1) * sw + ix) * 3 + ch], p11 = src[(size_t(y1) * sw + x1) * 3 + ch];
        dst[(size_t(y) * w + x) * 3 + ch] =
            uint8_t((fy * (fx * p11 + (256 - fx) * p10) + (256 - fy) * (fx * p01 + (256 - fx) * p00)) >> 16);
      }
    }
  }
}

void ApplyGainsGamma(CameraDevice* d, uint8_t* bgr, int w, int h) {
  GainGammaTables t;
  BuildGainGamma(d, t);
  for (size_t i = 0, n = size_t(w) * h; i < n; ++i) {
    uint8_t* px = bgr + i * 3;
    px[0] = t.b[px[0]];
    px[1] = t.g[px[1]];
    px[2] = t.r[px[2]];
  }
}

void ClipBadPixels(uint8_t* plane, int w, int h, int t) {
  // In place and in order: a corrected pixel is what its right and lower neighbours compare with.
  for (int y = 2; y < h - 2; ++y) {
    uint8_t* row = plane + size_t(y) * w;
    const uint8_t* up = row - 2 * size_t(w);
    const uint8_t* down = row + 2 * size_t(w);
    for (int x = 2; x < w - 2; ++x) {
      int a = row[x - 2], b = row[x + 2], c = up[x], e = down[x];
      int mx = std::max(std::max(a, b), std::max(c, e));
      int mn = std::min(std::min(a, b), std::min(c, e));
      int v = row[x];
      row[x] = uint8_t(v > mx + t ? mx : v + t < mn ? mn : v);
    }
  }
}

NTSTATUS ProcessRawFrame(CameraDevice* d, const uint8_t* raw, ULONG filled, uint8_t* dst, ULONG dstBytes, int w, int h,
                         bool gainsAndGamma) {
  QnFrameHeader hdr;
  if (!ParseQnFrameHeader(raw, filled, hdr)) return STATUS_DEVICE_DATA_ERROR;
  // The camera decides the header; only a frame of the stream's size fits the buffers.
  if (hdr.width != w || hdr.height != h || ULONG(w) * ULONG(h) > kPlaneBytes || ULONG(w) * h * 3 > dstBytes)
    return STATUS_DEVICE_DATA_ERROR;
  int phase = hdr.bayerPhase & 3;
  if (hdr.uncompressed) {
    if (filled < kQnFrameHeaderBytes + ULONG(w) * h) return STATUS_DEVICE_DATA_ERROR;
    DemosaicBilinear(raw + kQnFrameHeaderBytes, w, h, phase, dst);
    if (gainsAndGamma) ApplyGainsGamma(d, dst, w, h);
    return STATUS_SUCCESS;
  }
  if (!d->bayerPlane) return STATUS_INSUFFICIENT_RESOURCES;
  uint8_t q[64];
  BuildQuantTable(hdr.quality, q);
  OpenFrameDecoder(d->decoder, q, q, phase, w, h);
  size_t payload = hdr.payloadBytes;
  size_t available = filled - kQnFrameHeaderBytes;
  if (payload > available) payload = available;  // never read past what arrived
  DecodeFramePayload(d->decoder, raw + kQnFrameHeaderBytes, payload, d->bayerPlane, kPlaneBytes);
  Pipeline& p = d->pipe;
  p.phase = phase;
  uint8_t* plane = d->bayerPlane;
  ShadingCorrection(plane, w, h, phase);
  if (p.badPixThreshold) ClipBadPixels(plane, w, h, p.badPixThreshold);
  if (p.rGain != 128 || p.gGain != 128 || p.bGain != 128) {
    uint8_t gains[3][256];
    const int g[3] = {p.rGain, p.gGain, p.bGain};
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v) gains[c][v] = g[c] == 128 ? uint8_t(v) : uint8_t(std::min(255, (v * g[c]) >> 7));
    ApplyPlaneTables(plane, w, h, phase, gains);
  }
  if (p.whiteBalance && !(gChipVariant == 1 && gSensorIndex == 1)) WhiteBalance(d, plane, w, h);
  long long sums[3] = {0, 0, 0};
  DemosaicBilinear(plane, w, h, phase, dst, sums);
  GainGammaTables finish;
  if (gainsAndGamma) BuildGainGamma(d, finish);
  TransformRows(d, dst, w, h, sums, p.sharpness, gainsAndGamma ? &finish : nullptr);
  return STATUS_SUCCESS;
}

}  // namespace qn7310c
