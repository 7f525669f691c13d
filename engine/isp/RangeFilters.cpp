#include "engine/isp/RangeFilters.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/NoiseFilterFrame.h"

namespace {

constexpr int kMaxFirstDifference = 255;
constexpr int kMaxSecondDifference = 510;

struct Offset {
  int dy, dx;
};

const Offset kInnerRing[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
// One member of each pair; the other is its mirror through the centre.
const Offset kRing1Pairs[4] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}};
const Offset kRing2Pairs[8] = {{-2, -2}, {-2, -1}, {-2, 0}, {-2, 1}, {-2, 2}, {-1, 2}, {0, 2}, {1, 2}};

// A filter run: the centre weight, neighbours weighted by first difference and two rings of
// pairs weighted by second difference, each through a table of weights by difference (zero from
// the range table's end on, so the per-neighbour work has no branch).
struct RangeKernel {
  int border = 1;
  int64_t centreWeight = 1;
  std::vector<Offset> singles;
  std::vector<int64_t> singleWeight;  // by first difference 0..255
  std::vector<Offset> ring1, ring2;
  std::vector<int64_t> ring1Weight, ring2Weight;  // by second difference 0..510
};

std::vector<int64_t> WeightsByDifference(const uint8_t range[kRangeTableSize], int64_t factor, int maxDifference) {
  std::vector<int64_t> weights(static_cast<size_t>(maxDifference) + 1, 0);
  for (int d = 0; d < kRangeTableSize; ++d) weights[d] = range[d] * factor;
  return weights;
}

int64_t MaxAbs(const std::vector<int64_t>& v) {
  int64_t m = 0;
  for (int64_t x : v) m = std::max(m, x < 0 ? -x : x);
  return m;
}

// 32-bit sums whenever no window can overflow them; wider ones for extreme factors.
bool FitsInt32(const RangeKernel& k) {
  const int64_t bound = std::llabs(k.centreWeight) + int64_t(k.singles.size()) * MaxAbs(k.singleWeight) +
                        2 * int64_t(k.ring1.size()) * MaxAbs(k.ring1Weight) +
                        2 * int64_t(k.ring2.size()) * MaxAbs(k.ring2Weight);
  return bound <= (int64_t(0x7FFFFFFF) / 255);
}

template <typename Acc>
void RunKernel(ISPContext& ctx, const RangeKernel& k, const FilterPlanes& planes) {
  const int w = ctx.Width, h = ctx.Height, b = k.border;
  const ptrdiff_t stride = w;
  auto linear = [&](const std::vector<Offset>& offsets) {
    std::vector<ptrdiff_t> v;
    for (const Offset& o : offsets) v.push_back(o.dy * stride + o.dx);
    return v;
  };
  const std::vector<ptrdiff_t> singles = linear(k.singles), ring1 = linear(k.ring1), ring2 = linear(k.ring2);
  auto narrow = [](const std::vector<int64_t>& v) { return std::vector<Acc>(v.begin(), v.end()); };
  const std::vector<Acc> singleW = narrow(k.singleWeight), ring1W = narrow(k.ring1Weight), ring2W = narrow(k.ring2Weight);
  const Acc centreWeight = static_cast<Acc>(k.centreWeight);
  const uint8_t* Y = planes.luma.data();
  const uint8_t* P = planes.copy.data();

  auto addPairs = [&](const std::vector<ptrdiff_t>& pairs, const std::vector<Acc>& weight, ptrdiff_t i, int twiceCentre,
                      Acc& total, Acc& s0, Acc& s1, Acc& s2) {
    for (ptrdiff_t o : pairs) {
      const int d = std::abs(twiceCentre - Y[i + o] - Y[i - o]);
      const Acc wt = weight[d];
      const uint8_t* a = P + (i + o) * 3;
      const uint8_t* z = P + (i - o) * 3;
      total += 2 * wt;
      s0 += wt * (a[0] + z[0]);
      s1 += wt * (a[1] + z[1]);
      s2 += wt * (a[2] + z[2]);
    }
  };

  for (int r = b; r < h - b; ++r) {
    uint8_t* out = ctx.Rgb + static_cast<size_t>(r) * w * 3;
    for (int c = b; c < w - b; ++c) {
      const ptrdiff_t i = static_cast<ptrdiff_t>(r) * w + c;
      const int yc = Y[i];
      const uint8_t* centre = P + i * 3;
      Acc total = centreWeight;
      Acc s0 = centreWeight * centre[0], s1 = centreWeight * centre[1], s2 = centreWeight * centre[2];
      for (ptrdiff_t o : singles) {
        const Acc wt = singleW[std::abs(yc - Y[i + o])];
        const uint8_t* q = P + (i + o) * 3;
        total += wt;
        s0 += wt * q[0];
        s1 += wt * q[1];
        s2 += wt * q[2];
      }
      addPairs(ring1, ring1W, i, 2 * yc, total, s0, s1, s2);
      addPairs(ring2, ring2W, i, 2 * yc, total, s0, s1, s2);
      uint8_t* o = out + static_cast<size_t>(c) * 3;
      o[0] = WeightedMeanByte(s0, total, centre[0]);
      o[1] = WeightedMeanByte(s1, total, centre[1]);
      o[2] = WeightedMeanByte(s2, total, centre[2]);
    }
  }
}

void Run(ISPContext& ctx, const RangeKernel& k, LumaForm luma, const LumaKeys& keys) {
  if (!HasInterior(ctx, k.border)) return;
  FilterPlanes planes;
  PrepareFilterPlanes(ctx, luma, keys, planes);
  if (FitsInt32(k))
    RunKernel<int32_t>(ctx, k, planes);
  else
    RunKernel<int64_t>(ctx, k, planes);
}

std::vector<Offset> WindowNeighbours(int window) {
  std::vector<Offset> v;
  const int radius = window / 2;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (dy != 0 || dx != 0) v.push_back({dy, dx});
  return v;
}

LumaKeys ReadLumaKeys(const std::string& prefix) {
  LumaKeys keys;
  keys.r = ReadStageInt((prefix + "_A").c_str(), 1);
  keys.g = ReadStageInt((prefix + "_B").c_str(), 2);
  keys.b = ReadStageInt((prefix + "_C").c_str(), 1);
  return keys;
}

// Luma-difference runs: every neighbour of the window, no pairs.
void RunD1(ISPContext& ctx, int window, int64_t centreWeight, int64_t factor, double spread) {
  uint8_t range[kRangeTableSize];
  RangeWeightTable(spread, 2, range);
  RangeKernel k;
  k.border = window / 2;
  k.centreWeight = centreWeight;
  k.singles = WindowNeighbours(window);
  k.singleWeight = WeightsByDifference(range, factor, kMaxFirstDifference);
  Run(ctx, k, LumaForm::Standard, LumaKeys{});
}

// Second-difference runs: pairs only, ring 2 in the 5 x 5 window.
void RunD2(ISPContext& ctx, int window, int64_t centreWeight, int64_t innerFactor, int64_t outerFactor,
           double spread, LumaForm luma, const LumaKeys& keys) {
  uint8_t range[kRangeTableSize];
  RangeWeightTable(spread, 2, range);
  RangeKernel k;
  k.border = window / 2;
  k.centreWeight = centreWeight;
  k.ring1.assign(std::begin(kRing1Pairs), std::end(kRing1Pairs));
  k.ring1Weight = WeightsByDifference(range, innerFactor, kMaxSecondDifference);
  if (window == 5) {
    k.ring2.assign(std::begin(kRing2Pairs), std::end(kRing2Pairs));
    k.ring2Weight = WeightsByDifference(range, outerFactor, kMaxSecondDifference);
  }
  Run(ctx, k, luma, keys);
}

// Combined runs: centre weight 1, the inner ring by first differences, the pairs of ring 1
// (3 x 3) or ring 2 (5 x 5) by second differences through a table of its own k.
void RunD1D2(ISPContext& ctx, int window, const char* spreadKey, LumaForm luma, int secondK) {
  const double spread = ReadStageReal(spreadKey, 5.0);
  const LumaKeys keys = luma == LumaForm::Keyed ? ReadLumaKeys(spreadKey) : LumaKeys{};
  uint8_t first[kRangeTableSize], second[kRangeTableSize];
  RangeWeightTable(spread, 2, first);
  RangeWeightTable(spread, secondK, second);
  RangeKernel k;
  k.border = window / 2;
  k.centreWeight = 1;
  k.singles.assign(std::begin(kInnerRing), std::end(kInnerRing));
  k.singleWeight = WeightsByDifference(first, 1, kMaxFirstDifference);
  std::vector<Offset>& pairs = window == 5 ? k.ring2 : k.ring1;
  std::vector<int64_t>& pairWeight = window == 5 ? k.ring2Weight : k.ring1Weight;
  if (window == 5)
    pairs.assign(std::begin(kRing2Pairs), std::end(kRing2Pairs));
  else
    pairs.assign(std::begin(kRing1Pairs), std::end(kRing1Pairs));
  pairWeight = WeightsByDifference(second, 1, kMaxSecondDifference);
  Run(ctx, k, luma, keys);
}

}  // namespace

void RangeFilterD1(ISPContext& ctx, int code) {
  switch (code) {
    case 18:
      RunD1(ctx, 3, ReadStageInt("ND1_A", 1), ReadStageInt("ND1_B", 1), ReadStageReal("ND1_V", 5.0));
      break;
    case 31:
      RunD1(ctx, 3, ReadStageInt("ND1_3A_1th", 1), ReadStageInt("ND1_3B_1th", 1), ReadStageReal("ND1_3V_1th", 5.0));
      break;
    case 30:
      RunD1(ctx, 3, ReadStageInt("ND1_3A_2th", 1), ReadStageInt("ND1_3B_2th", 1), ReadStageReal("ND1_3V_2th", 5.0));
      break;
    case 19:
      RunD1(ctx, 5, ReadStageInt("ND1_A", 1), ReadStageInt("ND1_C", 1), ReadStageReal("ND1_V", 5.0));
      break;
    case 32:
      RunD1(ctx, 5, ReadStageInt("ND1_5A_1th", 1), ReadStageInt("ND1_5C_1th", 1), ReadStageReal("ND1_5V_1th", 5.0));
      break;
    case 20:
      RunD1(ctx, 7, 1, 1, ReadStageReal("ND1_V", 5.0));
      break;
    default:
      break;
  }
}

void RangeFilterD2(ISPContext& ctx, int code) {
  switch (code) {
    case 21:
      RunD2(ctx, 3, ReadStageInt("ND2_A", 1), ReadStageInt("ND2_B", 1), 0, ReadStageReal("ND2_V", 5.0),
            LumaForm::Standard, LumaKeys{});
      break;
    case 22:
      RunD2(ctx, 5, ReadStageInt("ND2_A", 1), ReadStageInt("ND2_B", 1), ReadStageInt("ND2_C", 1),
            ReadStageReal("ND2_V", 5.0), LumaForm::Standard, LumaKeys{});
      break;
    case 33: case 35: {
      const std::string pass = code == 33 ? "1th" : "2th";
      const int64_t a = ReadStageInt(("ND2_3A_" + pass).c_str(), 1);
      const int64_t b = ReadStageInt(("ND2_3B_" + pass).c_str(), 1);
      const double v = ReadStageReal(("ND2_3V_" + pass).c_str(), 5.0);
      RunD2(ctx, 3, a, b, 0, v, LumaForm::Keyed, ReadLumaKeys("ND2_3D_" + pass));
      break;
    }
    case 34: case 36: {
      const std::string pass = code == 34 ? "1th" : "2th";
      const int64_t a = ReadStageInt(("ND2_5A_" + pass).c_str(), 1);
      const int64_t b = ReadStageInt(("ND2_5B_" + pass).c_str(), 1);
      const int64_t c = ReadStageInt(("ND2_5C_" + pass).c_str(), 1);
      const double v = ReadStageReal(("ND2_5V_" + pass).c_str(), 5.0);
      RunD2(ctx, 5, a, b, c, v, LumaForm::Keyed, ReadLumaKeys("ND2_5D_" + pass));
      break;
    }
    default:
      break;
  }
}

void RangeFilterD1D2(ISPContext& ctx, int code) {
  switch (code) {
    case 37: RunD1D2(ctx, 3, "ND1D2_3V_1th", LumaForm::Keyed, 4); break;
    case 38: RunD1D2(ctx, 3, "ND1D2_3V_2th", LumaForm::Keyed, 4); break;
    case 39: RunD1D2(ctx, 3, "ND1D2_3V_3th", LumaForm::Keyed, 4); break;
    case 40: RunD1D2(ctx, 5, "ND1D2_5V_1th", LumaForm::Keyed, 2); break;
    case 41: RunD1D2(ctx, 5, "ND1D2_5V_2th", LumaForm::Keyed, 4); break;
    case 48: RunD1D2(ctx, 5, "ND1D2_5V_3th", LumaForm::Keyed, 4); break;
    default: break;
  }
}

void NoiseFilterRgb1(ISPContext& ctx) { RangeFilterD1D2(ctx, 37); }
void NoiseFilterRgb2(ISPContext& ctx) { RangeFilterD1D2(ctx, 38); }
void NoiseFilterRgb1Fixed(ISPContext& ctx) { RunD1D2(ctx, 3, "ND1D2_3V_1th", LumaForm::RedWeighted, 4); }
void NoiseFilterRgb2Fixed(ISPContext& ctx) { RunD1D2(ctx, 3, "ND1D2_3V_2th", LumaForm::RedWeighted, 4); }
