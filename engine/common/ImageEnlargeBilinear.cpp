// ImageResampleBilinear's bytes for enlargements by rows in double lanes. Each source row's
// horizontal interpolation (1 - fx) L + fx R is made once, in the reference's operations and
// order, and kept while the two output rows between which it lies are drawn from it. A block of 16
// output pixels reads at most 17 source pixels when the destination is no narrower, so one byte
// permute from a 64-byte load gathers its left and right bytes.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/common/BilinearPosition.h"
#include "engine/common/ImageResample.h"
#include "engine/common/ReusedBuffer.h"
#include "platform/cpu/CpuLimit.h"

namespace {

constexpr int kPixels = 16;          // output pixels a block
constexpr int kBytes = 3 * kPixels;  // their bytes

// Per output byte its weights, per block its first source byte and the permutes that pick each
// output byte's left and right source bytes from the 64 from there.
struct Columns {
  std::vector<double> left, right;
  std::vector<int32_t> start;
  std::vector<uint8_t> pickLeft, pickRight;
};

// False where a block would reach past its 64 bytes (never for an enlargement).
bool MakeColumns(int srcWidth, int dstWidth, Columns& c) {
  const size_t bytes = 3 * static_cast<size_t>(dstWidth);
  c.left.resize(bytes);
  c.right.resize(bytes);
  std::vector<int> index(static_cast<size_t>(dstWidth));
  for (int j = 0; j < dstWidth; ++j) {
    double fx;
    BilinearPosition(j, srcWidth, dstWidth, index[static_cast<size_t>(j)], fx);
    for (int b = 0; b < 3; ++b) {
      c.left[3 * static_cast<size_t>(j) + b] = 1 - fx;
      c.right[3 * static_cast<size_t>(j) + b] = fx;
    }
  }
  const int blocks = (dstWidth + kPixels - 1) / kPixels;
  c.start.resize(static_cast<size_t>(blocks));
  c.pickLeft.assign(static_cast<size_t>(blocks) * 64, 0);
  c.pickRight.assign(static_cast<size_t>(blocks) * 64, 0);
  for (int k = 0; k < blocks; ++k) {
    const int j0 = k + 1 < blocks ? k * kPixels : dstWidth - kPixels;  // the last overlaps the one before
    const int start = 3 * index[static_cast<size_t>(j0)];
    c.start[static_cast<size_t>(k)] = start;
    for (int t = 0; t < kBytes; ++t) {
      const int j = j0 + t / 3, b = t % 3, x0 = index[static_cast<size_t>(j)];
      const int l = 3 * x0 + b - start, r = (x0 + 1 < srcWidth ? l + 3 : l);
      if (r >= 64) return false;
      c.pickLeft[static_cast<size_t>(k) * 64 + t] = static_cast<uint8_t>(l);
      c.pickRight[static_cast<size_t>(k) * 64 + t] = static_cast<uint8_t>(r);
    }
  }
  return true;
}

#if defined(__x86_64__) || defined(__i386__)
#define ENLARGE_TARGET __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))
#ifndef __clang__  // GCC 12 takes the undefined start values inside the AVX-512 conversions for uninitialised reads
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Sixteen bytes of `bytes` from byte 16 q on, widened to two blocks of eight doubles.
template <int q>
ENLARGE_TARGET inline __attribute__((always_inline)) void Widen(__m512i bytes, __m512d& low, __m512d& high) {
  const __m512i words = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(bytes, q));
  low = _mm512_cvtepi32_pd(_mm512_castsi512_si256(words));
  high = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(words, 1));
}

template <int q>
ENLARGE_TARGET inline __attribute__((always_inline)) void Interpolate(__m512i l, __m512i r, const double* wl,
                                                                      const double* wr, double* out) {
  __m512d l0, l1, r0, r1;
  Widen<q>(l, l0, l1);
  Widen<q>(r, r0, r1);
  const int o = 16 * q;
  _mm512_storeu_pd(out + o, _mm512_add_pd(_mm512_mul_pd(_mm512_loadu_pd(wl + o), l0),
                                          _mm512_mul_pd(_mm512_loadu_pd(wr + o), r0)));
  _mm512_storeu_pd(out + o + 8, _mm512_add_pd(_mm512_mul_pd(_mm512_loadu_pd(wl + o + 8), l1),
                                              _mm512_mul_pd(_mm512_loadu_pd(wr + o + 8), r1)));
}

// One source row's (1 - fx) L + fx R for every output byte.
ENLARGE_TARGET void HorizontalRow(const uint8_t* row, int rowBytes, int dstWidth, const Columns& c, double* out) {
  const int blocks = static_cast<int>(c.start.size());
  for (int k = 0; k < blocks; ++k) {
    const int start = c.start[static_cast<size_t>(k)];
    const int left = rowBytes - start;
    const __mmask64 mask = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    const __m512i bytes = _mm512_maskz_loadu_epi8(mask, row + start);
    const __m512i l = _mm512_permutexvar_epi8(_mm512_loadu_si512(&c.pickLeft[static_cast<size_t>(k) * 64]), bytes);
    const __m512i r = _mm512_permutexvar_epi8(_mm512_loadu_si512(&c.pickRight[static_cast<size_t>(k) * 64]), bytes);
    const size_t o = 3 * static_cast<size_t>(k + 1 < blocks ? k * kPixels : dstWidth - kPixels);
    Interpolate<0>(l, r, &c.left[o], &c.right[o], out + o);
    Interpolate<1>(l, r, &c.left[o], &c.right[o], out + o);
    Interpolate<2>(l, r, &c.left[o], &c.right[o], out + o);
  }
}

// (1 - fy) top + fy bottom, truncated, for n >= 8 bytes (the last eight overlap the ones before).
ENLARGE_TARGET void VerticalRow(const double* top, const double* bottom, double fy, size_t n, uint8_t* out) {
  const __m512d a = _mm512_set1_pd(1 - fy), b = _mm512_set1_pd(fy);
  for (size_t i = 0;; i += 8) {
    if (i + 8 > n) i = n - 8;
    const __m512d v = _mm512_add_pd(_mm512_mul_pd(a, _mm512_loadu_pd(top + i)), _mm512_mul_pd(b, _mm512_loadu_pd(bottom + i)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm256_cvtepi32_epi8(_mm512_cvttpd_epi32(v)));
    if (i + 8 == n) break;
  }
}
#ifndef __clang__
#pragma GCC diagnostic pop
#endif
#endif

}  // namespace

bool ImageEnlargeBilinearRows(EnlargeRowSource source, void* context, int srcWidth, int srcHeight, uint8_t* dst,
                              int dstWidth, int dstHeight) {
#if defined(__x86_64__) || defined(__i386__)
  if (!HasAvx512Vbmi() || !dst || srcWidth <= 0 || srcHeight <= 0 || dstWidth < srcWidth || dstHeight < srcHeight ||
      dstWidth < kPixels)
    return false;
  thread_local Columns columns;
  thread_local ReusedBuffer<double> rowsBuffer;
  const size_t n = 3 * static_cast<size_t>(dstWidth);
  double* const rows = rowsBuffer.Get(2 * n);
  if (!rows || !MakeColumns(srcWidth, dstWidth, columns)) return false;
  const int rowBytes = 3 * srcWidth;
  // Output rows advance their top source row by at most one: each source row is asked for once,
  // in order, and kept by its parity while the rows it serves are drawn.
  int held[2] = {-1, -1};
  const auto horizontal = [&](int r) {
    double* const h = rows + (r & 1) * n;
    if (held[r & 1] != r) {
      HorizontalRow(source(context, r), rowBytes, dstWidth, columns, h);
      held[r & 1] = r;
    }
    return h;
  };
  for (int i = 0; i < dstHeight; ++i) {
    int y0;
    double fy;
    BilinearPosition(i, srcHeight, dstHeight, y0, fy);
    const double* top = horizontal(y0);
    const double* bottom = y0 + 1 < srcHeight ? horizontal(y0 + 1) : top;
    VerticalRow(top, bottom, fy, n, dst + i * n);
  }
  return true;
#else
  (void)source, (void)context, (void)srcWidth, (void)srcHeight, (void)dst, (void)dstWidth, (void)dstHeight;
  return false;
#endif
}

namespace {
struct WholeImage {
  const uint8_t* src;
  size_t stride;
  static const uint8_t* Row(void* context, int r) {
    const WholeImage& image = *static_cast<const WholeImage*>(context);
    return image.src + static_cast<size_t>(r) * image.stride;
  }
};
}  // namespace

int ImageEnlargeBilinear(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight) {
  if (src && srcWidth > 0) {
    WholeImage image{src, 3 * static_cast<size_t>(srcWidth)};
    if (ImageEnlargeBilinearRows(WholeImage::Row, &image, srcWidth, srcHeight, dst, dstWidth, dstHeight)) return 0;
  }
  return ImageResampleBilinear(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
}
