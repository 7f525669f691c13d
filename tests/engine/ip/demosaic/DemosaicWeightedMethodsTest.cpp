// Worked examples of the edge-weighted, eight-direction and pattern-word methods, and the
// bilinear result where a method's working memory cannot be had.
#include <gtest/gtest.h>

#include <new>

#include "tests/engine/ip/demosaic/DemosaicFamilies.h"
#include "engine/ip/demosaic/DemosaicBilinear.h"

namespace {

// While set, every nothrow array allocation of the program fails.
bool gFailNothrowArrays = false;

// Vertical grey edge between columns 5 and 6. Every Bayer site takes the same level on its side,
// so a flat area gives 1000 >> 6 = 15 on the left and 3000 >> 6 = 46 on the right.
std::vector<uint16_t> GreyStep12() {
  std::vector<uint16_t> p(144);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) p[size_t(y) * 12 + x] = x <= 5 ? 1000 : 3000;
  return p;
}

}  // namespace

// Replaces the library's nothrow array form for the whole test program, so the flag reaches
// allocations made inside the demosaics. Memory comes from the throwing form, so the ordinary
// array delete still matches it.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (gFailNothrowArrays) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    // The function is noexcept: an exception leaving it would end the program, so a real shortage
    // becomes null as well.
    return nullptr;
  }
}

// Types aligned beyond the default pick this overload, so it has to heed the flag too, or their
// allocations would still succeed.
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  if (gFailNothrowArrays) return nullptr;
  try {
    return ::operator new[](size, alignment);
  } catch (...) {
    return nullptr;
  }
}

TEST(EdgeWeightedMean, WeightsFollowTheFlatterSide) {
  // Second row, with the weights as Mean2 in EdgeWeightedMeanValuesTest.cpp writes them: a gets 1
  // / sqrt(1 + 1000000 + 250000), b gets 1 / sqrt(1 + 1000000 + 1000000). That is about 0.000894
  // against 0.000707, and the weighted mean 1883.04 is cut to 1883.
  const struct { int32_t a, b, aFar, bFar, mean; } pairs[] = {
      {1000, 3000, 3000, 1000, 2000},  // equal weights
      {1000, 3000, 1000, 5000, 1883},  // a's side is flat: a weighs more
      {700, 700, 700, 700, 700},       {16383, 16383, 0, 0, 16383},
  };
  for (const auto& k : pairs) EXPECT_EQ(EdgeWeightedMean2(k.a, k.b, k.aFar, k.bFar), k.mean) << k.a << " " << k.b;
  // Summed from SE to NW the quotient of 2000 comes out just below it.
  EXPECT_EQ(EdgeWeightedMean4(1000, 3000, 1000, 3000, 1000, 3000, 1000, 3000), 1999);
  EXPECT_EQ(EdgeWeightedMean4(900, 900, 900, 900, 900, 900, 900, 900), 900);
}

TEST(EdgeWeightedDemosaic, MethodSixAveragesCandidatesAtEqualDistance) {
  // R site (6, 6): C 1000, diagonal blues 1000, row greens 900 and column greens 1100: both
  // candidates lie 20000 away, so green is (900 + 1100) >> 7.
  std::vector<uint16_t> p(14 * 14, 1000);
  auto set = [&](int y, int x, uint16_t v) { p[size_t(y) * 14 + x] = v; };
  // Near and far greens on each axis are equal, so each axis has one unambiguous candidate. The
  // expected 15 also tells averaging from picking one side: 900 >> 6 is 14 and 1100 >> 6 is 17.
  for (int k : {-3, -1, 1, 3}) set(6, 6 + k, 900), set(6 + k, 6, 1100);
  EXPECT_EQ(PixelAt(RunDemosaic(DemosaicM6_RGGB, p, 14, 14), 14, 6, 6)[1], 15);
}

TEST(EdgeWeightedDemosaic, MethodSevenDetailPassOnAGreyStep) {
  const auto out = RunDemosaic(DemosaicM7_RGGB, GreyStep12(), 12, 12);
  // Greens of columns 4 to 7. The detail pass overshoots on both sides of the edge, to 7 below the
  // flat 15 and 68 above the flat 46. On the first and last rows there is no overshoot, and column
  // 5 holds the plain mean, 2000 >> 6 = 31.
  const uint8_t inner[4] = {15, 7, 46, 68}, outer[4] = {15, 31, 46, 46};
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 4; x <= 7; ++x)
      EXPECT_EQ(PixelAt(out, 12, y, x)[1], (y == 0 || y == 11) ? outer[x - 4] : inner[x - 4]) << y << "," << x;
}

TEST(EdgeWeightedDemosaic, MethodSevenOtherPhasesTakeTheDiagonalAtRowGreensAndTheSampleElsewhere) {
  const auto p = RandomPlane(12, 10, 3);
  for (int phase = 1; phase < 4; ++phase) {
    const auto out = RunDemosaic(Routine(7, phase), p, 12, 10);
    int diagonal = 0;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        const uint8_t own = p[size_t(y) * 12 + x] >> 6, green = PixelAt(out, 12, y, x)[1];
        if (SiteAt(phase, y, x) == kSiteGb) {
          EXPECT_EQ(green, own) << phase << " " << y << "," << x;
        } else if (SiteAt(phase, y, x) == kSiteGr) {
          // Counted instead of asserted, because an interpolated green can fall on the same byte
          // as the sample by chance. A 12 x 10 plane has 30 such sites, of which more than 20 must
          // differ.
          diagonal += green != own;
        }
      }
    EXPECT_GT(diagonal, 20) << phase;
  }
}

TEST(EightDirectionDemosaic, MethodEightPassesTheOwnSampleThrough) {
  const auto p = RandomPlane(16, 14, 8);
  for (int phase = 0; phase < 4; ++phase) {
    const auto out = RunDemosaic(Routine(8, phase), p, 16, 14);
    for (int32_t y = 0; y < 14; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const BayerSite s = SiteAt(phase, y, x);
        // Pixels are stored blue, green, red, so this is the byte of the colour the site itself
        // sampled.
        const int channel = s == kSiteR ? 2 : (s == kSiteB ? 0 : 1);
        ASSERT_EQ(PixelAt(out, 16, y, x)[channel], p[size_t(y) * 16 + x] >> 6) << phase << " " << y << "," << x;
      }
  }
}

TEST(EightDirectionDemosaic, MethodNineMovesTheOwnColourToTheMeanOfTheSelectedDirections) {
  // A ramp of 300 a column; at the R site (6, 6) the samples two rows up and down are 600 above
  // C and two side greens 1200 below the ramp, so that N and S come to 0 and are the only
  // directions below the threshold: red = (C + P(0, -2) + P(0, 2)) / 3.
  const int32_t w = 14, h = 14;
  std::vector<uint16_t> p(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) p[size_t(y) * w + x] = uint16_t(6400 + 300 * (x - 6));
  auto at = [&](int y, int x) -> uint16_t& { return p[size_t(y) * w + x]; };
  // The ramp stands at 6400 in column 6 and 6700 in column 7, so these become 7000 and 5500.
  at(4, 6) = 7000, at(8, 6) = 7000, at(4, 7) -= 1200, at(8, 7) -= 1200;
  const auto out = RunDemosaic(DemosaicM9_RGGB, p, w, h);
  // The mean is 20400 / 3 = 6800, byte 106. Passing the own sample through would give 6400 >> 6 =
  // 100, so the two outcomes cannot be confused.
  EXPECT_EQ(PixelAt(out, w, 6, 6)[2], ((6400 + 7000 + 7000) / 3) >> 6);
}

TEST(EightDirectionDemosaic, MethodThirteenWeighsTheOwnColourToo) {
  const auto p = RandomPlane(16, 14, 13);
  const auto out = RunDemosaic(DemosaicM13_RGGB, p, 16, 14);
  int moved = 0;
  // Even rows and columns are the red sites of RGGB. The bounds keep two pixels off the border and
  // leave 5 x 6 = 30 sites, more than 10 of which must have left their own sample's byte.
  for (int32_t y = 2; y <= 11; y += 2)
    for (int32_t x = 2; x <= 13; x += 2) moved += PixelAt(out, 16, y, x)[2] != p[size_t(y) * 16 + x] >> 6;
  EXPECT_GT(moved, 10);
}

TEST(PatternWordDemosaic, ConstantColourPlanesGiveAUniformImage) {
  // Methods 1 and 11 share the pattern-word core; method 11's tiles must keep the colours too.
  const uint16_t r = 12000, g = 6500, b = 2100;
  for (int method : {1, 11})
    for (int phase = 0; phase < 4; ++phase) {
      const int32_t w = method == 1 ? 14 : 40, h = method == 1 ? 12 : 30;
      std::vector<uint16_t> p(size_t(w) * h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const BayerSite s = SiteAt(phase, y, x);
          p[size_t(y) * w + x] = s == kSiteR ? r : (s == kSiteB ? b : g);
        }
      const auto out = RunDemosaic(Routine(method, phase), p, w, h);
      // Border pixels are included. With each colour constant, any site read as the wrong colour
      // shows up as a byte other than 32, 101 or 187.
      for (size_t i = 0; i < out.size(); i += 3) {
        ASSERT_EQ(out[i], b >> 6) << method << " " << phase;
        ASSERT_EQ(out[i + 1], g >> 6) << method << " " << phase;
        ASSERT_EQ(out[i + 2], r >> 6) << method << " " << phase;
      }
    }
}

TEST(PatternWordDemosaic, CornerCopiesTheDiagonalInnerPixel) {
  const auto q = RandomPlane(12, 10, 4);
  for (int phase = 0; phase < 4; ++phase) {
    const auto out = RunDemosaic(Routine(1, phase), q, 12, 10);
    EXPECT_EQ(0, std::memcmp(PixelAt(out, 12, 0, 0), PixelAt(out, 12, 1, 1), 3)) << phase;
  }
}

TEST(PatternWordDemosaic, WordsDescribeThePhases) {
  for (int phase = 0; phase < 4; ++phase)
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 2; ++x) {
        const BayerSite s = SiteAt(phase, y, x);
        // A word holds two bits for each site of an 8 row by 2 column pattern. Row 3, column 1 is
        // entry 6 + 1 = 7, so its code sits at bit 14; 0 is red, 1 green and 2 blue.
        const uint32_t colour = (kPatternWords[phase] >> ((((y * 2) & 14) + (x & 1)) * 2)) & 3;
        EXPECT_EQ(colour, s == kSiteR ? 0u : (s == kSiteB ? 2u : 1u)) << phase << " " << y << "," << x;
      }
}

TEST(DemosaicScratchMemory, WithoutItTheResultIsBilinear) {
  // In phase order, so that the case's phase picks the bilinear routine of the same layout.
  const DemosaicRoutine bilinear[4] = {DemosaicM4_RGGB, DemosaicM4_GRBG, DemosaicM4_BGGR, DemosaicM4_GBRG};
  const auto p = RandomPlane(16, 12, 66);
  const struct { int method, phase; } cases[] = {{1, 0}, {1, 3}, {7, 0}, {11, 0}, {11, 2}};
  for (const auto& k : cases) {
    // Held only around this one call. The vectors allocate through the throwing form and are not
    // affected by the flag.
    gFailNothrowArrays = true;
    const auto out = RunDemosaic(Routine(k.method, k.phase), p, 16, 12);
    gFailNothrowArrays = false;
    EXPECT_EQ(out, RunDemosaic(bilinear[k.phase], p, 16, 12)) << "method " << k.method;
    // With memory back the same call must differ; otherwise the equality above would not show that
    // the fallback had run.
    EXPECT_NE(RunDemosaic(Routine(k.method, k.phase), p, 16, 12), out) << "method " << k.method;
  }
}
