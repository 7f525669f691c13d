// ImageResampleBilinear's bytes for enlargements by rows in double lanes. Each source row's
// horizontal interpolation (1 - fx) L + fx R is made once, in the reference's operations and
// order, and kept while the two output rows between which it lies are drawn from it. A block of
// output pixels reads at most one source pixel more than it has when the destination is no
// narrower, so one byte permute gathers its left and right bytes: 16 pixels from 64 bytes with
// AVX-512's byte permutes, 4 from 16 by AVX2's byte shuffles.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/common/BilinearPosition.h"
#include "engine/common/ImageResample.h"
#include "engine/common/ReusedBuffer.h"
#include "platform/cpu/CpuLimit.h"

namespace {

// Per output byte its weights, per block its first source byte and the permutes that pick each
// output byte's left and right source bytes from the `window` from there (a stride of 64 each).
struct Columns {
  int pixels = 0;  // a block's
  std::vector<double> left, right;
  std::vector<int32_t> start;
  std::vector<uint8_t> pickLeft, pickRight;
};

// Where block k of `pixels` starts: the last one overlaps the one before.
inline int BlockStart(int k, int blocks, int pixels, int dstWidth) {
  return k + 1 < blocks ? k * pixels : dstWidth - pixels;
}

// False where a block would reach past its window (never for an enlargement). Bytes a block does
// not fill pick nothing (0x80, which the byte shuffles take for zero).
bool MakeColumns(int srcWidth, int dstWidth, int pixels, int window, Columns& c) {
  const size_t bytes = 3 * static_cast<size_t>(dstWidth);
  c.pixels = pixels;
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
  const int blocks = (dstWidth + pixels - 1) / pixels;
  c.start.resize(static_cast<size_t>(blocks));
  c.pickLeft.assign(static_cast<size_t>(blocks) * 64, 0x80);
  c.pickRight.assign(static_cast<size_t>(blocks) * 64, 0x80);
  for (int k = 0; k < blocks; ++k) {
    const int j0 = BlockStart(k, blocks, pixels, dstWidth);
    const int start = 3 * index[static_cast<size_t>(j0)];
    c.start[static_cast<size_t>(k)] = start;
    for (int t = 0; t < 3 * pixels; ++t) {
      const int j = j0 + t / 3, b = t % 3, x0 = index[static_cast<size_t>(j)];
      const int l = 3 * x0 + b - start, r = (x0 + 1 < srcWidth ? l + 3 : l);
      if (r >= window) return false;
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
    const size_t o = 3 * static_cast<size_t>(BlockStart(k, blocks, 16, dstWidth));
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

// Four bytes of `bytes` from byte 4 q on, as doubles.
template <int q>
__attribute__((target("avx2"), always_inline)) inline __m256d Quad(__m128i bytes) {
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 4 * q)));
}

template <int q>
__attribute__((target("avx2"), always_inline)) inline void InterpolateQuad(__m128i l, __m128i r, const double* wl,
                                                                         const double* wr, double* out) {
  const int o = 4 * q;
  _mm256_storeu_pd(out + o, _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(wl + o), Quad<q>(l)),
                                          _mm256_mul_pd(_mm256_loadu_pd(wr + o), Quad<q>(r))));
}

// The same with AVX2, four output pixels (12 bytes) a block from 16 source bytes; a window that
// would reach past the row is read from a copy of what is left of it.
__attribute__((target("avx2"))) void HorizontalRowAvx2(const uint8_t* row, int rowBytes, int dstWidth,
                                                        const Columns& c, double* out) {
  const int blocks = static_cast<int>(c.start.size());
  for (int k = 0; k < blocks; ++k) {
    const int start = c.start[static_cast<size_t>(k)];
    __m128i bytes;
    if (start + 16 <= rowBytes) {
      bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + start));
    } else {
      uint8_t tail[16] = {};
      std::memcpy(tail, row + start, static_cast<size_t>(rowBytes - start));
      bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail));
    }
    const __m128i l = _mm_shuffle_epi8(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c.pickLeft[static_cast<size_t>(k) * 64])));
    const __m128i r = _mm_shuffle_epi8(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c.pickRight[static_cast<size_t>(k) * 64])));
    const size_t o = 3 * static_cast<size_t>(BlockStart(k, blocks, 4, dstWidth));
    InterpolateQuad<0>(l, r, &c.left[o], &c.right[o], out + o);
    InterpolateQuad<1>(l, r, &c.left[o], &c.right[o], out + o);
    InterpolateQuad<2>(l, r, &c.left[o], &c.right[o], out + o);
  }
}

__attribute__((target("avx2"))) void VerticalRowAvx2(const double* top, const double* bottom, double fy, size_t n,
                                                      uint8_t* out) {
  const __m256d a = _mm256_set1_pd(1 - fy), b = _mm256_set1_pd(fy);
  for (size_t i = 0;; i += 4) {
    if (i + 4 > n) i = n - 4;
    const __m256d v = _mm256_add_pd(_mm256_mul_pd(a, _mm256_loadu_pd(top + i)), _mm256_mul_pd(b, _mm256_loadu_pd(bottom + i)));
    const __m128i words = _mm_packus_epi32(_mm256_cvttpd_epi32(v), _mm_setzero_si128());
    const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(out + i, &four, 4);
    if (i + 4 == n) break;
  }
}
#endif

}  // namespace

bool ImageEnlargeBilinearRows(EnlargeRowSource source, void* context, int srcWidth, int srcHeight, uint8_t* dst,
                              int dstWidth, int dstHeight) {
#if defined(__x86_64__) || defined(__i386__)
  const bool wide = HasAvx512Vbmi();
  const int pixels = wide ? 16 : 4;
  if (!(wide || HasAvx2()) || !dst || srcWidth <= 0 || srcHeight <= 0 || dstWidth < srcWidth ||
      dstHeight < srcHeight || dstWidth < pixels)
    return false;
  thread_local Columns columns;
  thread_local ReusedBuffer<double> rowsBuffer;
  const size_t n = 3 * static_cast<size_t>(dstWidth);
  double* const rows = rowsBuffer.Get(2 * n);
  if (!rows || !MakeColumns(srcWidth, dstWidth, pixels, wide ? 64 : 16, columns)) return false;
  const int rowBytes = 3 * srcWidth;
  // Output rows advance their top source row by at most one: each source row is asked for once,
  // in order, and kept by its parity while the rows it serves are drawn.
  int held[2] = {-1, -1};
  const auto horizontal = [&](int r) {
    double* const h = rows + (r & 1) * n;
    if (held[r & 1] != r) {
      (wide ? HorizontalRow : HorizontalRowAvx2)(source(context, r), rowBytes, dstWidth, columns, h);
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
    (wide ? VerticalRow : VerticalRowAvx2)(top, bottom, fy, n, dst + i * n);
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
