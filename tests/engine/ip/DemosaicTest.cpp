#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "IpTestSupport.h"
#include "engine/ip/demosaic/DemosaicBayer.h"
#include "engine/ip/demosaic/DemosaicBilinear.h"
#include "engine/ip/demosaic/DemosaicGradientWeighted.h"
#include "engine/ip/demosaic/DemosaicParams.h"
#include "tests/engine/CpuLevels.h"

namespace {

const DemosaicRoutine kBilinear[4] = {DemosaicM4_RGGB, DemosaicM4_GRBG, DemosaicM4_BGGR, DemosaicM4_GBRG};
const DemosaicRoutine kGradient[4] = {DemosaicGradientWeighted_RGGB, DemosaicGradientWeighted_GRBG,
                                      DemosaicGradientWeighted_BGGR, DemosaicGradientWeighted_GBRG};

std::vector<uint8_t> RunRoutine(DemosaicRoutine routine, std::vector<uint16_t> plane, int32_t w, int32_t h,
                         int32_t topDown = 0, uint8_t fill = 0xA5) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3, fill);
  routine(plane.data(), w, h, topDown, 0, out.data());
  return out;
}

// Straight from the rule: mean of the nearest samples of each colour, the frame mirrored.
std::vector<uint8_t> ReferenceBilinear(const std::vector<uint16_t>& p, int32_t w, int32_t h, int phase) {
  auto mirror = [](int32_t i, int32_t n) {
    if (i < 0) i = -i;
    if (i > n - 1) i = 2 * (n - 1) - i;
    return i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
  };
  auto P = [&](int32_t y, int32_t x) -> uint32_t { return p[size_t(mirror(y, h)) * w + mirror(x, w)]; };
  std::vector<uint8_t> out(size_t(w) * h * 3);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* o = &out[(size_t(h - 1 - y) * w + x) * 3];
      const BayerSite s = SiteAt(phase, y, x);
      const uint32_t own = P(y, x) >> 6;
      const uint32_t cross = (P(y - 1, x) + P(y + 1, x) + P(y, x - 1) + P(y, x + 1)) >> 8;
      const uint32_t diag = (P(y - 1, x - 1) + P(y - 1, x + 1) + P(y + 1, x - 1) + P(y + 1, x + 1)) >> 8;
      const uint32_t horiz = (P(y, x - 1) + P(y, x + 1)) >> 7, vert = (P(y - 1, x) + P(y + 1, x)) >> 7;
      if (s == kSiteR) { o[2] = own; o[1] = cross; o[0] = diag; }
      if (s == kSiteB) { o[0] = own; o[1] = cross; o[2] = diag; }
      if (s == kSiteGr) { o[1] = own; o[2] = horiz; o[0] = vert; }
      if (s == kSiteGb) { o[1] = own; o[0] = horiz; o[2] = vert; }
    }
  return out;
}

std::vector<uint16_t> RandomPlane(int32_t w, int32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> p(size_t(w) * h);
  for (auto& v : p) v = static_cast<uint16_t>(rng() % 16384);
  return p;
}

// A plane whose R, G and B sites each hold one value.
std::vector<uint16_t> PerSitePlane(int32_t w, int32_t h, int phase, uint16_t r, uint16_t g, uint16_t b) {
  std::vector<uint16_t> p(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const BayerSite s = SiteAt(phase, y, x);
      p[size_t(y) * w + x] = s == kSiteR ? r : (s == kSiteB ? b : g);
    }
  return p;
}

}  // namespace

TEST(BilinearDemosaic, MatchesTheRuleOnRandomPlanesOfEverySizeAndPhase) {
  const struct { int32_t w, h; } sizes[] = {{2, 2}, {16, 12}, {7, 5}, {1, 1}, {1, 6}, {9, 2}};
  for (const auto& size : sizes)
    for (int phase = 0; phase < 4; ++phase) {
      auto plane = RandomPlane(size.w, size.h, 17u * phase + size.w);
      EXPECT_EQ(RunRoutine(kBilinear[phase], plane, size.w, size.h), ReferenceBilinear(plane, size.w, size.h, phase))
          << size.w << "x" << size.h << " phase " << phase;
    }
}

// Frames wide enough for the row blocks, and samples wider than the work plane's 14 bits (which
// the block loop leaves to the reference): the bytes are still the rule's.
TEST(BilinearDemosaic, BlockRowsAndWideSamplesMatchTheRule) {
  const struct { int32_t w, h; uint16_t wide; } cases[] = {
      {19, 3, 0},  {35, 4, 0},  {64, 6, 0},  {83, 5, 0},      {64, 6, 0xC000}, {40, 3, 0x4000},
      {66, 3, 0},  {67, 4, 0},  {99, 5, 0},  {130, 3, 0},     {98, 4, 0xC000}, {131, 3, 0x4000},
      {30, 4, 0},  {33, 3, 0},
  };
  for (const auto& c : cases)
    for (int phase = 0; phase < 4; ++phase) {
      auto plane = RandomPlane(c.w, c.h, 31u * phase + c.w);
      for (auto& v : plane) v = static_cast<uint16_t>(v | ((v & 1) ? c.wide : 0));
      for (int32_t topDown = 0; topDown < 2; ++topDown) {
        auto out = RunRoutine(kBilinear[phase], plane, c.w, c.h, topDown);
        auto expected = ReferenceBilinear(plane, c.w, c.h, phase);
        if (topDown) {
          // The rule's output is bottom-up; turn it over.
          std::vector<uint8_t> flipped(expected.size());
          const size_t row = size_t(c.w) * 3;
          for (int32_t y = 0; y < c.h; ++y)
            std::memcpy(&flipped[y * row], &expected[(c.h - 1 - y) * row], row);
          expected.swap(flipped);
        }
        EXPECT_EQ(out, expected) << c.w << "x" << c.h << " phase " << phase << " wide " << c.wide << " topDown "
                                 << topDown;
      }
    }
}

// Each build the processor runs gives the rule's bytes at the widths where its blocks change: the
// narrowest block rows, first and last blocks that overlap or meet, odd widths whose last column
// is left over, and wide samples, which send the frame to the reference.
TEST(BilinearDemosaic, EveryBuildMatchesTheRuleAtTheEdgesOfItsBlocks) {
  const struct { int32_t w, h; uint16_t wide; } cases[] = {
      {17, 3, 0},  {18, 4, 0},  {19, 3, 0},  {20, 2, 0},  {33, 3, 0},  {34, 4, 0},      {35, 3, 0},
      {36, 5, 0},  {48, 3, 0},  {49, 2, 0},  {63, 3, 0},  {64, 4, 0},  {65, 3, 0},      {66, 2, 0},
      {67, 3, 0},  {96, 3, 0},  {97, 4, 0},  {160, 3, 0}, {161, 2, 0}, {160, 4, 0xC000}, {35, 3, 0x4000},
  };
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    ScopedCpuLimit limit(level);
    for (const auto& c : cases)
      for (int phase = 0; phase < 4; ++phase) {
        auto plane = RandomPlane(c.w, c.h, 29u * phase + c.w);
        for (auto& v : plane) v = static_cast<uint16_t>(v | ((v & 1) ? c.wide : 0));
        EXPECT_EQ(RunRoutine(kBilinear[phase], plane, c.w, c.h), ReferenceBilinear(plane, c.w, c.h, phase))
            << c.w << "x" << c.h << " phase " << phase << " wide " << c.wide << " " << CpuLevelName(level);
      }
  }
}

// Rows handed over one at a time as the demosaic asks for them, a few kept at once: the bytes of
// the routine on the whole plane, also where wide samples send it to the reference, under every
// build the processor runs.
TEST(BilinearDemosaic, RowsMadeAsItGoesGiveTheWholePlanesBytes) {
  const struct { int32_t w, h; uint16_t wide; } cases[] = {
      {1, 1, 0}, {2, 2, 0},  {7, 5, 0},  {1, 6, 0},  {9, 2, 0},       {19, 3, 0},
      {64, 6, 0}, {83, 5, 0}, {130, 7, 0}, {640, 9, 0}, {98, 4, 0xC000}, {131, 3, 0x4000},
  };
  struct Maker {
    const std::vector<uint16_t>* plane;
    int32_t w;
    std::vector<int> made;
    static void Make(void* state, int32_t y, int32_t n, uint16_t* rows) {
      Maker& m = *static_cast<Maker*>(state);
      ASSERT_GE(n, 1);
      ASSERT_LE(y + n, int32_t(m.made.size()));
      std::memcpy(rows, m.plane->data() + size_t(y) * m.w, size_t(n) * m.w * sizeof(uint16_t));
      for (int32_t i = 0; i < n; ++i) ++m.made[y + i];
    }
  };
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    ScopedCpuLimit limit(level);
    for (const auto& c : cases)
      for (int phase = 0; phase < 4; ++phase) {
        auto plane = RandomPlane(c.w, c.h, 13u * phase + c.w);
        for (auto& v : plane) v = static_cast<uint16_t>(v | ((v & 1) ? c.wide : 0));
        for (int32_t topDown = 0; topDown < 2; ++topDown) {
          Maker maker{&plane, c.w, std::vector<int>(c.h, 0)};
          std::vector<uint16_t> scratch(plane.size(), 0xFFFF);
          std::vector<uint8_t> out(plane.size() * 3, 0xA5);
          DemosaicBilinearMakingRows(scratch.data(), c.w, c.h, topDown, phase, out.data(),
                                     PlaneRows{Maker::Make, &maker});
          EXPECT_EQ(out, RunRoutine(kBilinear[phase], plane, c.w, c.h, topDown))
              << c.w << "x" << c.h << " phase " << phase << " wide " << c.wide << " topDown " << topDown << " "
              << CpuLevelName(level);
          for (int32_t y = 0; y < c.h; ++y) EXPECT_GE(maker.made[y], 1) << "row " << y << " never made";
        }
      }
  }
}

TEST(BilinearDemosaic, CornerAndLastColumnTakeTheMirroredNeighbours) {
  const int32_t w = 8, h = 6;
  auto p = RandomPlane(w, h, 5);
  auto out = RunRoutine(DemosaicM4_RGGB, p, w, h, 1);
  auto P = [&](int y, int x) { return uint32_t(p[size_t(y) * w + x]); };
  const uint8_t* corner = &out[0];
  EXPECT_EQ(corner[2], P(0, 0) >> 6);
  EXPECT_EQ(corner[1], (P(1, 0) + P(0, 1)) >> 7);
  EXPECT_EQ(corner[0], P(1, 1) >> 6);
  const uint8_t* last = &out[size_t(w - 1) * 3];
  EXPECT_EQ(last[2], P(0, w - 2) >> 6);
  EXPECT_EQ(last[0], P(1, w - 1) >> 6);
}

TEST(DemosaicRoutines, RowOrderFlagAndEveryByteWritten) {
  const int32_t w = 12, h = 10;
  for (const DemosaicRoutine* family : {kBilinear, kGradient})
    for (int phase = 0; phase < 4; ++phase) {
      auto plane = RandomPlane(w, h, 99 + phase);
      auto bottomUp = RunRoutine(family[phase], plane, w, h, 0, 0x00);
      EXPECT_EQ(bottomUp, RunRoutine(family[phase], plane, w, h, 0, 0xFF)) << "a byte was left unwritten";
      auto topDown = RunRoutine(family[phase], plane, w, h, 1);
      for (int32_t y = 0; y < h; ++y)
        EXPECT_EQ(0, std::memcmp(&topDown[size_t(y) * w * 3], &bottomUp[size_t(h - 1 - y) * w * 3], size_t(w) * 3));
    }
}

TEST(DemosaicRoutines, ConstantSitesGiveAUniformImage) {
  const uint16_t r = 12000, g = 6500, b = 2100;
  const uint8_t expected[3] = {uint8_t(b >> 6), uint8_t(g >> 6), uint8_t(r >> 6)};
  for (const DemosaicRoutine* family : {kBilinear, kGradient})
    for (int phase = 0; phase < 4; ++phase)
      for (int32_t size : {10, 16, 6}) {
        auto out = RunRoutine(family[phase], PerSitePlane(size, size + 2, phase, r, g, b), size, size + 2);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i % 3]) << "phase " << phase << " byte " << i;
      }
}

TEST(DemosaicRoutines, FlatGreyStaysGrey) {
  for (const DemosaicRoutine* family : {kBilinear, kGradient})
    for (int phase = 0; phase < 4; ++phase) {
      auto out = RunRoutine(family[phase], std::vector<uint16_t>(24 * 18, 100 << 6), 24, 18);
      for (uint8_t v : out) ASSERT_EQ(v, 100);
    }
}

TEST(GradientWeightedDemosaic, GreenEstimateBeyondTheRangeIsLimited) {
  // An R site of 16383 among greens of 16383 whose next R samples are 0 estimates G = 24575.
  const int32_t w = 12, h = 12, r = 6, c = 6;  // (6, 6) is an R site of phase 0
  struct Case { uint16_t centre, green, otherRed; uint8_t expectedGreen; } cases[] = {
      {16383, 16383, 0, 255},  // 24575 >> 6 = 383, limited to 255
      {0, 0, 16383, 0},        // estimate below 0
  };
  for (const Case& k : cases) {
    std::vector<uint16_t> p(size_t(w) * h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const BayerSite s = SiteAt(0, y, x);
        p[size_t(y) * w + x] = (s == kSiteGr || s == kSiteGb) ? k.green : (s == kSiteR ? k.otherRed : 0);
      }
    p[size_t(r) * w + c] = k.centre;
    auto out = RunRoutine(DemosaicGradientWeighted_RGGB, p, w, h, 1);
    EXPECT_EQ(out[(size_t(r) * w + c) * 3 + 1], k.expectedGreen);
    EXPECT_EQ(out[(size_t(r) * w + c) * 3 + 2], k.centre >> 6);
  }
}

// Samples wider than 14 bits can leave all four directions of a green estimate without weight;
// the four colour differences then weigh alike instead of dividing by zero.
TEST(GradientWeightedDemosaic, GreenEstimateWithoutWeightedDirectionsTakesTheirMean) {
  const int32_t w = 12, h = 12, r = 6, c = 6;  // an R site of phase 0
  std::vector<uint16_t> p(size_t(w) * h, 0);
  auto at = [&](int32_t y, int32_t x) -> uint16_t& { return p[size_t(y) * w + x]; };
  at(r, c) = 0xC000;
  at(r - 2, c) = at(r + 2, c) = at(r, c - 2) = at(r, c + 2) = 0xFFFF;
  // Neighbours 32768 apart on both axes: every direction's weight is 0.
  at(r - 1, c) = at(r, c - 1) = 0x8000;
  // Differences -24575, -57343, -24575, -57343: mean -40959, green (49152 - 40959) >> 6 = 128.
  for (int32_t topDown = 0; topDown < 2; ++topDown) {
    auto out = RunRoutine(DemosaicGradientWeighted_RGGB, p, w, h, topDown);
    const int32_t row = topDown ? r : h - 1 - r;
    EXPECT_EQ(out[(size_t(row) * w + c) * 3 + 1], 128) << "top-down " << topDown;
  }
}

// The row loops of every build the processor runs give the per-pixel bytes for every phase and
// both row orders: from the narrowest frame each build takes on (18 columns for the SSE2 blocks of
// 8, 26 for the AVX2 blocks of 16), heights that leave no, one or two chroma rows behind the green
// rows, and widths of both parities after whole blocks.
TEST(GradientWeightedDemosaic, RowFormMatchesThePerPixelForm) {
  const struct { int32_t w, h; } sizes[] = {{18, 9},  {19, 10}, {21, 11}, {26, 9},  {26, 10}, {27, 11},
                                            {33, 12}, {40, 9},  {41, 13}, {64, 20}, {97, 16}};
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    ScopedCpuLimit limit(level);
    for (const auto& size : sizes)
      for (int phase = 0; phase < 4; ++phase)
        for (int32_t topDown = 0; topDown < 2; ++topDown) {
          const std::vector<uint16_t> plane = RandomPlane(size.w, size.h, unsigned(size.w * 31 + size.h + phase));
          std::vector<uint8_t> reference(size_t(size.w) * size.h * 3, 0xA5);
          DemosaicGradientWeightedReference(plane.data(), size.w, size.h, topDown, phase, reference.data());
          ASSERT_EQ(RunRoutine(kGradient[phase], plane, size.w, size.h, topDown), reference)
              << size.w << "x" << size.h << " phase " << phase << " top-down " << topDown << " "
              << CpuLevelName(level);
        }
  }
}

// A sample wider than 14 bits anywhere, found part way through the row passes of each build, still
// gives the per-pixel form's bytes: at the first and last rows the passes read, beside the edge columns and
// in the middle of the frame.
TEST(GradientWeightedDemosaic, WideSampleAnywhereGivesThePerPixelBytes) {
  const struct { int32_t w, h; } sizes[] = {{26, 9}, {29, 11}, {41, 13}, {64, 20}};
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    ScopedCpuLimit limit(level);
    for (const auto& size : sizes) {
      const int32_t rows[] = {1, 2, 4, 7, 8, size.h / 2, size.h - 3, size.h - 2};
      const int32_t cols[] = {2, size.w / 2 + 1, size.w - 5, size.w - 3};
      for (int32_t row : rows)
        for (int32_t col : cols)
          for (int phase = 0; phase < 4; ++phase)
            for (int32_t topDown = 0; topDown < 2; ++topDown) {
              std::vector<uint16_t> plane = RandomPlane(size.w, size.h, unsigned(size.w * 7 + row * 3 + col + phase));
              // Its own colour alone differs between a byte cast and a saturating pack.
              plane[size_t(row) * size.w + col] = uint16_t(0x4000 | (plane[size_t(row) * size.w + col] & 0x1FFF));
              std::vector<uint8_t> reference(size_t(size.w) * size.h * 3, 0xA5);
              DemosaicGradientWeightedReference(plane.data(), size.w, size.h, topDown, phase, reference.data());
              ASSERT_EQ(RunRoutine(kGradient[phase], plane, size.w, size.h, topDown), reference)
                  << size.w << "x" << size.h << " wide at " << row << "," << col << " phase " << phase << " top-down "
                  << topDown << " " << CpuLevelName(level);
            }
    }
  }
}

TEST(GradientWeightedDemosaic, BorderFrameIsFourPixelsWide) {
  // The border frame takes plain neighbour averages; interior pixels differ from them on a
  // plane with structure. A 10 x 10 frame has an interior of 2 x 2 pixels.
  const int32_t w = 10, h = 10;
  auto p = RandomPlane(w, h, 3);
  auto gw = RunRoutine(DemosaicGradientWeighted_RGGB, p, w, h, 1);
  int differing = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const bool interior = y >= 4 && y <= 5 && x >= 4 && x <= 5;
      const uint8_t* px = &gw[(size_t(y) * w + x) * 3];
      const BayerSite s = SiteAt(0, y, x);
      const uint32_t own = p[size_t(y) * w + x] >> 6;
      EXPECT_EQ(px[s == kSiteR ? 2 : (s == kSiteB ? 0 : 1)], own) << y << "," << x;
      if (!interior) continue;
      auto bl = RunRoutine(DemosaicM4_RGGB, p, w, h, 1);
      differing += std::memcmp(px, &bl[(size_t(y) * w + x) * 3], 3) != 0;
    }
  EXPECT_GT(differing, 0);
}

TEST(DemosaicRoutines, MosaickedImageComesBackWithHighPsnr) {
  // Measured about 26.8 dB for the bilinear method and 29.6 to 29.9 dB for method 14 on this image.
  const RgbImage img = DetailedTestImage(160, 120);
  const struct { const DemosaicRoutine* family; double floor; const char* name; } methods[] = {
      {kBilinear, 26.3, "bilinear"}, {kGradient, 29.2, "gradient-weighted"}};
  for (const auto& m : methods)
    for (int phase = 0; phase < 4; ++phase) {
      const double psnr = PsnrBottomUp(img, RunRoutine(m.family[phase], MosaicPlane(img, phase), img.width, img.height));
      std::printf("PSNR %s phase %d: %.2f dB\n", m.name, phase, psnr);
      EXPECT_GT(psnr, m.floor) << m.name << " phase " << phase;
    }
}

TEST(DemosaicSelector, ChoosesByMethodPhaseAndSize) {
  EXPECT_EQ(SelectDemosaicRoutine(4, 2, 64, 48), DemosaicM4_BGGR);
  EXPECT_EQ(SelectDemosaicRoutine(14, 3, 64, 48), DemosaicGradientWeighted_GBRG);
  // Methods outside 0..14 (also negative ones) and phases outside 0..3 have no routine of their own.
  EXPECT_EQ(SelectDemosaicRoutine(15, 0, 64, 48), DemosaicGradientWeighted_RGGB);
  EXPECT_EQ(SelectDemosaicRoutine(-1, 1, 64, 48), DemosaicGradientWeighted_GRBG);
  EXPECT_EQ(SelectDemosaicRoutine(4, 4, 64, 48), DemosaicM4_RGGB);
  EXPECT_EQ(SelectDemosaicRoutine(4, 255, 64, 48), DemosaicM4_RGGB);
  // Odd frames go to the bilinear method unless method 14 was chosen.
  EXPECT_EQ(SelectDemosaicRoutine(3, 1, 9, 48), DemosaicM4_GRBG);
  EXPECT_EQ(SelectDemosaicRoutine(3, 1, 8, 7), DemosaicM4_GRBG);
  EXPECT_EQ(SelectDemosaicRoutine(14, 1, 9, 7), DemosaicGradientWeighted_GRBG);
}

TEST(DemosaicSelector, LoadsTheParametersOfMethodsTwoTenAndTwelveAndLendsTheScratchPlanes) {
  const int32_t w = 16, h = 12;
  IPImageInfo info = MakeInfo(w, h, 0);
  std::vector<uint16_t> plane(size_t(w) * h, 5000);
  std::vector<uint8_t> raw(size_t(w) * h), rgb(size_t(w) * h * 3);
  for (int32_t method : {2, 10, 12}) {
    IPContext ctx = {};
    ctx.Info = &info;
    ctx.Raw = raw.data();
    ctx.WorkPlane = plane.data();
    ctx.Rgb = rgb.data();
    ctx.PH_BAR_INTERPOLATE = method;
    ctx.PH_CI_K1 = 180 * 0.01;
    ctx.PH_CI_K2 = method;
    ctx.PH_CI_R = 16777216;
    ctx.PH_CI_NR = 1;
    DemosaicBayer(ctx);
    const DemosaicParams& p =
        method == 2 ? DemosaicParams2() : (method == 10 ? DemosaicParams10() : DemosaicParams12());
    EXPECT_DOUBLE_EQ(p.PH_CI_K1, 1.80);
    EXPECT_DOUBLE_EQ(p.PH_CI_K2, method);
    EXPECT_EQ(p.PH_CI_R, 16777216);
    EXPECT_EQ(ctx.ScratchRed, reinterpret_cast<uint8_t*>(plane.data()));
    EXPECT_EQ(ctx.ScratchGreen, raw.data());
    EXPECT_EQ(ctx.ScratchBlue, reinterpret_cast<uint8_t*>(plane.data()) + size_t(w) * h);
  }
  EXPECT_DOUBLE_EQ(DemosaicParams2().PH_CI_K2, 2);  // each method keeps its own block
}

TEST(BilinearDemosaic, WholeRowBandsMatchTheFrameAtEveryWidthAndDepth) {
  // A band's whole rows run the row forms: widths either side of their blocks, the top and bottom
  // rows (mirrored neighbours), and samples past 14 bits, which those forms leave to the rule.
  const int32_t widths[] = {3, 4, 15, 16, 17, 31, 32, 33, 63, 64, 65, 97, 160, 161};
  for (int32_t w : widths)
    for (uint32_t top : {16384u, 65536u})
      for (int phase = 0; phase < 4; ++phase) {
        const int32_t h = 6;
        std::mt19937 rng(unsigned(w * 8 + phase));
        std::vector<uint16_t> plane(size_t(w) * h);
        for (auto& v : plane) v = static_cast<uint16_t>(rng() % top);
        const int32_t topDown = phase & 1;
        const auto full = RunRoutine(kBilinear[phase], plane, w, h, topDown);
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          ScopedCpuLimit limit(level);
          std::vector<uint8_t> band(full.size(), 0xA5);
          DemosaicBilinearBand(plane.data(), w, h, topDown, phase, band.data(), 0, 2, 1, 0);
          DemosaicBilinearBand(plane.data(), w, h, topDown, phase, band.data(), h - 2, h, 1, 0);
          for (int32_t y : {0, 1, h - 2, h - 1}) {
            const size_t row = size_t(topDown ? y : h - 1 - y) * w * 3;
            ASSERT_TRUE(std::equal(band.begin() + row, band.begin() + row + 3 * w, full.begin() + row))
                << w << " wide, samples below " << top << ", phase " << phase << ", row " << y << " "
                << CpuLevelName(level);
          }
        }
      }
}

TEST(BilinearDemosaic, BorderBandFillsOnlyTheColumnsOutsideTheGivenRange) {
  // Rows y0..y1 - 1, every column outside firstCol..lastCol: bands on both sides, on one side, a
  // whole row (an empty range), ranges beyond the frame, frames of one and two columns or rows.
  struct Case { int32_t w, h, y0, y1, firstCol, lastCol; };
  const Case cases[] = {{14, 10, 0, 10, 2, 11}, {14, 10, 0, 10, 4, 9},  {15, 11, 3, 8, 4, 10},  {15, 11, 0, 4, 1, 0},
                        {14, 10, -2, 20, 0, 9}, {14, 10, 0, 10, 5, 20}, {14, 10, 0, 10, -3, 3}, {1, 1, 0, 1, 1, 0},
                        {2, 5, 0, 5, 1, 0},     {9, 2, 0, 2, 1, 0},     {40, 9, 4, 5, 4, 35},   {41, 9, 0, 9, 4, 36}};
  for (const Case& k : cases)
    for (int phase = 0; phase < 4; ++phase)
      for (int32_t topDown = 0; topDown < 2; ++topDown) {
        auto plane = RandomPlane(k.w, k.h, unsigned(40 + phase + k.w));
        const auto full = RunRoutine(kBilinear[phase], plane, k.w, k.h, topDown);
        std::vector<uint8_t> band(full.size(), 0xA5);
        DemosaicBilinearBand(plane.data(), k.w, k.h, topDown, phase, band.data(), k.y0, k.y1, k.firstCol, k.lastCol);
        for (int32_t y = 0; y < k.h; ++y)
          for (int32_t x = 0; x < k.w; ++x) {
            const bool inBand = y >= k.y0 && y < k.y1 && (k.firstCol > k.lastCol || x < k.firstCol || x > k.lastCol);
            const size_t pixel = size_t(topDown ? y : k.h - 1 - y) * k.w + x;
            for (int c = 0; c < 3; ++c)
              ASSERT_EQ(band[pixel * 3 + c], inBand ? full[pixel * 3 + c] : 0xA5)
                  << k.w << "x" << k.h << " phase " << phase << " top-down " << topDown << " at " << y << "," << x;
          }
      }
}
