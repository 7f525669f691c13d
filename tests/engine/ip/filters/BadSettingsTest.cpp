// Odd settings and tiny frames through every noise-table value, every edge type and the
// false-colour step: each run stays inside its buffers and leaves only bytes behind (the
// sanitizer build runs this too).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/ip/filters/EnhanceEdges.h"
#include "engine/ip/filters/FalseColour.h"
#include "engine/ip/filters/NoiseReductionPasses.h"
#include "tests/engine/ip/filters/FilterImage.h"

namespace {

struct Odd {
  double real;
  int32_t integer;
};
// Each pair drives the real and the integer settings together. The fourth pairs a huge real with
// the smallest int32, written as a subtraction because 2147483648 does not fit an int.
const Odd kOdd[] = {{0, 0}, {-5, -5}, {2147483647.0, 2147483647}, {1e300, -2147483647 - 1}, {1e-300, 1}, {0.4, 3}};

void SetAll(IPContext& ctx, const Odd& v) {
  ctx.PH_SmoothSigma = ctx.PH_SmoothRadius = ctx.PH_SmoothMaxDiff = v.real;
  for (double& s : ctx.SmoothingSet0) s = v.real;
  // The opposite sign to the main fields lets the later sigma check tell this set from the main
  // one: -5 gives 5 here. For a real of 0 the two still compare equal.
  for (double& s : ctx.SmoothingSet1) s = -v.real;
  ctx.PH_Ar = ctx.PH_Sr = ctx.PH_Br = v.integer;
  ctx.PH_SOG = v.real;
  // Negative values are raised to 0, so -5 gives 0, while 1e300 passes unchanged.
  ctx.PH_Edge = v.real < 0 ? 0 : v.real;
  ctx.PH_ESLevel = v.real;
  ctx.PH_MaxEdgeAddIn = v.integer;
  ctx.StretchGains[0] = ctx.StretchGains[2] = v.real;
  ctx.StretchGains[1] = 2.0;  // a difference-of-Gaussians width of exactly 1
}

}  // namespace

TEST(BadSettings, EveryValueAndTypeOnTinyFramesAndOddSettings) {
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {3, 2}, {2, 7}, {3, 3},
                                       {4, 4}, {5, 5}, {6, 7}, {7, 7}, {10, 10}};
  // The weights reach the top of int32, so r0w plus r3w alone goes past its range.
  const std::string ring = "[1.0]\nrs=-2147483648\nr0w=2147483647\nr1w=-7\nr2w=0\nr3w=2147483647\n";
  for (const auto& size : sizes)
    for (const Odd& odd : kOdd) {
      FilterImage img(size.first, size.second, "", ring);
      for (int32_t value = 1; value <= 47; ++value) {
        img.Noisy(uint32_t(value + size.first));
        // Set again for every value, so no run depends on what the passes before it left in the
        // context.
        SetAll(img.ctx, odd);
        img.ctx.NR_Type0 = img.ctx.NR_Type = img.ctx.NR_Type1 = value;
        NoiseReductionPass0(img.ctx);
        NoiseReductionPass(img.ctx);
        NoiseReductionPass1(img.ctx);
        // Exact comparison works because no entry of kOdd is a NaN.
        ASSERT_EQ(img.ctx.PH_SmoothSigma, odd.real) << "the main set is back";
      }
      for (int32_t type = -1; type <= 22; ++type)
        for (uint32_t debug : {0u, uint32_t(kDebugEdgeDiagnostic)}) {
          img.Noisy(uint32_t(type + 40));
          SetAll(img.ctx, odd);
          img.ctx.PH_EdgeEnhanceType = type;
          img.ctx.DebugFlags = debug;
          EnhanceEdges(img.ctx);
        }
      // Runs once per size and setting, on the pixels left by the last edge type with the
      // diagnostic flag on.
      SuppressFalseColour(img.ctx);
      ASSERT_EQ(img.Bytes().size(), size_t(size.first) * size.second * 3);
    }
}

TEST(BadSettings, UnsharpWidthsGiveNoNaNBytes) {
  // A NaN would become 0 in every byte: the flat frame must stay flat instead.
  for (double sigma : {0.0, 1e-300, 1e300}) {
    FilterImage img(9, 9, "", "[1.0]\nr0w=0\n");
    img.Grey(120);
    SetAll(img.ctx, {sigma, 1});
    // These two must follow SetAll, which has just written sigma into both.
    img.ctx.PH_SmoothRadius = 2;
    img.ctx.PH_SmoothMaxDiff = 10;
    for (int32_t value = 1; value <= 47; ++value) {
      RunNoiseFilter(img.ctx, value);
      for (int32_t y = 0; y < img.h; ++y)
        for (int32_t x = 0; x < img.w; ++x) {
          // Starting from 120, a channel may drop by up to 29 levels; a byte of 0 fails.
          const auto px = img.Rgb(x, y);
          ASSERT_TRUE(px[0] > 90 && px[1] > 90 && px[2] > 90) << value << " sigma " << sigma;
        }
      // The filters work in place, so the grey is restored to keep one value's drift out of the
      // next.
      img.Grey(120);
    }
  }
}
