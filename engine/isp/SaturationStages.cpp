// Stage 7 spreads or pulls together a pixel's channels around their sum through a weight
// curve; stage 12 replaces each pixel's colour differences by their 5 x 5 mean.
#include <immintrin.h>

#include <new>
#include <vector>

#include "engine/isp/BgrBytesAvx512.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/WhiteBalance.h"
#include "platform/cpu/CpuLimit.h"

namespace {
constexpr int kWindow = 5;
constexpr int kReach = kWindow / 2;
constexpr int kWindowPixels = kWindow * kWindow;

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#define CHROMA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline

// g + trunc(window / 25) limited to 0-255 for sixteen lanes of five-column sums around `columns`.
// |window| <= 25 x 255, where (|w| x 5243) >> 17 is |w| / 25 rounded down.
CHROMA_AVX512 __m128i SmoothedBytes16(const int32_t* columns, __m512i g) {
  __m512i window = _mm512_loadu_si512(columns - kReach);
  for (int d = 1 - kReach; d <= kReach; ++d) window = _mm512_add_epi32(window, _mm512_loadu_si512(columns + d));
  const __m512i size = _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_abs_epi32(window), _mm512_set1_epi32(5243)), 17);
  const __mmask16 negative = _mm512_cmplt_epi32_mask(window, _mm512_setzero_si512());
  const __m512i mean = _mm512_mask_sub_epi32(size, negative, _mm512_setzero_si512(), size);
  const __m512i v = _mm512_add_epi32(g, mean);
  return _mm512_cvtepi32_epi8(_mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(255)));
}

// Pixels 16 K to 16 K + 15 of a block of 64 into their blue and red lanes.
template <int K>
CHROMA_AVX512 void SmoothQuarter(const int32_t* blue, const int32_t* red, __m512i g, __m512i& outB, __m512i& outR) {
  const __m512i green = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(g, K));
  outB = _mm512_inserti32x4(outB, SmoothedBytes16(blue + 16 * K, green), K);
  outR = _mm512_inserti32x4(outR, SmoothedBytes16(red + 16 * K, green), K);
}

// Pixels x .. of row `p` 64 at a time while the window stays inside the row; returns the first
// pixel left.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int ChromaRowAvx512(uint8_t* p, int x, int end,
                                                                           const int32_t* blue, const int32_t* red) {
  for (; x + 64 <= end; x += 64) {
    uint8_t* q = p + 3 * static_cast<size_t>(x);
    __m512i b, g, r;
    LoadBgr64(q, b, g, r);
    __m512i outB = b, outR = r;
    SmoothQuarter<0>(blue + x, red + x, g, outB, outR);
    SmoothQuarter<1>(blue + x, red + x, g, outB, outR);
    SmoothQuarter<2>(blue + x, red + x, g, outB, outR);
    SmoothQuarter<3>(blue + x, red + x, g, outB, outR);
    StoreBgr64(q, outB, g, outR);
  }
  return x;
}
#pragma GCC diagnostic pop
#endif
}  // namespace

void SaturationCurveS0(ISPContext& ctx) {
  const double slope = ReadStageReal("S0_A", 1.1);
  const int64_t offset = ReadStageInt("S0_B", 10);
  if (ctx.Rgb == nullptr) return;
  // The weights as gain tables: each channel takes its weight's share of the pixel's sum.
  GainTables weights;
  for (int i = 0; i < 256; ++i)
    weights.blue[i] = weights.green[i] = weights.red[i] = QuantiseByte(static_cast<double>(offset) + i * slope);
  ApplySumPreserving(ctx, weights);
}

// Window sums slide: column sums over five rows move down one row at a time, and the window
// moves along a row by one column sum in, one out. The integers equal the direct 25-term sums.
// The colour differences of the five rows in the window are kept in a ring, taken from each row
// before any pixel of it changes.
void ChromaSmooth5x5(ISPContext& ctx) {
  const int w = ctx.Width, h = ctx.Height;
  if (ctx.Rgb == nullptr || w < kWindow || h < kWindow) return;
  const size_t stride = static_cast<size_t>(w) * 3;
  std::vector<int16_t> ring;
  std::vector<int32_t> columns;
  try {
    ring.resize(static_cast<size_t>(kWindow) * 2 * w);
    columns.assign(static_cast<size_t>(2) * w, 0);
  } catch (const std::bad_alloc&) {
    return;  // no room for the working rows: the image stays as it is
  }
  int32_t* blueColumns = columns.data();
  int32_t* redColumns = columns.data() + w;
  // Differences of row y into its ring slot, added to the column sums.
  const auto enter = [&](int y) {
    const uint8_t* p = ctx.Rgb + y * stride;
    int16_t* db = &ring[static_cast<size_t>(y % kWindow) * 2 * w];
    int16_t* dr = db + w;
    for (int x = 0; x < w; ++x, p += 3) {
      db[x] = static_cast<int16_t>(p[0] - p[1]);
      dr[x] = static_cast<int16_t>(p[2] - p[1]);
      blueColumns[x] += db[x];
      redColumns[x] += dr[x];
    }
  };
  const auto leave = [&](int y) {
    const int16_t* db = &ring[static_cast<size_t>(y % kWindow) * 2 * w];
    const int16_t* dr = db + w;
    for (int x = 0; x < w; ++x) {
      blueColumns[x] -= db[x];
      redColumns[x] -= dr[x];
    }
  };
  for (int y = 0; y < kWindow - 1; ++y) enter(y);
  for (int y = kReach; y < h - kReach; ++y) {
    enter(y + kReach);
    int x = kReach;
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx512Vbmi()) x = ChromaRowAvx512(ctx.Rgb + y * stride, x, w - kReach, blueColumns, redColumns);
#endif
    int32_t sumB = 0, sumR = 0;
    for (int c = x - kReach; c < x + kReach; ++c) {
      sumB += blueColumns[c];
      sumR += redColumns[c];
    }
    uint8_t* p = ctx.Rgb + y * stride + x * 3;
    for (; x < w - kReach; ++x, p += 3) {
      sumB += blueColumns[x + kReach];
      sumR += redColumns[x + kReach];
      const int32_t g = p[1];
      p[0] = ClampByte64(g + sumB / kWindowPixels);
      p[2] = ClampByte64(g + sumR / kWindowPixels);
      sumB -= blueColumns[x - kReach];
      sumR -= redColumns[x - kReach];
    }
    leave(y - kReach);
  }
}
