// Type 3's kernel: the pixel form, and its rows of two, four or eight pixels in double lanes doing
// the same operations in the same order.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/common/RowBlocks.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/filters/EdgeRows.h"
#include "platform/cpu/CpuLimit.h"

namespace {

uint8_t DogPixel(const uint8_t* plane, size_t i, int32_t w, const double* k, double sum) {
  double v = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) v += k[(dy + 1) * 3 + dx + 1] * plane[i + static_cast<ptrdiff_t>(dy) * w + dx];
  return ClampToByte(v / sum);
}

bool HasAvx512Dq() {
  static const bool has = __builtin_cpu_supports("avx512dq");
  return has;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// GCC 12 takes the undefined start values inside the AVX-512 conversions for uninitialised reads.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace sse2 {
#include "engine/ip/filters/DifferenceOfGaussiansLanes.h"
void Run(const uint8_t* plane, int32_t w, int32_t h, const double* k, double sum, uint8_t* out, double* ring) {
  DogLanes<lanes::DoubleLanes<2>>::Rows(plane, w, h, k, sum, out, ring);
}
}  // namespace sse2

#if defined(__x86_64__) || defined(__i386__)
#pragma GCC push_options
#pragma GCC target("avx2")
#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
namespace avx2 {
#include "engine/ip/filters/DifferenceOfGaussiansLanes.h"
void Run(const uint8_t* plane, int32_t w, int32_t h, const double* k, double sum, uint8_t* out, double* ring) {
  DogLanes<lanes::DoubleLanes<4>>::Rows(plane, w, h, k, sum, out, ring);
}
}  // namespace avx2
#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512dq,avx512vl")
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl"))), apply_to = function)
#endif
namespace avx512 {
#include "engine/ip/filters/DifferenceOfGaussiansLanes.h"
void Run(const uint8_t* plane, int32_t w, int32_t h, const double* k, double sum, uint8_t* out, double* ring) {
  DogLanes<lanes::DoubleLanes<8>>::Rows(plane, w, h, k, sum, out, ring);
}
}  // namespace avx512
#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options
#endif
#pragma GCC diagnostic pop

}  // namespace

void DifferenceOfGaussiansPlane(const uint8_t* plane, int32_t w, int32_t h, const double k[9], double sum, uint8_t* out,
                                bool reference) {
  if (w < 3 || h < 3) return;
  std::vector<double> ring;
  if (!reference) try {
      ring.resize(3 * static_cast<size_t>(w));
    } catch (const std::bad_alloc&) {
      reference = true;
    }
  if (reference) {
    for (int32_t y = 1; y + 1 < h; ++y)
      for (int32_t x = 1; x + 1 < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        out[3 * i] = DogPixel(plane, i, w, k, sum);
      }
    return;
  }
  auto run = sse2::Run;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Bw() && HasAvx512Dq())
    run = avx512::Run;
  else if (HasAvx2())
    run = avx2::Run;
#endif
  run(plane, w, h, k, sum, out, ring.data());
}
