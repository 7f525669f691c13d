// Patch-similarity smoothing: each pixel becomes a mean of its search window weighted by
// e^(-distance) between the 3 x 3 luma patches, in double precision.
#include "engine/isp/PatchFilters.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/NoiseFilterFrame.h"

namespace {

struct Offset {
  int dy, dx;
};

// Kind of each patch position, row by row: 0 centre, 1 edge-adjacent, 2 diagonal.
const int kPositionKind[9] = {2, 1, 2, 1, 0, 1, 2, 1, 2};

// The causal half of the search window, centre last; the pair filters take each member with
// its mirror through the centre.
std::vector<Offset> CausalHalf(int search) {
  // A search of 3 gives five offsets (the three above, the left one and the centre), and a search
  // of 5 gives thirteen.
  const int radius = search / 2;
  std::vector<Offset> v;
  for (int dy = -radius; dy < 0; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) v.push_back({dy, dx});
  for (int dx = -radius; dx <= 0; ++dx) v.push_back({0, dx});
  return v;
}

inline uint8_t MeanToByte(double v) {
  // The negated test sends NaN to 0 along with zero and negative means, so the cast below only
  // sees values that fit a byte.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

template <bool kPairs>
void PatchFilter(ISPContext& ctx, int search, const char* spreadKey, const char* scaleKey) {
  PatchWeights weights;
  MakePatchWeights(ReadStageInt(spreadKey, 5), ReadStageInt(scaleKey, 200), weights);
  // The search radius plus one pixel for the patch around each member, because the loops below
  // read without bounds checks: 2 for a search of 3, 3 for a search of 5.
  const int border = search / 2 + 1;
  if (!HasInterior(ctx, border)) return;
  FilterPlanes planes;
  PrepareFilterPlanes(ctx, LumaForm::Standard, LumaKeys{}, planes);
  const int w = ctx.Width, h = ctx.Height;
  const std::vector<Offset> members = CausalHalf(search);
  std::vector<ptrdiff_t> memberOffset;
  for (const Offset& o : members) memberOffset.push_back(static_cast<ptrdiff_t>(o.dy) * w + o.dx);
  ptrdiff_t patch[9];
  // Position 0 is -w - 1, position 4 is 0 and position 8 is w + 1, in the same row-by-row order as
  // kPositionKind.
  for (int k = 0; k < 9; ++k) patch[k] = static_cast<ptrdiff_t>(k / 3 - 1) * w + (k % 3 - 1);
  const uint8_t* Y = planes.luma.data();
  const uint8_t* P = planes.copy.data();

  for (int r = border; r < h - border; ++r)
    for (int c = border; c < w - border; ++c) {
      const ptrdiff_t i = static_cast<ptrdiff_t>(r) * w + c;
      double sb = 0, sg = 0, sr = 0, total = 0;
      for (ptrdiff_t m : memberOffset) {
        double distance = 0;
        for (int k = 0; k < 9; ++k) {
          const int yc = Y[i + patch[k]];
          int e;
          if (kPairs) {
            e = std::abs(2 * yc - Y[i + m + patch[k]] - Y[i - m + patch[k]]);
            // A second difference can reach 510 but the distance table ends at 255, so larger ones
            // share the last entry.
            if (e > 255) e = 255;
          } else {
            e = std::abs(yc - Y[i + m + patch[k]]);
          }
          distance += weights.distance[kPositionKind[k]][e];
        }
        // An infinite distance gives weight 0. The centre member has distance 0 and so weight 1,
        // which keeps total above zero for the divisions below.
        const double wt = std::exp(-distance);
        const uint8_t* a = P + (i + m) * 3;
        if (kPairs) {
          const uint8_t* z = P + (i - m) * 3;
          sb += wt * (a[0] + z[0]);
          sg += wt * (a[1] + z[1]);
          sr += wt * (a[2] + z[2]);
          total += 2 * wt;
        } else {
          sb += wt * a[0];
          sg += wt * a[1];
          sr += wt * a[2];
          total += wt;
        }
      }
      // Results go to Rgb while the windows read the copy, so pixels already smoothed do not feed
      // later ones.
      uint8_t* o = ctx.Rgb + i * 3;
      o[0] = MeanToByte(sb / total);
      o[1] = MeanToByte(sg / total);
      o[2] = MeanToByte(sr / total);
    }
}

}  // namespace

void MakePatchWeights(int spread, int scale, PatchWeights& weights) {
  uint8_t range[kRangeTableSize];
  RangeWeightTable(spread, 2, range);
  const double scaleSquared = static_cast<double>(static_cast<int64_t>(scale) * scale);
  for (int k = 0; k < 3; ++k) {
    // The position kind itself indexes the range table: a spread of 5 gives 255 for the centre,
    // 230 for edge-adjacent and 170 for diagonal positions.
    weights.spatial[k] = range[k];
    for (int v = 0; v < 256; ++v) {
      const int64_t num = static_cast<int64_t>(range[k]) * v * v;
      // With a scale of 200, a centre difference of 10 contributes 255 x 100 / 40000 = 0.6375. A
      // scale of 0 is handled apart because 0 / 0 would put a NaN in the table.
      if (scale == 0)
        weights.distance[k][v] = num == 0 ? 0.0 : std::numeric_limits<double>::infinity();
      else
        weights.distance[k][v] = static_cast<double>(num) / scaleSquared;
    }
  }
}

// Stages 24 and 25.
void PatchFilterD2(ISPContext& ctx, int code) {
  if (code == 24) PatchFilter<true>(ctx, 3, "NL3D2_V", "NL3D2_D");
  if (code == 25) PatchFilter<true>(ctx, 5, "NL5D2_V", "NL5D2_D");
}

// Stages 26 and 27.
void PatchFilterD1(ISPContext& ctx, int code) {
  if (code == 26) PatchFilter<false>(ctx, 3, "NL3D1_V", "NL3D1_D");
  if (code == 27) PatchFilter<false>(ctx, 5, "NL5D1_V", "NL5D1_D");
}
