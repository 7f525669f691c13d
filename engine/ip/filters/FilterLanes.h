// Lanes in the compilers' vector types for the filter row loops that are written once as a
// template on the lane count and entered at three widths: 8 lanes of 16 bits (one SSE2 register,
// the x86-64 baseline), 16 (AVX2) and 32 (AVX-512), or of 32 bits at 4, 8 and 16 lanes. The
// compilers split a type wider than the target's registers, but not always well: conversions
// that widen over several registers may go lane by lane, so hot loops keep to one register. Every helper is forced inline
// and takes its vectors by reference, so it lands in the entry's instruction set and no vector
// crosses a function boundary (clang refuses that for a width its caller is not compiled for).
#pragma once
#include <cstdint>
#include <cstring>

#include "engine/common/TargetRegions.h"  // the sections of AVX2 and AVX-512 row loops

#define FILTER_LANES_INLINE inline __attribute__((always_inline))
#define FILTER_LANES_AVX2 __attribute__((target("avx2")))
#define FILTER_LANES_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace filterlanes {

template <int N>
struct Types;
template <>
struct Types<4> {
  typedef int16_t Words __attribute__((vector_size(8)));
  typedef uint8_t Bytes __attribute__((vector_size(4)));
  typedef int32_t Ints __attribute__((vector_size(16)));
  typedef float Floats __attribute__((vector_size(16)));
  typedef double Doubles __attribute__((vector_size(32)));
};
template <>
struct Types<8> {
  typedef int16_t Words __attribute__((vector_size(16)));
  typedef uint8_t Bytes __attribute__((vector_size(8)));
  typedef int32_t Ints __attribute__((vector_size(32)));
  typedef float Floats __attribute__((vector_size(32)));
  typedef double Doubles __attribute__((vector_size(64)));
};
template <>
struct Types<16> {
  typedef int16_t Words __attribute__((vector_size(32)));
  typedef uint8_t Bytes __attribute__((vector_size(16)));
  typedef int32_t Ints __attribute__((vector_size(64)));
  typedef float Floats __attribute__((vector_size(64)));
  typedef double Doubles __attribute__((vector_size(128)));
};
template <>
struct Types<32> {
  typedef int16_t Words __attribute__((vector_size(64)));
  typedef uint8_t Bytes __attribute__((vector_size(32)));
  typedef int32_t Ints __attribute__((vector_size(128)));
  typedef float Floats __attribute__((vector_size(128)));
  typedef double Doubles __attribute__((vector_size(256)));
};

template <class V, class T>
FILTER_LANES_INLINE void Load(V& v, const T* p) {
  std::memcpy(&v, p, sizeof v);
}
template <class V, class T>
FILTER_LANES_INLINE void Store(T* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}
// Bytes widened to 16- or 32-bit lanes.
template <class W, class B>
FILTER_LANES_INLINE void LoadBytes(W& v, const uint8_t* p) {
  B b;
  std::memcpy(&b, p, sizeof b);
  v = __builtin_convertvector(b, W);
}
// N bytes as N 32-bit lanes, by way of 16-bit ones (each step one register).
template <int N>
FILTER_LANES_INLINE void LoadBytesAsInts(typename Types<N>::Ints& v, const uint8_t* p) {
  typename Types<N>::Words words;
  LoadBytes<typename Types<N>::Words, typename Types<N>::Bytes>(words, p);
  v = __builtin_convertvector(words, typename Types<N>::Ints);
}
// N bytes as N doubles, the same way.
template <int N>
FILTER_LANES_INLINE void LoadBytesAsDoubles(typename Types<N>::Doubles& v, const uint8_t* p) {
  typename Types<N>::Ints ints;
  LoadBytesAsInts<N>(ints, p);
  v = __builtin_convertvector(ints, typename Types<N>::Doubles);
}
template <class V>
FILTER_LANES_INLINE void Min(V& out, const V& a, const V& b) {
  out = a < b ? a : b;
}
template <class V>
FILTER_LANES_INLINE void Max(V& out, const V& a, const V& b) {
  out = a < b ? b : a;
}
// The middle of three values.
template <class V>
FILTER_LANES_INLINE void Mid3(V& out, const V& a, const V& b, const V& c) {
  const V lo = a < b ? a : b, hi = a < b ? b : a;
  const V m = hi < c ? hi : c;
  out = lo < m ? m : lo;
}

}  // namespace filterlanes

#pragma GCC diagnostic pop
