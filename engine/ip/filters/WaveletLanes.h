// The wavelet's line steps with L::kCount outputs a step in double lanes, each output's products
// and sums in the pixel form's order. Included once per instruction set by
// engine/common/ForEachTarget.h; the includer defines the filter bank (kH0, kH1, Bank), the
// extensions and the one-output forms AnalyseAt and SynthesiseAt, which take the tails.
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

  static DOUBLE_LANES_INLINE void Synthesise(double* a, double* b, int m, double* out) {
    ExtendForSynthesis(a, b, m);
    const Synthesis& s = Bank();
    ForRowBlocks<N>(
        0, m,
        [&](int32_t k) {
          R even = L::Splat(0), odd = L::Splat(0);
          for (int t = 0; t < 15; ++t) {
            const R av = L::Load(a + k - 7 + t), bv = L::Load(b + k - 7 + t);
            even = even + (av * s.sl[t] + bv * s.sh[14 - t]);
            odd = odd + (av * s.sl[14 - t] - bv * s.sh[t]);
          }
          double e[N], o[N];
          std::memcpy(e, &even, sizeof even);
          std::memcpy(o, &odd, sizeof odd);
          for (int i = 0; i < N; ++i) {
            out[2 * (k + i)] = e[i];
            out[2 * (k + i) + 1] = o[i];
          }
        },
        [&](int32_t k) { SynthesiseAt(a, b, k, s, out); });
  }
};

void AnalyseLine(double* x, int n, double* low, double* high, double* even, double* odd) {
  WaveletLanes<lanes::DoubleLanes<kVectorBytes / 8>>::Analyse(x, n, low, high, even, odd);
}

void SynthesiseLine(double* a, double* b, int m, double* out) {
  WaveletLanes<lanes::DoubleLanes<kVectorBytes / 8>>::Synthesise(a, b, m, out);
}
