// The pass table: which values run, the order within a row, and the smoothing set a pass puts in
// place while its filter runs.
#include <gtest/gtest.h>

#include "engine/ip/filters/NoiseFilters.h"
#include "engine/ip/filters/NoiseReductionPasses.h"
#include "tests/engine/ip/filters/FilterImage.h"

TEST(NoiseReductionPasses, ValuesOutsideTheTableRunNothing) {
  for (int32_t value : {0, -1, 48, 2147483647, -2147483647 - 1}) {
    FilterImage img(12, 9);
    img.Noisy(1);
    const auto before = img.Bytes();
    img.ctx.NR_Type0 = img.ctx.NR_Type = img.ctx.NR_Type1 = value;
    NoiseReductionPass0(img.ctx);
    NoiseReductionPass(img.ctx);
    NoiseReductionPass1(img.ctx);
    EXPECT_EQ(img.Bytes(), before) << value;
  }
  // Every value of the table changes a noisy frame.
  for (int32_t value = 1; value <= 47; ++value) {
    FilterImage img(24, 18, "PH_SmoothMaxDiff=20\nPH_SmoothRadius=2\nPH_SmoothSigma=20\n");
    img.Noisy(value);
    const auto before = img.Bytes();
    img.ctx.NR_Type = value;
    NoiseReductionPass(img.ctx);
    EXPECT_NE(img.Bytes(), before) << value;
  }
}

TEST(NoiseReductionPasses, PairsRunInOrder) {
  const struct {
    int32_t value;
    void (*first)(IPContext&);
    void (*second)(IPContext&);
  } pairs[] = {{39, BinomialFilterRgb, GaussPairFilter3x3},
               {10, SmoothGaussianRB, MedianGreenCentre5},
               {11, MedianRedBlue, MedianGreenCentre5},
               {12, MedianRedBlue, MedianGreenCentre3}};
  for (const auto& p : pairs) {
    FilterImage a(16, 12), b(16, 12);
    a.Noisy(p.value);
    b.Bytes() = a.Bytes();
    RunNoiseFilter(a.ctx, p.value);
    p.first(b.ctx);
    p.second(b.ctx);
    EXPECT_EQ(a.Bytes(), b.Bytes()) << p.value;
  }
}

TEST(NoiseReductionPasses, FirstAndLastPassLendTheirSetAndRestoreTheMainOne) {
  // Value 29 reads radius and maximum difference: with set 0 radius 2 it sees 2.0 for both.
  FilterImage img(16, 12, "PH_SmoothRadius0=2\nPH_SmoothSigma0=0.5\nPH_SmoothRadius=1\nPH_SmoothMaxDiff=7\n");
  img.Noisy(4);
  FilterImage ref(16, 12, "PH_SmoothRadius=2\nPH_SmoothMaxDiff=2\nPH_SmoothSigma=0.5\n");
  ref.Bytes() = img.Bytes();
  img.ctx.NR_Type0 = 29;
  NoiseReductionPass0(img.ctx);
  SelectiveMeanWindow(ref.ctx);
  EXPECT_EQ(img.Bytes(), ref.Bytes());
  EXPECT_EQ(img.ctx.PH_SmoothRadius, 1.0);
  EXPECT_EQ(img.ctx.PH_SmoothMaxDiff, 7.0);
  EXPECT_EQ(img.ctx.PH_SmoothSigma, 3.0);
  // Pass 1 with its own set, and the main pass with the values as they stand.
  FilterImage last(16, 12, "PH_SmoothSigma1=40\nPH_SmoothRadius1=3\nPH_SmoothSigma=2\n");
  last.Noisy(5);
  FilterImage lastRef(16, 12, "PH_SmoothSigma=40\nPH_SmoothRadius=3\nPH_SmoothMaxDiff=3\n");
  lastRef.Bytes() = last.Bytes();
  last.ctx.NR_Type1 = 25;
  NoiseReductionPass1(last.ctx);
  WienerCross(lastRef.ctx);
  EXPECT_EQ(last.Bytes(), lastRef.Bytes());
  EXPECT_EQ(last.ctx.PH_SmoothSigma, 2.0);
}
