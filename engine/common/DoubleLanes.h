// Double lanes in the compilers' vector types, for row loops that repeat a pixel form's double
// operations lane by lane in its order (build with -ffp-contract=off, so that no product and sum
// fuse and each lane rounds as the pixel form does). `DoubleLanes<2>` fills one SSE2 register for
// the x86-64 baseline, `<4>` one AVX2 register, `<8>` one AVX-512 register. Like WordLanes.h, every
// helper is forced inline; the vector types never cross a function boundary.
//
// Unlike WordLanes.h this is included once per instruction set, inside a namespace of the
// includer's and under that set's target (clang refuses a call passing a wide vector to a helper
// compiled without the set, and GCC lowers a lane comparison in such a helper for the baseline,
// lane by lane, before it inlines it). The includer includes <immintrin.h>, <cstddef>, <cstdint>
// and <cstring> first.

#define DOUBLE_LANES_INLINE inline __attribute__((always_inline))

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lanes {

template <int N>
struct DoubleLaneTypes;
template <>
struct DoubleLaneTypes<2> {
  typedef double Reals __attribute__((vector_size(16)));
  typedef int64_t Masks __attribute__((vector_size(16)));
  typedef int32_t Ints __attribute__((vector_size(8)));
  typedef uint8_t Bytes __attribute__((vector_size(2)));
};
template <>
struct DoubleLaneTypes<4> {
  typedef double Reals __attribute__((vector_size(32)));
  typedef int64_t Masks __attribute__((vector_size(32)));
  typedef int32_t Ints __attribute__((vector_size(16)));
  typedef uint8_t Bytes __attribute__((vector_size(4)));
};
template <>
struct DoubleLaneTypes<8> {
  typedef double Reals __attribute__((vector_size(64)));
  typedef int64_t Masks __attribute__((vector_size(64)));
  typedef int32_t Ints __attribute__((vector_size(32)));
  typedef uint8_t Bytes __attribute__((vector_size(8)));
};

template <int N>
struct DoubleLanes {
  static constexpr int kCount = N;
  using Reals = typename DoubleLaneTypes<N>::Reals;
  using Masks = typename DoubleLaneTypes<N>::Masks;
  using Ints = typename DoubleLaneTypes<N>::Ints;
  using Bytes = typename DoubleLaneTypes<N>::Bytes;

  static DOUBLE_LANES_INLINE Reals Splat(double v) { return Reals{} + v; }
  static DOUBLE_LANES_INLINE Ints SplatInt(int32_t v) { return Ints{} + v; }
  // N consecutive bytes, each widened to a whole-number lane.
  static DOUBLE_LANES_INLINE Ints LoadBytes(const uint8_t* p) {
    Bytes b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, Ints);
  }
  static DOUBLE_LANES_INLINE Reals Load(const double* p) {
    Reals v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static DOUBLE_LANES_INLINE Reals ToReals(Ints v) { return __builtin_convertvector(v, Reals); }
  // out[x] = in[x] for x < n (the compilers widen a byte vector lane by lane; the widening loads
  // are one instruction).
  static DOUBLE_LANES_INLINE void WidenRow(const uint8_t* in, double* out, int32_t n) {
    int32_t x = 0;
    if constexpr (N == 8) {
      for (; x + 8 <= n; x += 8)
        _mm512_storeu_pd(out + x, _mm512_cvtepi32_pd(
                                      _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x)))));
    } else if constexpr (N == 4) {
      for (; x + 8 <= n; x += 8) {
        const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x)));
        _mm256_storeu_pd(out + x, _mm256_cvtepi32_pd(_mm256_castsi256_si128(v)));
        _mm256_storeu_pd(out + x + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)));
      }
    }
    for (; x < n; ++x) out[x] = in[x];
  }
  // Truncation toward zero; every lane must lie within the 32-bit range.
  static DOUBLE_LANES_INLINE Ints Truncate(Reals v) { return __builtin_convertvector(v, Ints); }
  static DOUBLE_LANES_INLINE Reals Select(Masks m, Reals a, Reals b) {
    return reinterpret_cast<Reals>((reinterpret_cast<Masks>(a) & m) | (reinterpret_cast<Masks>(b) & ~m));
  }
  static DOUBLE_LANES_INLINE Ints SelectInt(Ints m, Ints a, Ints b) { return (a & m) | (b & ~m); }
  // Lanes within 0..255 to every `stride`-th byte from p.
  static DOUBLE_LANES_INLINE void StoreBytes(uint8_t* p, ptrdiff_t stride, Ints v) {
    for (int i = 0; i < N; ++i) p[i * stride] = static_cast<uint8_t>(v[i]);
  }
};

}  // namespace lanes

#pragma GCC diagnostic pop
