#include "engine/isp/ShadingGrid.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/isp/IspSettings.h"
#include "platform/profile/ProfileCache.h"
#include "engine/isp/RgbLanesAvx512.h"

namespace {

// A grid as read from an INI text: the same text gives the same values.
struct ReadGrid {
  std::string text, prefix;
  int count;
  uint64_t defaultBits;
  std::vector<double> values;
};

uint64_t BitsOf(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

}  // namespace

void ReadCommonGrid(const char* prefix, int count, double defaultValue, double* grid) {
  // Hundreds of keys cost far more to look up and parse than the file's text costs to compare: a
  // text read before gives its grid again. The scope (the caller's, where there is one) holds one
  // version of the file for the text and the keys alike.
  thread_local std::vector<ReadGrid> known;
  constexpr size_t kKnownGrids = 8;
  const qn::ProfileReadScope oneVersion;
  std::shared_ptr<const qn::ProfileFile> hold;
  const qn::ProfileFile* file = qn::ReadProfileFile(CurrentIniPath().c_str(), hold);
  const uint64_t defaultBits = BitsOf(defaultValue);
  if (file != nullptr)
    for (const ReadGrid& g : known)
      if (g.count == count && g.defaultBits == defaultBits && g.prefix == prefix && g.text == file->text) {
        std::copy(g.values.begin(), g.values.end(), grid);
        return;
      }
  // The names are built by hand: a formatted print for each of hundreds of keys costs more than
  // reading them.
  std::string name = std::string(prefix) + "_";
  const size_t stem = name.size();
  for (int n = 0; n < count; ++n) {
    name.resize(stem);
    name += std::to_string(n);
    grid[n] = ReadCommonReal(name.c_str(), defaultValue);
  }
  if (file == nullptr || count <= 0) return;
  ReadGrid* slot = nullptr;
  for (ReadGrid& g : known)
    if (g.count == count && g.defaultBits == defaultBits && g.prefix == prefix) slot = &g;
  if (slot == nullptr) {
    if (known.size() >= kKnownGrids) known.erase(known.begin());
    known.push_back(ReadGrid{});
    slot = &known.back();
  }
  *slot = ReadGrid{file->text, prefix, count, defaultBits, std::vector<double>(grid, grid + count)};
}

GridRowGains::GridRowGains(int width, int blockWidth, int blockHeight, double gainLimit)
    : column(width / 2), offset(width / 2), cw(blockWidth), ch(blockHeight),
      area(static_cast<double>(blockWidth) * blockHeight), limit(gainLimit) {
  for (size_t k = 0; k < column.size(); ++k) {
    const int col = 2 * static_cast<int>(k), c = col / cw < kShadingGridColumns ? col / cw : kShadingGridColumns - 1;
    column[k] = c;
    offset[k] = c == kShadingGridColumns - 1 ? 0 : col - c * cw;
  }
}

void GridRowGains::Cells(const double* top, const double* below, int dy, int from, int to, double* out) const {
  for (int k = from; k < to; ++k) {
    const int c = column[k], right = c < kShadingGridColumns - 1 ? c + 1 : c, dx = offset[k];
    double gain = (((cw - dx) * top[c] + dx * top[right]) * (ch - dy) + ((cw - dx) * below[c] + dx * below[right]) * dy) / area;
    if (gain > limit) gain = limit;
    out[k] = gain;
  }
}

namespace {
#if defined(__x86_64__) || defined(__i386__)
// GCC 12 takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// Eight cells a step, the sixteen nodes of each row by permute; returns the first cell left.
__attribute__((target(RGB_LANES_TARGET))) int GridCellsAvx512(const GridRowGains& g, const double* top,
                                                              const double* below, int dy, int cells, double* out) {
  const __m512d topLow = _mm512_loadu_pd(top), topHigh = _mm512_loadu_pd(top + 8);
  const __m512d belowLow = _mm512_loadu_pd(below), belowHigh = _mm512_loadu_pd(below + 8);
  const __m256i cw = _mm256_set1_epi32(g.cw), last = _mm256_set1_epi32(kShadingGridColumns - 1);
  const __m512d rowsAbove = _mm512_set1_pd(g.ch - dy), rowsBelow = _mm512_set1_pd(dy);
  const __m512d area = _mm512_set1_pd(g.area), limit = _mm512_set1_pd(g.limit);
  int k = 0;
  for (; k + 8 <= cells; k += 8) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.column.data() + k));
    const __m256i dx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.offset.data() + k));
    const __m512i here = _mm512_cvtepi32_epi64(c);
    const __m512i right = _mm512_cvtepi32_epi64(_mm256_min_epi32(_mm256_add_epi32(c, _mm256_set1_epi32(1)), last));
    const __m512d near = _mm512_cvtepi32_pd(_mm256_sub_epi32(cw, dx)), far = _mm512_cvtepi32_pd(dx);
    const __m512d upper = _mm512_add_pd(_mm512_mul_pd(near, _mm512_permutex2var_pd(topLow, here, topHigh)),
                                        _mm512_mul_pd(far, _mm512_permutex2var_pd(topLow, right, topHigh)));
    const __m512d lower = _mm512_add_pd(_mm512_mul_pd(near, _mm512_permutex2var_pd(belowLow, here, belowHigh)),
                                        _mm512_mul_pd(far, _mm512_permutex2var_pd(belowLow, right, belowHigh)));
    const __m512d gain = _mm512_div_pd(_mm512_add_pd(_mm512_mul_pd(upper, rowsAbove), _mm512_mul_pd(lower, rowsBelow)), area);
    _mm512_storeu_pd(out + k, _mm512_mask_mov_pd(gain, _mm512_cmp_pd_mask(gain, limit, _CMP_GT_OQ), limit));
  }
  return k;
}
#pragma GCC diagnostic pop
#endif


}  // namespace

void GridRowGains::Row(const double* nodes, int row, int cells, double* out) const {
  const int r = row / ch < kShadingGridRows ? row / ch : kShadingGridRows - 1;
  const bool lastRow = r == kShadingGridRows - 1;
  const double* top = nodes + r * kShadingGridColumns;
  const double* below = nodes + (lastRow ? r : r + 1) * kShadingGridColumns;
  const int dy = lastRow ? 0 : row - r * ch;
  int done = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasRgbLanesAvx512()) done = GridCellsAvx512(*this, top, below, dy, cells, out);
#endif
  Cells(top, below, dy, done, cells, out);
}
