// The 13-sample rank network both engines use to smooth edge maps and reject outliers. It sorts
// the first eight samples, then merges the other five in; the result is close to, and not always
// equal to, the median of the 13 samples. The network itself is the contract: callers rely on
// exactly these steps. A sample is a byte, or a vector of byte lanes (the compilers' vector
// types) that runs the network in every lane at once: the steps are forced inline and use no
// target-specific call, so they take the instruction set of the row loop they land in.
#pragma once
#include <cstdint>

#define RANK_INLINE inline __attribute__((always_inline))

namespace rank {

// asc(i, j): the smaller to i, the larger to j; desc(i, j) the other way round.
template <class T>
RANK_INLINE void Asc(T* s, int i, int j) {
  const T a = s[i], b = s[j];
  s[i] = a < b ? a : b;
  s[j] = a < b ? b : a;
}
template <class T>
RANK_INLINE void Desc(T* s, int i, int j) {
  const T a = s[i], b = s[j];
  s[i] = a < b ? b : a;
  s[j] = a < b ? a : b;
}

// The network's first 24 steps: s0..s7 end in ascending order.
template <class T>
RANK_INLINE void SortFirstEight(T* s) {
  Asc(s, 0, 1); Desc(s, 2, 3); Asc(s, 4, 5); Desc(s, 6, 7);
  Asc(s, 0, 2); Asc(s, 1, 3); Desc(s, 4, 6); Desc(s, 5, 7);
  Asc(s, 0, 1); Asc(s, 2, 3); Desc(s, 4, 5); Desc(s, 6, 7);
  Asc(s, 0, 4); Asc(s, 1, 5); Asc(s, 2, 6); Asc(s, 3, 7);
  Asc(s, 0, 2); Asc(s, 1, 3); Asc(s, 4, 6); Asc(s, 5, 7);
  Asc(s, 0, 1); Asc(s, 2, 3); Asc(s, 4, 5); Asc(s, 6, 7);
}

}  // namespace rank

// Reorders s[0..12] in place; the result is s[6]. Vectors of lanes go through this form: clang
// refuses a wide vector passed or returned by value from a function not compiled for its width.
template <class T>
RANK_INLINE void RankInPlace13(T s[13]) {
  rank::SortFirstEight(s);
  rank::Asc(s, 3, 8); rank::Asc(s, 4, 9); rank::Asc(s, 5, 10); rank::Asc(s, 6, 11); rank::Asc(s, 7, 12);
  rank::Asc(s, 0, 4); rank::Asc(s, 1, 5); rank::Asc(s, 2, 6); rank::Asc(s, 3, 7);
  rank::Asc(s, 4, 6); rank::Asc(s, 5, 7); rank::Asc(s, 6, 7);
}

// Reorders s[0..12] in place and returns s[6].
template <class T>
RANK_INLINE T Median13(T s[13]) {
  RankInPlace13(s);
  return s[6];
}
