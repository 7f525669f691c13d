// The running-sum form of block non-local means with L::kCount block columns in double lanes,
// each block's products and sums in the per-candidate form's order. Included once per instruction
// set by engine/common/ForEachTarget.h; the includer defines NonLocalMeans, LaneFrame, LaneBand and
// FinishBlock.
//
// The padded luma is kept split by column modulo the block side, so that the samples every block
// of a row reads at one offset from its centre lie side by side; the squared differences of a patch
// row are formed split the same way.
#include "engine/common/DoubleLanes.h"

template <class L>
struct NonLocalMeansLanes {
  using R = typename L::Reals;
  using I = typename L::Ints;
  static constexpr int N = L::kCount;

  // N bytes widened (the compilers widen a byte vector lane by lane).
  static DOUBLE_LANES_INLINE I LoadBytes(const uint8_t* p) {
    I v;
    if constexpr (N == 8) {
      const __m256i wide = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
      std::memcpy(&v, &wide, sizeof v);
    } else if constexpr (N == 4) {
      int32_t four;
      std::memcpy(&four, p, sizeof four);
      const __m128i wide = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(four));
      std::memcpy(&v, &wide, sizeof v);
    } else {
      v = I{p[0], p[1]};
    }
    return v;
  }

  static DOUBLE_LANES_INLINE I LoadInts(const int32_t* p) {
    I v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }

  // One patch row of every block column at one search offset: the squared differences of the row
  // against the one (dx, dy) away, split by phase, then grouped by kernel weight and weighted.
  static DOUBLE_LANES_INLINE void RowTerms(const NonLocalMeans& s, const LaneFrame& f, int32_t r, int32_t dy,
                                           int32_t dx, const LaneBand& b, double* out) {
    const int32_t v = s.v, br = s.br, first = f.firstCol;
    for (int32_t ph = 0; ph < v; ++ph) {
      const uint8_t* q = f.At(first + ph, r);
      const uint8_t* p = f.At(first + dx + ph, r + dy);
      int32_t* d = b.squares + static_cast<size_t>(ph) * f.squareCount;
      for (int32_t i = 0; i < f.squareCount; i += N) {
        const I diff = LoadBytes(p + i) - LoadBytes(q + i);
        const I square = diff * diff;
        std::memcpy(d + i, &square, sizeof square);
      }
    }
    const int32_t* const* centre = b.centre;
    const R a0 = L::Splat(s.axis[0]);
    for (int32_t j = 0; j < f.blockColsPadded; j += N) {
      I g0 = LoadInts(centre[-s.core] + j);
      for (int32_t o = -s.core + 1; o <= s.core; ++o) g0 = g0 + LoadInts(centre[o] + j);
      R t = a0 * L::ToReals(g0);
      for (int32_t i = 1; i <= s.levels; ++i) {
        const I g = LoadInts(centre[-(br + i)] + j) + LoadInts(centre[br + i] + j);
        t = t + L::Splat(s.axis[i]) * L::ToReals(g);
      }
      std::memcpy(out + j, &t, sizeof t);
    }
  }

  // The distances of one block row's patches from their row terms (row a of the patch at
  // column[a * stride]).
  static DOUBLE_LANES_INLINE void Distances(const NonLocalMeans& s, const LaneFrame& f, const double* column,
                                            double* out) {
    const ptrdiff_t stride = f.blockColsPadded;
    const int32_t br = s.br;
    const R a0 = L::Splat(s.axis[0]), sum = L::Splat(s.kernelSum);
    for (int32_t j = 0; j < f.blockColsPadded; j += N) {
      R core0 = L::Splat(0);
      for (int32_t a = -s.core; a <= s.core; ++a) core0 = core0 + L::Load(column + a * stride + j);
      R d = a0 * core0;
      for (int32_t i = 1; i <= s.levels; ++i)
        d = d + L::Splat(s.axis[i]) * (L::Load(column - (br + i) * stride + j) + L::Load(column + (br + i) * stride + j));
      d = s.kernelSum > 0 ? d / sum : L::Splat(0);
      std::memcpy(out + j, &d, sizeof d);
    }
  }

  // The candidate's weight on every sample of one block row's blocks, which lie at padded row Y0
  // and columns X0 + j v.
  static DOUBLE_LANES_INLINE void Accumulate(const NonLocalMeans& s, const LaneFrame& f, const double* weights,
                                             int32_t Y0, int32_t X0, double* num, double* den, double* J) {
    const int32_t v = s.v, br = s.br;
    const size_t plane = f.blockColsPadded;
    for (int32_t j = 0; j < f.blockColsPadded; j += N) {
      const R W = L::Load(weights + j);
      const R d = L::Load(den + j) + W;
      std::memcpy(den + j, &d, sizeof d);
      const R was = L::Load(J + j);
      const R most = L::Select(W > was, W, was);
      std::memcpy(J + j, &most, sizeof most);
      for (int32_t p = -br; p <= br; ++p)
        for (int32_t q = -br; q <= br; ++q) {
          double* n = num + static_cast<size_t>((p + br) * v + (q + br)) * plane + j;
          const R sum = L::Load(n) + W * L::ToReals(LoadBytes(f.At(X0 + q, Y0 + p) + j));
          std::memcpy(n, &sum, sizeof sum);
        }
    }
  }

  static void Band(const NonLocalMeans& s, const LaneFrame& f, LaneBand& b, uint8_t* rgb) {
    const int32_t v = s.v, br = s.br, m = s.m, bc = s.blockCols, padded = f.blockColsPadded;
    const size_t perBlockRow = static_cast<size_t>(v) * v * padded;
    std::fill(b.num, b.num + b.rows * perBlockRow, 0.0);
    std::fill(b.den, b.den + static_cast<size_t>(b.rows) * padded, 0.0);
    std::fill(b.J, b.J + static_cast<size_t>(b.rows) * padded, 0.0);
    for (int32_t dy = -s.ar; dy <= s.ar; ++dy)
      for (int32_t dx = -s.ar; dx <= s.ar; ++dx) {
        if (dy == 0 && dx == 0) continue;
        for (int32_t r = b.r0; r <= b.r1; ++r)
          if (b.needed[r - b.r0]) RowTerms(s, f, r, dy, dx, b, b.terms + static_cast<size_t>(r - b.r0) * padded);
        for (int32_t i = 0; i < b.rows; ++i) {
          const int32_t Y0 = b.Yfirst + i * v;
          Distances(s, f, b.terms + static_cast<size_t>(Y0 - b.r0) * padded, b.weights);
          for (int32_t j = 0; j < bc; ++j) b.weights[j] = s.Weight(b.weights[j]);
          for (int32_t j = bc; j < padded; ++j) b.weights[j] = 0;
          const size_t k = static_cast<size_t>(i) * padded;
          Accumulate(s, f, b.weights, Y0 + dy, m + br + dx, b.num + i * perBlockRow, b.den + k, b.J + k);
        }
      }
    for (int32_t i = 0; i < b.rows; ++i)
      for (int32_t j = 0; j < bc; ++j) {
        const double* num = b.num + i * perBlockRow + j;
        for (int32_t a = 0; a < v * v; ++a) b.block[a] = num[static_cast<size_t>(a) * padded];
        const size_t k = static_cast<size_t>(i) * padded + j;
        FinishBlock(s, b.block, b.den[k], b.J[k], rgb, br + (b.firstBlockRow + i) * v, br + j * v);
      }
  }
};

void RunBand(const NonLocalMeans& s, const LaneFrame& f, LaneBand& b, uint8_t* rgb) {
  NonLocalMeansLanes<lanes::DoubleLanes<kVectorBytes / 8>>::Band(s, f, b, rgb);
}
