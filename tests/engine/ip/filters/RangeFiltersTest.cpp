// The Gaussian range filters and the integer ring filters: the weight function, what a flat guide
// reduces them to, where a range weight vanishes, and the ring keys of the sensor INI.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

#include "engine/ip/NoiseFilterFrame.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "tests/engine/ip/filters/FilterImage.h"

namespace {
using Filter = void (*)(IPContext&);
using Rgb = std::vector<int>;

// A grey image with one bright neighbour to the right of the centre of a 5 x 5 frame; the
// centre's result tells the neighbour's weight.
int CentreWithNeighbour(Filter f, const std::string& keys, uint8_t neighbour, const std::string& extra = "") {
  FilterImage img(5, 5, keys, extra);
  img.Grey(100);
  img.Set(3, 2, neighbour, neighbour, neighbour);
  f(img.ctx);
  return img.Px(2, 2)[1];
}
}  // namespace

TEST(RangeFilters, GaussWeightCutsOffAtTen) {
  const struct {
    double d, s, w;
  } cases[] = {{0, 1, 1}, {0, 0.3, 1}, {4.4, 1, std::exp(-9.68)}, {4.5, 1, 0}, {0, 0, 0}, {1, 0, 0}};
  for (const auto& c : cases) EXPECT_NEAR(GaussWeight(c.d, c.s), c.w, 1e-15) << c.d << " " << c.s;
  EXPECT_NEAR(GaussWeight(4.4, 1), 0.0000625, 0.000001);
}

TEST(RangeFilters, FlatGuideGivesTheSpatialMean) {
  // A sigma so wide that every range weight is 1 to within rounding.
  const struct {
    Filter f;
    double axial, diagonal;
  } cases[] = {{BilateralFilter3x3, GaussWeight(1, 0.85), GaussWeight(std::sqrt(2.0), 0.85)},
               {GaussPairFilter3x3, GaussWeight(1, 0.85), GaussWeight(std::sqrt(2.0), 0.85)},
               {BinomialPairFilter, 2, 1},
               {BinomialPairFilterGreenInverse, 2, 1}};
  for (const auto& c : cases) {
    FilterImage img(3, 3, "PH_SmoothSigma=1e6\n");
    img.Grey(100);
    img.Set(1, 0, 140, 100, 60);
    img.Set(0, 0, 120, 100, 80);
    img.ctx.LevelsCurve[0] = 0;
    c.f(img.ctx);
    const double centre = c.axial == 2 ? 4 : 1;
    const double W = centre + 4 * c.axial + 4 * c.diagonal;
    const int expected = int((centre * 100 + c.axial * (140 + 300) + c.diagonal * (120 + 300)) / W);
    EXPECT_NEAR(img.Px(1, 1)[2], expected, 1);
  }
}

TEST(RangeFilters, WhereRangeWeightsVanish) {
  // sigma 1: a difference of 5 in the weighted luma, or a pair curvature of 9, gives weight 0.
  EXPECT_EQ(CentreWithNeighbour(BilateralFilter3x3, "PH_SmoothSigma=1\n", 105), 100);
  FilterImage pair(3, 3, "PH_SmoothSigma=1\n");
  pair.Grey(100);
  pair.Set(0, 1, 105, 105, 105);
  pair.Set(2, 1, 105, 105, 105);
  GaussPairFilter3x3(pair.ctx);
  EXPECT_EQ(pair.Px(1, 1)[1], 100) << "curvature 10 drops the pair";
  FilterImage ramp(3, 3, "PH_SmoothSigma=1\n");
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) ramp.Set(x, y, uint8_t(50 + 60 * x), uint8_t(50 + 60 * x), uint8_t(50 + 60 * x));
  GaussPairFilter3x3(ramp.ctx);
  EXPECT_EQ(ramp.Px(1, 1)[1], 110) << "a steep ramp through the centre keeps every pair";
  // Sigma 0: no weight at all except the constant centre of the quarter-luma member.
  for (Filter f : {BilateralFilter5x5, GaussPairFilter5x5, BinomialPairFilterGreen, BinomialPairFilter}) {
    FilterImage img(5, 5, "PH_SmoothSigma=0\n");
    img.Noisy(2);
    const auto before = img.Bytes();
    f(img.ctx);
    EXPECT_EQ(img.Bytes(), before);
  }
}

TEST(RangeFilters, RadiusMembers) {
  // 2.9 gives a 5 x 5 window: a 5 x 5 frame gets its centre only; 0.5 gives no window.
  const struct {
    const char* radius;
    int changed;
  } cases[] = {{"2.9", 1}, {"1", 9}, {"0.5", 0}, {"-3", 0}, {"1e9", 0}};
  for (Filter f : {GaussPairFilterRadius, GaussDualFilterRadius})
    for (const auto& c : cases) {
      FilterImage img(5, 5, std::string("PH_SmoothRadius=") + c.radius + "\nPH_SmoothSigma=50\n");
      img.Noisy(8, 60);
      const auto before = img.Bytes();
      f(img.ctx);
      int changed = 0;
      for (size_t i = 0; i < before.size(); i += 3)
        changed +=
            before[i] != img.Bytes()[i] || before[i + 1] != img.Bytes()[i + 1] || before[i + 2] != img.Bytes()[i + 2];
      EXPECT_LE(changed, c.changed) << c.radius;
      if (c.changed <= 1) {
        EXPECT_EQ(changed, c.changed) << c.radius;
      }
    }
}

TEST(RangeFilters, RadiusMembersTakeRadiiBeyondEight) {
  // The weight and the guide as written out for the filters, computed here on their own.
  auto weight = [](double d, double s) {
    const double e = d * d / (2 * s * s);
    return e < 10 ? std::exp(-e) : 0.0;
  };
  auto byteOf = [](double v) { return v <= 0 ? 0 : (v >= 255 ? 255 : int(v)); };
  const struct {
    const char* radius;
    int32_t r, w, h;
  } sizes[] = {{"9.7", 9, 21, 22}, {"12", 12, 27, 25}};
  for (bool dual : {false, true})
    for (const auto& z : sizes) {
      FilterImage img(z.w, z.h, std::string("PH_SmoothRadius=") + z.radius + "\nPH_SmoothSigma=12\n");
      img.Noisy(21, 70);
      const std::vector<uint8_t> in = img.Bytes();
      auto at = [&](int32_t x, int32_t y, int k) { return int(in[(size_t(y) * z.w + x) * 3 + k]); };
      auto luma = [&](int32_t x, int32_t y) { return byteOf(0.59 * at(x, y, 1) + 0.30 * at(x, y, 2) + 0.11 * at(x, y, 0)); };
      (dual ? GaussDualFilterRadius : GaussPairFilterRadius)(img.ctx);
      int filtered = 0;
      for (int32_t y = 0; y < z.h; ++y)
        for (int32_t x = 0; x < z.w; ++x) {
          std::vector<int> want = {at(x, y, 0), at(x, y, 1), at(x, y, 2)};
          if (x >= z.r && y >= z.r && x < z.w - z.r && y < z.h - z.r) {
            ++filtered;
            double W = 0, a[3] = {0, 0, 0};
            for (int32_t dy = -z.r; dy <= z.r; ++dy)
              for (int32_t dx = -z.r; dx <= z.r; ++dx) {
                const int k = luma(x + dx, y + dy) + luma(x - dx, y - dy) - 2 * luma(x, y);
                double range = weight(std::abs(k) / 2.0, 12);
                if (dual) range = std::fmin(weight(std::abs(luma(x + dx, y + dy) - luma(x, y)), 24), range);
                const double w = weight(std::sqrt(double(dx * dx + dy * dy)), 0.75 * z.r) * range;
                W += w;
                for (int c = 0; c < 3; ++c) a[c] += w * at(x + dx, y + dy, c);
              }
            for (int c = 0; c < 3; ++c) want[c] = byteOf(a[c] * (1 / W));
          }
          const uint8_t* got = img.Px(x, y);
          ASSERT_EQ(want, (std::vector<int>{got[0], got[1], got[2]}))
              << (dual ? "dual" : "pair") << " r " << z.r << " at " << x << "," << y;
        }
      EXPECT_EQ(filtered, (z.w - 2 * z.r) * (z.h - 2 * z.r));
    }
}

TEST(RangeFilters, InverseLevelsCurve) {
  uint8_t curve[256], inv[256];
  std::fill(curve, curve + 256, 0);
  InverseLevelsCurve(curve, inv);
  for (int j = 0; j < 256; ++j) ASSERT_EQ(inv[j], 255);
  for (int i = 0; i < 256; ++i) curve[i] = uint8_t(std::min(255, 2 * i));
  InverseLevelsCurve(curve, inv);
  EXPECT_EQ(inv[0], 1);
  EXPECT_EQ(inv[9], 5);
  EXPECT_EQ(inv[255], 255);
}

TEST(RingFilters, RangeTableAndRingWeights) {
  // rs = 511: plain ring means. 5 x 5 defaults: centre 16, ring 1 4 x 1024, ring 2 1 x 1024.
  FilterImage img(5, 5, "", "[1.0]\nrs=511\n");
  img.Grey(0);
  img.Set(2, 2, 160, 160, 160);
  img.Set(3, 2, 200, 200, 200);
  img.Set(4, 2, 250, 250, 250);
  RingPairFilter5x5(img.ctx);
  const int64_t W = 16 + 8 * 4096 + 16 * 1024;
  EXPECT_EQ(img.Px(2, 2)[1], (16 * 160 + 4096 * 200 + 1024 * 250) / W);
  // sigma 1, rs 0: curvature 4 keeps trunc(1024 e^-2) = 138 of 1024, curvature 8 nothing.
  const struct {
    uint8_t up;
    int64_t t;
  } table[] = {{2, 138}, {4, 0}};
  for (const auto& c : table) {
    FilterImage one(5, 5, "PH_SmoothSigma=1\n");
    one.Grey(100);
    // Guide curvature 2 * up at the pair left/right of the centre, the colour only in red.
    one.Set(1, 2, uint8_t(100 + 2 * c.up), uint8_t(100 + c.up), uint8_t(100 + 2 * c.up));
    one.Set(3, 2, uint8_t(100 + 2 * c.up), uint8_t(100 + c.up), uint8_t(100 + 2 * c.up));
    RingPairFilter5x5(one.ctx);
    const int64_t w = 16 + 2 * 1024 * (3 * 4 + 8 * 1) + 2 * c.t * 4;
    EXPECT_EQ(one.Px(2, 2)[1], (100 * (w - 2 * c.t * 4) + 2 * c.t * 4 * (100 + c.up)) / w) << int(c.up);
  }
  // A "Ref" key redirects the section; a centre weight of 0 with every pair dropped keeps the pixel.
  EXPECT_EQ(CentreWithNeighbour(RingPairFilter3x3, "", 200, "[1.0]\nRef=1.x\n[1.x]\nrs=511\nr0w=0\nr1w=1\n"),
            (200 + 700) / 8);
  FilterImage zero(3, 3, "PH_SmoothSigma=0\n", "[1.0]\nr0w=0\n");
  zero.Grey(10);
  zero.Set(1, 1, 200, 200, 200);
  RingPairFilter3x3(zero.ctx);
  EXPECT_EQ(zero.Rgb(1, 1), (Rgb{200, 200, 200}));
}

TEST(RingFilters, WindowsAndFlatGuides) {
  const struct {
    Filter f;
    int border;
  } members[] = {{RingPairFilter3x3, 1},
                 {RingDualFilter5x5, 2},
                 {RingPairFilter5x5, 2},
                 {RingPairFilter7x7, 3},
                 {RingPairFilter5x5Gamma, 2}};
  for (const auto& m : members) {
    FilterImage flat(9, 8);
    flat.Grey(140);
    m.f(flat.ctx);
    for (int32_t y = 0; y < flat.h; ++y)
      for (int32_t x = 0; x < flat.w; ++x) ASSERT_EQ(flat.Rgb(x, y), (Rgb{140, 140, 140}));
    FilterImage small(2 * m.border, 9);
    small.Noisy(1);
    const auto before = small.Bytes();
    m.f(small.ctx);
    EXPECT_EQ(small.Bytes(), before) << m.border;
  }
  // The dual member drops every position whose measure exceeds 384, however wide the Gaussian.
  FilterImage dual(5, 5, "PH_SmoothSigma=1e6\n", "[1.0]\nrs=0\n");
  dual.Grey(0);
  dual.Set(2, 2, 255, 255, 255);
  RingDualFilter5x5(dual.ctx);
  EXPECT_EQ(dual.Rgb(2, 2), (Rgb{255, 255, 255}));
}
