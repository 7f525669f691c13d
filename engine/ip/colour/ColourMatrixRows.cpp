// The integer-table matrix of the saturation step. The reference looks each product up in tables
// of trunc(k x m) for every byte k; the fast forms compute the products in lanes. In double lanes
// they are the very multiply and truncation the tables were built with; single-precision lanes,
// twice as many, serve a matrix only when each of its entries was checked to give every one of
// the 256 table values that way. The forms take matrices whose products stay far inside the
// 32-bit range (the tables' saturation never applies and three terms add without overflow); any
// other matrix goes by the tables. The kept sum is in double lanes, as the reference computes it.
#include <immintrin.h>

#include <cmath>

#include "engine/common/TargetRegions.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/colour/BgrLanes.h"
#include "engine/ip/colour/SaturationAndCurves.h"
#include "platform/cpu/CpuLimit.h"

namespace {

size_t PixelCount(const IPContext& ctx) {
  return static_cast<size_t>(ctx.Info->Width) * static_cast<size_t>(ctx.Info->Height);
}

// |k x m| below 2^29 for every byte k.
bool FitsLanes(const ColourMatrix& matrix) {
  for (const auto& row : matrix.m)
    for (double v : row)
      if (!(std::fabs(v) < 536870912.0 / 255)) return false;
  return true;
}

// Every entry gives trunc(k x m) for every byte k in single precision as well.
bool SinglesSuffice(const ColourMatrix& matrix) {
  for (const auto& row : matrix.m)
    for (double v : row) {
      const float single = static_cast<float>(v);
      for (int32_t k = 0; k < 256; ++k)
        if (static_cast<int32_t>(static_cast<float>(k) * single) != TruncToInt(k * v)) return false;
    }
  return true;
}

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX2_BEGIN

struct Lanes8 {
  __m256d m[9];
  __m256 single[9];
};

// Eight pixels of R, G, B (whole numbers in 32-bit lanes) into their clamped outputs.
template <bool keepSum, bool singles>
__attribute__((always_inline)) inline void Pixels8(const Lanes8& l, const __m256i ch[3], __m256i out[3]) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
  if (singles) {
    const __m256 in[3] = {_mm256_cvtepi32_ps(ch[0]), _mm256_cvtepi32_ps(ch[1]), _mm256_cvtepi32_ps(ch[2])};
    for (int i = 0; i < 3; ++i) {
      __m256i sum = _mm256_cvttps_epi32(_mm256_mul_ps(in[0], l.single[3 * i]));
      sum = _mm256_add_epi32(sum, _mm256_cvttps_epi32(_mm256_mul_ps(in[1], l.single[3 * i + 1])));
      sum = _mm256_add_epi32(sum, _mm256_cvttps_epi32(_mm256_mul_ps(in[2], l.single[3 * i + 2])));
      out[i] = _mm256_min_epi32(_mm256_max_epi32(sum, zero), top);
    }
  } else {
    for (int half = 0; half < 2; ++half) {
      __m256d in[3];
      for (int j = 0; j < 3; ++j)
        in[j] = _mm256_cvtepi32_pd(half ? _mm256_extracti128_si256(ch[j], 1) : _mm256_castsi256_si128(ch[j]));
      for (int i = 0; i < 3; ++i) {
        __m128i sum = _mm256_cvttpd_epi32(_mm256_mul_pd(in[0], l.m[3 * i]));
        sum = _mm_add_epi32(sum, _mm256_cvttpd_epi32(_mm256_mul_pd(in[1], l.m[3 * i + 1])));
        sum = _mm_add_epi32(sum, _mm256_cvttpd_epi32(_mm256_mul_pd(in[2], l.m[3 * i + 2])));
        out[i] = half ? _mm256_inserti128_si256(out[i], sum, 1) : _mm256_castsi128_si256(sum);
      }
    }
    for (int i = 0; i < 3; ++i) out[i] = _mm256_min_epi32(_mm256_max_epi32(out[i], zero), top);
  }
  if (!keepSum) return;
  const __m256i inSum = _mm256_add_epi32(_mm256_add_epi32(ch[0], ch[1]), ch[2]);
  const __m256i outSum = _mm256_add_epi32(_mm256_add_epi32(out[0], out[1]), out[2]);
  __m128i kept[2][3];
  for (int half = 0; half < 2; ++half) {
    const auto part = [half](__m256i v) { return half ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v); };
    const __m256d k =
        _mm256_div_pd(_mm256_cvtepi32_pd(part(inSum)), _mm256_add_pd(_mm256_cvtepi32_pd(part(outSum)), _mm256_set1_pd(0.0001)));
    for (int i = 0; i < 3; ++i) {
      const __m256d v = _mm256_add_pd(_mm256_mul_pd(k, _mm256_cvtepi32_pd(part(out[i]))), _mm256_set1_pd(0.5));
      kept[half][i] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255)));
    }
  }
  for (int i = 0; i < 3; ++i) out[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(kept[0][i]), kept[1][i], 1);
}

// Eight B, G, R pixels in place.
template <bool keepSum, bool singles>
__attribute__((always_inline)) inline void Block8(const Lanes8& l, uint8_t* px) {
  __m256i ch[3], out[3];
  LoadBgr8(px, ch);
  Pixels8<keepSum, singles>(l, ch, out);
  StoreBgr8(out, px);
}

template <bool keepSum, bool singles>
void PixelsAvx2(const ColourMatrix& matrix, uint8_t* px, size_t n) {
  Lanes8 l;
  for (int k = 0; k < 9; ++k) {
    l.m[k] = _mm256_set1_pd(matrix.m[k / 3][k % 3]);
    l.single[k] = _mm256_set1_ps(static_cast<float>(matrix.m[k / 3][k % 3]));
  }
  ForBgrBlocks<8>(px, n, [&l](uint8_t* q) { Block8<keepSum, singles>(l, q); });
}

VYN_AVX2_END

VYN_AVX512_BEGIN

struct Lanes16 {
  __m512d m[9];
  __m512 single[9];
};

// Sixteen pixels of R, G, B (whole numbers in 32-bit lanes) into their clamped outputs.
template <bool keepSum, bool singles>
__attribute__((always_inline)) inline void Pixels16(const Lanes16& l, const __m512i ch[3], __m512i out[3]) {
  const __m512i zero = _mm512_setzero_si512(), top = _mm512_set1_epi32(255);
  if (singles) {
    const __m512 in[3] = {_mm512_cvtepi32_ps(ch[0]), _mm512_cvtepi32_ps(ch[1]), _mm512_cvtepi32_ps(ch[2])};
    for (int i = 0; i < 3; ++i) {
      __m512i sum = _mm512_cvttps_epi32(_mm512_mul_ps(in[0], l.single[3 * i]));
      sum = _mm512_add_epi32(sum, _mm512_cvttps_epi32(_mm512_mul_ps(in[1], l.single[3 * i + 1])));
      sum = _mm512_add_epi32(sum, _mm512_cvttps_epi32(_mm512_mul_ps(in[2], l.single[3 * i + 2])));
      out[i] = _mm512_min_epi32(_mm512_max_epi32(sum, zero), top);
    }
  } else {
    __m256i sums[2][3];
    for (int half = 0; half < 2; ++half) {
      __m512d in[3];
      for (int j = 0; j < 3; ++j)
        in[j] = _mm512_cvtepi32_pd(half ? _mm512_extracti64x4_epi64(ch[j], 1) : _mm512_castsi512_si256(ch[j]));
      for (int i = 0; i < 3; ++i) {
        __m256i sum = _mm512_cvttpd_epi32(_mm512_mul_pd(in[0], l.m[3 * i]));
        sum = _mm256_add_epi32(sum, _mm512_cvttpd_epi32(_mm512_mul_pd(in[1], l.m[3 * i + 1])));
        sums[half][i] = _mm256_add_epi32(sum, _mm512_cvttpd_epi32(_mm512_mul_pd(in[2], l.m[3 * i + 2])));
      }
    }
    for (int i = 0; i < 3; ++i) {
      const __m512i sum = _mm512_inserti64x4(_mm512_castsi256_si512(sums[0][i]), sums[1][i], 1);
      out[i] = _mm512_min_epi32(_mm512_max_epi32(sum, zero), top);
    }
  }
  if (!keepSum) return;
  const __m512i inSum = _mm512_add_epi32(_mm512_add_epi32(ch[0], ch[1]), ch[2]);
  const __m512i outSum = _mm512_add_epi32(_mm512_add_epi32(out[0], out[1]), out[2]);
  __m256i kept[2][3];
  for (int half = 0; half < 2; ++half) {
    const auto part = [half](__m512i v) { return half ? _mm512_extracti64x4_epi64(v, 1) : _mm512_castsi512_si256(v); };
    const __m512d k =
        _mm512_div_pd(_mm512_cvtepi32_pd(part(inSum)), _mm512_add_pd(_mm512_cvtepi32_pd(part(outSum)), _mm512_set1_pd(0.0001)));
    for (int i = 0; i < 3; ++i) {
      const __m512d v = _mm512_add_pd(_mm512_mul_pd(k, _mm512_cvtepi32_pd(part(out[i]))), _mm512_set1_pd(0.5));
      kept[half][i] = _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(v, _mm512_setzero_pd()), _mm512_set1_pd(255)));
    }
  }
  for (int i = 0; i < 3; ++i) out[i] = _mm512_inserti64x4(_mm512_castsi256_si512(kept[0][i]), kept[1][i], 1);
}

// Sixteen B, G, R pixels in place.
template <bool keepSum, bool singles>
__attribute__((always_inline)) inline void Block16(const Lanes16& l, uint8_t* px) {
  __m512i ch[3], out[3];
  LoadBgr16(px, ch);
  Pixels16<keepSum, singles>(l, ch, out);
  StoreBgr16(out, px);
}

template <bool keepSum, bool singles>
void PixelsAvx512(const ColourMatrix& matrix, uint8_t* px, size_t n) {
  Lanes16 l;
  for (int k = 0; k < 9; ++k) {
    l.m[k] = _mm512_set1_pd(matrix.m[k / 3][k % 3]);
    l.single[k] = _mm512_set1_ps(static_cast<float>(matrix.m[k / 3][k % 3]));
  }
  ForBgrBlocks<16>(px, n, [&l](uint8_t* q) { Block16<keepSum, singles>(l, q); });
}

VYN_AVX512_END
#endif

}  // namespace

void ApplyMatrixTablesReference(IPContext& ctx, const ColourMatrix& matrix, bool keepSum) {
  int32_t t[3][3][256];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 256; ++k) t[i][j][k] = TruncToInt(k * matrix.m[i][j]);
  const size_t n = PixelCount(ctx);
  for (size_t p = 0; p < n; ++p) {
    uint8_t* px = ctx.Rgb + p * 3;
    const int32_t in[3] = {px[2], px[1], px[0]};
    int32_t out[3];
    for (int i = 0; i < 3; ++i)
      out[i] = ClampIntToByte(int64_t(t[i][0][in[0]]) + t[i][1][in[1]] + t[i][2][in[2]]);
    if (keepSum) {
      const double k = double(in[0] + in[1] + in[2]) / (out[0] + out[1] + out[2] + 0.0001);
      for (int i = 0; i < 3; ++i) out[i] = ClampToByte(k * out[i] + 0.5);
    }
    px[2] = uint8_t(out[0]);
    px[1] = uint8_t(out[1]);
    px[0] = uint8_t(out[2]);
  }
}

void ApplyMatrixTables(IPContext& ctx, const ColourMatrix& matrix, bool keepSum) {
#if defined(__x86_64__) || defined(__i386__)
  const bool avx512 = HasAvx512Bw(), avx2 = HasAvx2();
  if ((avx512 || avx2) && FitsLanes(matrix)) {
    using Form = void (*)(const ColourMatrix&, uint8_t*, size_t);
    const bool singles = SinglesSuffice(matrix);
    // By [AVX-512][kept sum][single precision].
    const Form forms[2][2][2] = {{{PixelsAvx2<false, false>, PixelsAvx2<false, true>},
                                  {PixelsAvx2<true, false>, PixelsAvx2<true, true>}},
                                 {{PixelsAvx512<false, false>, PixelsAvx512<false, true>},
                                  {PixelsAvx512<true, false>, PixelsAvx512<true, true>}}};
    return forms[avx512][keepSum][singles](matrix, ctx.Rgb, PixelCount(ctx));
  }
#endif
  ApplyMatrixTablesReference(ctx, matrix, keepSum);
}
