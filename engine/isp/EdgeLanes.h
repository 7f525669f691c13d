// A row's samples around a block of lanes (engine/common/WordLanes.h), the block at the frame's
// first or last column taking the neighbour outside the frame reflected (column -1 reads column 1,
// column w reads w - 2) by a lane shuffle instead of a load.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/common/WordLanes.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // the vector types never cross a function boundary

namespace edge_lanes {

enum class Edge { kNone, kFirst, kLast };

// Lane i takes lane i - 1 (i + 1 for kLast), the first (last) lane the reflected one.
template <Edge kEdge, class Words, size_t... I>
LANES_INLINE Words Neighbours(Words v, std::index_sequence<I...>) {
  constexpr int n = sizeof...(I);
  if constexpr (kEdge == Edge::kFirst)
    return __builtin_shufflevector(v, v, (I == 0 ? 1 : static_cast<int>(I) - 1)...);
  else
    return __builtin_shufflevector(v, v, (I == n - 1 ? n - 2 : static_cast<int>(I) + 1)...);
}

// A row's samples at a block and at its left and right neighbours.
template <class L>
struct Around {
  typename L::Words left, mid, right;
};

// The samples left and right of the block whose first sample is p; only the edge named reads no
// sample outside the block.
template <class L, Edge kEdge>
LANES_INLINE typename L::Words LeftOf(const uint8_t* p) {
  if constexpr (kEdge == Edge::kFirst)
    return Neighbours<Edge::kFirst>(L::LoadBytes(p), std::make_index_sequence<L::kCount>{});
  else
    return L::LoadBytes(p - 1);
}
template <class L, Edge kEdge>
LANES_INLINE typename L::Words RightOf(const uint8_t* p) {
  if constexpr (kEdge == Edge::kLast)
    return Neighbours<Edge::kLast>(L::LoadBytes(p), std::make_index_sequence<L::kCount>{});
  else
    return L::LoadBytes(p + 1);
}

template <class L, Edge kEdge>
LANES_INLINE Around<L> LoadAround(const uint8_t* p) {
  return {LeftOf<L, kEdge>(p), L::LoadBytes(p), RightOf<L, kEdge>(p)};
}

}  // namespace edge_lanes

#pragma GCC diagnostic pop
