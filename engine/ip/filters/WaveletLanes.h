// The wavelet's line steps with L::kCount outputs a step in double lanes, each output's products
// and sums in the pixel form's order. Included once per instruction set by
// engine/common/ForEachTarget.h; the includer defines the filter bank (kH0, kH1, Bank), the
// extensions and the one-output forms AnalyseAt, SynthesiseAt, SquareSumAt and ScaleAt, which
// take the tails and the outer columns.
#include "engine/common/DoubleLanes.h"

template <class L>
struct WaveletLanes {
  using R = typename L::Reals;
  static constexpr int N = L::kCount;

  // even[i] = x[2 i], odd[i] = x[2 i + 1] for i in -7 .. n / 2 + 6: output k's tap t reads
  // odd[k + t / 2] and even[k - t / 2] for even t, even[k + (t + 1) / 2] and odd[k - (t + 1) / 2]
  // for odd t.
  static DOUBLE_LANES_INLINE void Analyse(double* x, int n, double* low, double* high, double* even, double* odd) {
    ExtendForAnalysis(x, n);
    const int half = n / 2;
    for (int i = -7; i <= half + 6; ++i) {
      even[i] = x[2 * i];
      odd[i] = x[2 * i + 1];
    }
    ForRowBlocks<N>(
        0, half,
        [&](int32_t k) {
          R l = L::Splat(0), h = L::Splat(0);
          for (int u = 0; u < 7; ++u) {
            R a = L::Load(odd + k + u), b = L::Load(even + k - u);
            l = l + kH0[2 * u] * (a + b);
            h = h + kH1[2 * u] * (b - a);
            a = L::Load(even + k + u + 1);
            b = L::Load(odd + k - u - 1);
            l = l + kH0[2 * u + 1] * (a + b);
            h = h + kH1[2 * u + 1] * (b - a);
          }
          std::memcpy(low + k, &l, sizeof l);
          std::memcpy(high + k, &h, sizeof h);
        },
        [&](int32_t k) { AnalyseAt(x, k, low, high); });
  }

  // N values from p: doubles, or bytes widened.
  static DOUBLE_LANES_INLINE R LoadReals(const double* p) { return L::Load(p); }
  static DOUBLE_LANES_INLINE R LoadReals(const uint8_t* p) {
    if constexpr (N == 8) {
      const __m512d v = _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
      R r;
      std::memcpy(&r, &v, sizeof r);
      return r;
    } else if constexpr (N == 4) {
      int32_t four;
      std::memcpy(&four, p, sizeof four);
      const __m256d v = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
      R r;
      std::memcpy(&r, &v, sizeof r);
      return r;
    } else {
      return R{double(p[0]), double(p[1])};
    }
  }

  // One output row of a column analysis across w columns: tap t adds upper[t] and lower[t], the
  // rows at 2 k + 1 + t and 2 k - t. Two blocks a step, each row's pointer read once for both.
  template <typename T>
  static DOUBLE_LANES_INLINE void AnalyseAcross(const T* const* upper, const T* const* lower, int w, double* low,
                                                double* high) {
    ForRowBlocks<2 * N>(
        0, w,
        [&](int32_t c) {
          R l0 = L::Splat(0), h0 = L::Splat(0), l1 = L::Splat(0), h1 = L::Splat(0);
          for (int t = 0; t < 14; ++t) {
            const T* u = upper[t] + c;
            const T* d = lower[t] + c;
            const R a0 = LoadReals(u), b0 = LoadReals(d), a1 = LoadReals(u + N), b1 = LoadReals(d + N);
            l0 = l0 + kH0[t] * (a0 + b0);
            h0 = h0 + kH1[t] * (b0 - a0);
            l1 = l1 + kH0[t] * (a1 + b1);
            h1 = h1 + kH1[t] * (b1 - a1);
          }
          std::memcpy(low + c, &l0, sizeof l0);
          std::memcpy(high + c, &h0, sizeof h0);
          std::memcpy(low + c + N, &l1, sizeof l1);
          std::memcpy(high + c + N, &h1, sizeof h1);
        },
        [&](int32_t c) {
          double l = 0, h = 0;
          for (int t = 0; t < 14; ++t) {
            const double a = upper[t][c], b = lower[t][c];
            l += kH0[t] * (a + b);
            h += kH1[t] * (b - a);
          }
          low[c] = l;
          high[c] = h;
        });
  }

  // e0, o0, e1, o1, ... to out.
  static DOUBLE_LANES_INLINE void StoreInterleaved(double* out, R even, R odd) {
    if constexpr (N == 8) {
      const auto both = __builtin_shufflevector(even, odd, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
      std::memcpy(out, &both, sizeof both);
    } else if constexpr (N == 4) {
      const auto both = __builtin_shufflevector(even, odd, 0, 4, 1, 5, 2, 6, 3, 7);
      std::memcpy(out, &both, sizeof both);
    } else {
      const auto both = __builtin_shufflevector(even, odd, 0, 2, 1, 3);
      std::memcpy(out, &both, sizeof both);
    }
  }

  // Synthesis tap t of an output pair, in lanes or for one output.
  template <class T>
  static DOUBLE_LANES_INLINE void AddSynthesisTap(const Synthesis& s, int t, T av, T bv, T& even, T& odd) {
    even = even + (av * s.sl[t] + bv * s.sh[14 - t]);
    odd = odd + (av * s.sl[14 - t] - bv * s.sh[t]);
  }

  // One pair of output rows of a column synthesis across w columns: tap t reads low[t] and
  // high[t] (times signs[t], -1 where the extension mirrored a high row, a step left out where none
  // did), rows k - 7 + t. Two blocks a step, as in AnalyseAcross.
  template <bool kMirrored>
  static DOUBLE_LANES_INLINE void SynthesiseAcross(const double* const* low, const double* const* high,
                                                   const double* signs, int w, double* even, double* odd) {
    const Synthesis& s = Bank();
    ForRowBlocks<2 * N>(
        0, w,
        [&](int32_t c) {
          R e0 = L::Splat(0), o0 = L::Splat(0), e1 = L::Splat(0), o1 = L::Splat(0);
          for (int t = 0; t < 15; ++t) {
            const double* a = low[t] + c;
            const double* b = high[t] + c;
            R b0 = L::Load(b), b1 = L::Load(b + N);
            if constexpr (kMirrored) {
              b0 = b0 * signs[t];
              b1 = b1 * signs[t];
            }
            AddSynthesisTap(s, t, L::Load(a), b0, e0, o0);
            AddSynthesisTap(s, t, L::Load(a + N), b1, e1, o1);
          }
          std::memcpy(even + c, &e0, sizeof e0);
          std::memcpy(odd + c, &o0, sizeof o0);
          std::memcpy(even + c + N, &e1, sizeof e1);
          std::memcpy(odd + c + N, &o1, sizeof o1);
        },
        [&](int32_t c) {
          double e = 0, o = 0;
          for (int t = 0; t < 15; ++t) AddSynthesisTap(s, t, low[t][c], high[t][c] * signs[t], e, o);
          even[c] = e;
          odd[c] = o;
        });
  }

  static DOUBLE_LANES_INLINE void Synthesise(double* a, double* b, int m, double* out) {
    ExtendForSynthesis(a, b, m);
    const Synthesis& s = Bank();
    ForRowBlocks<N>(
        0, m,
        [&](int32_t k) {
          R even = L::Splat(0), odd = L::Splat(0);
          for (int t = 0; t < 15; ++t) AddSynthesisTap(s, t, L::Load(a + k - 7 + t), L::Load(b + k - 7 + t), even, odd);
          StoreInterleaved(out + 2 * k, even, odd);
        },
        [&](int32_t k) { SynthesiseAt(a, b, k, s, out); });
  }
};

// The shrink's row steps: window sums of squares, then their sums down the window and the scaling; the
// columns whose window is cut by the band's edge by the one-output forms.
template <class L>
struct ShrinkLanes {
  using R = typename L::Reals;
  static constexpr int N = L::kCount;

  static DOUBLE_LANES_INLINE void SquareSums(const double* row, int b, int cap, double* sums) {
    const int inner0 = std::min(cap, b), inner1 = std::max(inner0, b - cap);
    for (int k = 0; k < inner0; ++k) sums[k] = SquareSumAt(row, b, cap, k);
    ForRowBlocks<N>(
        inner0, inner1,
        [&](int32_t k) {
          R s = L::Splat(0);
          for (int t = -cap; t <= cap; ++t) {
            const R x = L::Load(row + k + t);
            s = s + x * x;
          }
          std::memcpy(sums + k, &s, sizeof s);
        },
        [&](int32_t k) { sums[k] = SquareSumAt(row, b, cap, k); });
    for (int k = inner1; k < b; ++k) sums[k] = SquareSumAt(row, b, cap, k);
  }

  // The window's column sums, rows[0 .. count - 1] added in that order from 0, held in lanes.
  static DOUBLE_LANES_INLINE void Scale(double* coefficients, const double* const* rows, int count, int b, int e,
                                        int cap) {
    const int inner0 = std::min(cap, b), inner1 = std::max(inner0, b - cap);
    for (int k = 0; k < inner0; ++k) ScaleAt(coefficients, rows, count, b, e, cap, k);
    const R cells = L::Splat((2 * e + 1) * (2 * cap + 1)), hundred = L::Splat(100);
    // Each block reads the coefficients it writes: a repeated block must not scale twice.
    int32_t k = inner0;
    for (; k + N <= inner1; k += N) {
      R sum = L::Splat(0);
      for (int q = 0; q < count; ++q) sum = sum + L::Load(rows[q] + k);
      const R v = sum / cells;
      const R o = L::Select(v > hundred, v - hundred, L::Splat(0));
      const R c = L::Load(coefficients + k) * o / (o + hundred);
      std::memcpy(coefficients + k, &c, sizeof c);
    }
    for (; k < b; ++k) ScaleAt(coefficients, rows, count, b, e, cap, k);
  }
};

void SquareSums(const double* row, int b, int cap, double* sums) {
  ShrinkLanes<lanes::DoubleLanes<kVectorBytes / 8>>::SquareSums(row, b, cap, sums);
}
void Scale(double* coefficients, const double* const* rows, int count, int b, int e, int cap) {
  ShrinkLanes<lanes::DoubleLanes<kVectorBytes / 8>>::Scale(coefficients, rows, count, b, e, cap);
}

void AnalyseLine(double* x, int n, double* low, double* high, double* even, double* odd) {
  WaveletLanes<lanes::DoubleLanes<kVectorBytes / 8>>::Analyse(x, n, low, high, even, odd);
}

void AnalyseAcrossRows(const double* const* upper, const double* const* lower, int w, double* low, double* high) {
  WaveletLanes<lanes::DoubleLanes<kVectorBytes / 8>>::AnalyseAcross(upper, lower, w, low, high);
}

void AnalyseAcrossByteRows(const uint8_t* const* upper, const uint8_t* const* lower, int w, double* low,
                           double* high) {
  WaveletLanes<lanes::DoubleLanes<kVectorBytes / 8>>::AnalyseAcross(upper, lower, w, low, high);
}

void SynthesiseLine(double* a, double* b, int m, double* out) {
  WaveletLanes<lanes::DoubleLanes<kVectorBytes / 8>>::Synthesise(a, b, m, out);
}

void SynthesiseAcrossRows(const double* const* low, const double* const* high, const double* signs, int w,
                          double* even, double* odd) {
  using Lanes = WaveletLanes<lanes::DoubleLanes<kVectorBytes / 8>>;
  bool mirrored = false;
  for (int t = 0; t < 15; ++t) mirrored = mirrored || signs[t] < 0;
  if (mirrored)
    Lanes::SynthesiseAcross<true>(low, high, signs, w, even, odd);
  else
    Lanes::SynthesiseAcross<false>(low, high, signs, w, even, odd);
}
