// Weights of the patch-similarity filters, exposed for their tests: the spatial weights of the
// three kinds of patch position and the distance one position contributes.
#pragma once
#include <cstdint>

struct PatchWeights {
  int spatial[3];  // centre, edge-adjacent, diagonal positions
  // distance[k][v]: contribution of a position of kind k with absolute luma difference v.
  double distance[3][256];
};

// From the spread V and the distance scale D. A scale of 0 makes every difference infinitely
// far (identical patches keep distance 0); D x D is exact for any 32-bit D.
void MakePatchWeights(int spread, int scale, PatchWeights& weights);
