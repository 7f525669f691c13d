#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "IpTestSupport.h"
#include "engine/ip/LevelCounts.h"
#include "engine/ip/LevelsAndCurves.h"
#include "engine/ip/SettingsReaders.h"
#include "tests/engine/CpuLevels.h"

namespace {

// A context with the loader's defaults for the keys the levels step reads.
struct LevelsFixture {
  LevelsFixture(int32_t w, int32_t h, std::vector<uint8_t> frame, int phase = 0)
      : info(MakeInfo(w, h, phase)), raw(std::move(frame)), plane(size_t(w) * h) {
    ctx = {};
    ctx.Info = &info;
    ctx.Raw = raw.data();
    ctx.WorkPlane = plane.data();
    ctx.FrameMeanValue = FrameMean(raw.data(), w, h);
    ctx.PH_PreGamma = 1.0;
    ctx.PH_Gamma = 0.45;
    ctx.PH_MonitorGamma = 1.0;
    ctx.PH_Brightness = 128;
    ctx.PH_Contrast = 1.0;
    ctx.PH_GMNSG = 1.15;
    ctx.PH_MLL = 0.018;
    ctx.PH_LLS = 4.5;
    ctx.PH_GS = 1.099;
    ctx.PH_GO = 0.099;
    ctx.PH_MinPureColor = 5000;
    ctx.PH_SmoothSigma = 3.0;
    ctx.PH_BAR_INTERPOLATE = 14;
  }
  IPImageInfo info;
  std::vector<uint8_t> raw;
  std::vector<uint16_t> plane;
  IPContext ctx;
};

std::vector<uint8_t> Ramp(int32_t w, int32_t h) {
  std::vector<uint8_t> f(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) f[size_t(y) * w + x] = uint8_t((x * 3 + y * 5) % 256);
  return f;
}

}  // namespace

TEST(LevelsAndCurves, IdentityCurvesMapRawToFourteenBits) {
  LevelsFixture f(64, 48, Ramp(64, 48));
  f.ctx.DebugFlags = 0x1;
  f.ctx.PH_PreGamma = 0.8;
  f.ctx.PH_MidTone = 255;  // would choose the automatic gamma without the identity switch
  LevelsAndCurves(f.ctx);
  for (size_t i = 0; i < f.raw.size(); ++i) ASSERT_EQ(f.plane[i], f.raw[i] * 16383 / 255);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(f.ctx.LevelsCurve[i], int(255 * std::pow(4.0 * (i * 16383 / 255) / 65535, 0.8))) << i;
  EXPECT_DOUBLE_EQ(f.ctx.PH_Gamma, 0.45);
}

TEST(LevelsAndCurves, FlatFrameYieldsItsValueForEveryLevelPoint) {
  // With both ratios 0 the high search stops at once at 255; with small ratios no low point
  // lies below its high point, so the search halves its counts until both are 0.
  LevelsFixture f(32, 32, std::vector<uint8_t>(32 * 32, 77));
  f.ctx.DebugFlags = 0x1;
  f.ctx.PH_ShadowRatio = f.ctx.PH_HighlightRatio = 0.01;
  LevelsAndCurves(f.ctx);
  // Raw levels stay at 77 for the points that are not remapped through the curves.
  for (int i : {kHighGr, kHighGb, kLowGr, kLowGb, kMidR, kMidG, kMidB}) EXPECT_EQ(f.ctx.LevelPoints[i], 77) << i;
  // The remapped ones are 77 through the identity curve, in 8 bits.
  for (int i : {kHighR, kHighG, kHighB, kLowR, kLowG, kLowB}) EXPECT_EQ(f.ctx.LevelPoints[i], (77 * 16383 / 255) >> 6);
  EXPECT_EQ(f.ctx.NearGray, 1);
  EXPECT_EQ(f.ctx.NarrowHistogram, 0);  // PH_NormalizeNarrowHistoRange 0
}

TEST(LevelsAndCurves, AutomaticGammaBelowTheMidTone) {
  // PH_PreGamma 0.8 and f = 40 not above PH_MidTone 60: gamma ln 0.5 / ln(40/255 + 0.001) = 0.3755
  // is raised to 0.7 and the smoothing sigma becomes 3.0 / 0.7.
  LevelsFixture f(32, 32, std::vector<uint8_t>(32 * 32, 40));
  f.ctx.PH_PreGamma = 0.8;
  f.ctx.PH_MidTone = 60;
  f.ctx.PH_ShadowRatio = f.ctx.PH_HighlightRatio = 0.01;
  LevelsAndCurves(f.ctx);
  EXPECT_DOUBLE_EQ(f.ctx.PH_Gamma, 0.7);
  EXPECT_NEAR(f.ctx.PH_SmoothSigma, 4.285714, 1e-6);
  EXPECT_EQ(f.ctx.PH_MonitorGamma, 0);
}

TEST(LevelsAndCurves, SCurveWorkedNumbers) {
  EXPECT_EQ(int(SCurve(8192, 90)), 8192);
  EXPECT_EQ(int(SCurve(16383, 90)), 13984);
  EXPECT_GE(SCurve(0, 720), 0.0);
  EXPECT_LE(SCurve(16383, 720), 16383.0);
}

TEST(LevelsAndCurves, NarrowFrameSwitchesTheDemosaicMethod) {
  std::vector<uint8_t> frame(64 * 64);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(100 + i % 7);
  LevelsFixture f(64, 64, frame);
  f.ctx.PH_NormalizeNarrowHistoRange = 0.5;  // ranges under 128 count as narrow
  LevelsAndCurves(f.ctx);
  EXPECT_EQ(f.ctx.NarrowHistogram, 1);
  EXPECT_EQ(f.ctx.PH_BAR_INTERPOLATE, 2);
  EXPECT_EQ(f.ctx.PH_CI_NR, 1);
  EXPECT_EQ(f.ctx.PH_CI_R, 16777216);
}

TEST(LevelsAndCurves, DefaultCurvesRiseAndKeepSitesAlike) {
  LevelsFixture f(64, 48, Ramp(64, 48));
  LevelsAndCurves(f.ctx);
  EXPECT_EQ(f.ctx.NarrowHistogram, 0);
  // Equal raw values map to equal samples at every site (the black levels are equal).
  for (size_t i = 0; i + 1 < f.raw.size(); ++i) {
    if (f.raw[i] == f.raw[i + 1]) {
      ASSERT_EQ(f.plane[i], f.plane[i + 1]);
    }
  }
  int previous = -1;
  for (int v = 0; v < 256; v += 5) {
    size_t at = 0;
    while (at < f.raw.size() && f.raw[at] != v) ++at;
    if (at == f.raw.size()) continue;
    EXPECT_GE(int(f.plane[at]), previous);
    previous = f.plane[at];
  }
  EXPECT_GT(previous, 12000);
}

// The gamma powers and the curves are kept between calls while their inputs stay: curves built
// after other settings, black levels, level points, brightness, contrast and S-curves are the
// ones a first call on a fresh thread builds.
TEST(LevelsAndCurves, KeptPowersGiveTheCurvesOfAFreshStart) {
  struct Settings {
    double monitorGamma, gamma, mll, gs;
    int black[4];
    double brightness = 128, contrast = 1.0;
    int sDegree = 0, high = 240, low = 12;
    bool lowLight = false;
  } const cases[] = {{1.0, 0.45, 0.018, 1.099, {0, 0, 0, 0}},
                     {0.0, 0.6, 0.018, 1.099, {3, 3, 3, 3}},
                     {1.0, 0.45, 0.05, 1.099, {0, 2, 2, 7}},
                     {2.2, 0.45, 0.018, 1.2, {10, 0, 10, 0}},
                     {1.0, 0.45, 0.018, 1.099, {5, 1, 1, 5}},
                     {1.0, 0.45, 0.018, 1.099, {5, 1, 1, 5}, 100},
                     {1.0, 0.45, 0.018, 1.099, {5, 1, 1, 5}, 100, 1.3},
                     {1.0, 0.45, 0.018, 1.099, {5, 1, 1, 5}, 100, 1.3, 40},
                     {1.0, 0.45, 0.018, 1.099, {5, 1, 1, 5}, 100, 1.3, 40, 200},
                     {1.0, 0.45, 0.018, 1.099, {5, 1, 1, 5}, 100, 1.3, 40, 200, 30},
                     {1.0, 0.45, 0.018, 1.099, {5, 1, 1, 5}, 100, 1.3, 40, 200, 30, true}};
  auto build = [](const Settings& c, std::vector<uint16_t>& out) {
    LevelsFixture f(16, 16, Ramp(16, 16));
    f.ctx.PH_MonitorGamma = c.monitorGamma;
    f.ctx.PH_Gamma = c.gamma;
    f.ctx.PH_MLL = c.mll;
    f.ctx.PH_GS = c.gs;
    f.ctx.PH_Brightness = c.brightness;
    f.ctx.PH_Contrast = c.contrast;
    f.ctx.PH_SDegree = c.sDegree;
    f.ctx.PH_LowLight = c.lowLight ? 255 : 0;
    for (int s = 0; s < 4; ++s) f.ctx.BlackLevels[s] = c.black[s];
    f.ctx.LevelPoints[kHighR] = f.ctx.LevelPoints[kHighG] = f.ctx.LevelPoints[kHighB] = c.high;
    f.ctx.LevelPoints[kLowR] = f.ctx.LevelPoints[kLowG] = f.ctx.LevelPoints[kLowB] = c.low;
    ChannelCurve r, gr, gb, b;
    BuildChannelCurves(f.ctx, r, gr, gb, b);
    out.clear();
    for (const uint16_t* curve : {r, gr, gb, b}) out.insert(out.end(), curve, curve + 256);
  };
  for (int round = 0; round < 2; ++round)
    for (const Settings& c : cases) {
      std::vector<uint16_t> fresh, kept;
      std::thread([&] { build(c, fresh); }).join();
      build(c, kept);
      ASSERT_EQ(fresh, kept) << "gamma " << c.gamma << " monitor " << c.monitorGamma << " black " << c.black[0]
                             << " brightness " << c.brightness << " contrast " << c.contrast << " degrees "
                             << c.sDegree << " levels " << c.low << ".." << c.high << " low light " << c.lowLight;
    }
}

// The whole step, its byte curve kept between calls too, gives a fresh thread's results after
// frames and pre-gammas that change the curves.
TEST(LevelsAndCurves, KeptLevelsCurveIsAFreshStartsCurve) {
  struct Case {
    int shift;
    double preGamma;
  } const cases[] = {{0, 1.0}, {0, 1.2}, {40, 1.2}, {40, 0.9}, {0, 1.0}};
  auto run = [](const Case& c, std::vector<uint8_t>& curve, std::vector<uint16_t>& plane) {
    std::vector<uint8_t> frame = Ramp(32, 16);
    for (uint8_t& v : frame) v = uint8_t(std::min(255, v / 2 + c.shift));
    LevelsFixture f(32, 16, frame);
    f.ctx.PH_PreGamma = c.preGamma;
    LevelsAndCurves(f.ctx);
    curve.assign(f.ctx.LevelsCurve, f.ctx.LevelsCurve + 256);
    plane = f.plane;
  };
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      std::vector<uint8_t> freshCurve, keptCurve;
      std::vector<uint16_t> freshPlane, keptPlane;
      std::thread([&] { run(c, freshCurve, freshPlane); }).join();
      run(c, keptCurve, keptPlane);
      ASSERT_EQ(freshCurve, keptCurve) << "shift " << c.shift << " pre-gamma " << c.preGamma;
      ASSERT_EQ(freshPlane, keptPlane) << "shift " << c.shift << " pre-gamma " << c.preGamma;
    }
}

TEST(LevelsAndCurves, TinyAndOddFramesStayInBounds) {
  // A 1 x 1 frame leaves three site histograms empty: their level searches find nothing.
  const struct { int32_t w, h; int phase; } cases[] = {{1, 1, 0}, {3, 1, 2}, {5, 3, 7}, {1, 7, 255}};
  for (const auto& c : cases) {
    LevelsFixture f(c.w, c.h, std::vector<uint8_t>(size_t(c.w) * c.h, 200), c.phase);
    LevelsAndCurves(f.ctx);
    for (uint16_t v : f.plane) EXPECT_LE(v, 16383);
  }
}

// The row forms count and map the bytes of the per-sample forms, for every phase, on widths that
// leave every remainder after the 8-, 16-, 48- and 64-sample blocks, with flat runs and both
// extremes; and a ramp that puts every level on both column parities of both row kinds.
TEST(LevelsAndCurves, RowFormsMatchThePerSampleForms) {
  const struct { int32_t w, h; bool ramp; } sizes[] = {
      {1, 1, false},  {7, 3, false},   {8, 2, false},   {9, 5, false},   {47, 3, false},  {48, 2, false},
      {49, 3, false}, {63, 4, false},  {64, 3, false},  {65, 3, false},  {96, 2, false},  {97, 3, false},
      {130, 5, false}, {160, 5, false}, {200, 7, false}, {640, 4, false}, {512, 2, true}};
  uint32_t seed = 777;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  ChannelCurve curves[4];
  for (ChannelCurve& c : curves)
    for (int i = 0; i < 256; ++i) c[i] = uint16_t(next());  // every bit of both bytes in use
  for (const auto& size : sizes)
    for (int phase : {0, 1, 2, 3, 6}) {
      const int32_t w = size.w, h = size.h;
      std::vector<uint8_t> frame(size_t(w) * h);
      for (size_t i = 0; i < frame.size(); ++i) {
        const uint32_t v = next() & 0xFF;
        frame[i] = size.ramp ? uint8_t(i % w + i / w) : uint8_t(i % 11 < 4 ? 128 : v < 10 ? 0 : v > 245 ? 255 : v);
      }
      LevelsFixture f(w, h, frame, phase);
      Histogram fast[4] = {}, reference[4] = {};
      CountBayerHistograms(f.ctx, fast[0], fast[1], fast[2], fast[3]);
      CountBayerHistogramsReference(f.ctx, reference[0], reference[1], reference[2], reference[3]);
      for (int site = 0; site < 4; ++site)
        ASSERT_TRUE(std::equal(fast[site], fast[site] + 256, reference[site]))
            << w << "x" << h << " phase " << phase << " site " << site;

      // Four different curves, and one curve for all sites (what the levels step builds), with
      // each form of the lookup the processor runs.
      for (CpuLevel level : CpuLevelsThisProcessorRuns())
        for (bool alike : {false, true}) {
          ScopedCpuLimit limit(level);
          const ChannelCurve* c = curves;
          const ChannelCurve* sites[4] = {&c[0], alike ? &c[0] : &c[1], alike ? &c[0] : &c[2],
                                          alike ? &c[0] : &c[3]};
          ApplyChannelCurves(f.ctx, *sites[0], *sites[1], *sites[2], *sites[3]);
          const std::vector<uint16_t> mapped = f.plane;
          std::fill(f.plane.begin(), f.plane.end(), 0);
          ApplyChannelCurvesReference(f.ctx, *sites[0], *sites[1], *sites[2], *sites[3]);
          ASSERT_EQ(mapped, f.plane) << CpuLevelName(level) << " " << w << "x" << h << " phase " << phase
                                     << (alike ? " one curve" : "");
          // Runs of rows made at once, as the demosaic asks for them, from every first row.
          CurveRowMapper mapper(f.ctx, *sites[0], *sites[1], *sites[2], *sites[3]);
          for (int32_t n = 1; n <= 3 && n <= h; ++n)
            for (int32_t y = 0; y + n <= h; ++y) {
              std::vector<uint16_t> run(size_t(n) * w + 1, 0xBEEF);
              mapper.MapRowsInto(y, n, run.data());
              ASSERT_TRUE(std::equal(run.begin(), run.end() - 1, f.plane.begin() + size_t(y) * w))
                  << CpuLevelName(level) << " " << w << "x" << h << " phase " << phase << (alike ? " one curve" : "")
                  << " rows " << y << "+" << n;
              ASSERT_EQ(run.back(), 0xBEEF) << "written past rows " << y << "+" << n;
            }
        }
    }
}

// The level points read from bucket counts and the levels the searches need are the points of
// whole histograms: frames that keep the searches in few buckets, frames that need many (counted
// whole then), tails on bucket edges, the top two levels, and every ratio from none to all; with
// each form of the counts the processor runs. The bucket pass is held to the histograms too: the
// searches would hide some of its faults behind the exact counts they ask for.
TEST(LevelsAndCurves, BucketCountsGiveTheHistogramsLevelPoints) {
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    ScopedCpuLimit limit(level);
    ASSERT_LE(static_cast<int>(BucketCountLevel()), static_cast<int>(level));
    if (level == CpuLevel::kAvx2) {
      ASSERT_EQ(BucketCountLevel(), CpuLevel::kAvx2);
    }
    uint32_t seed = 4242;
    auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return seed >> 16;
    };
    using Maker = std::function<uint8_t(int32_t, int32_t)>;
    const std::vector<std::pair<const char*, Maker>> frames = {
        {"waves",
         [](int32_t y, int32_t x) { return uint8_t(110 + 70 * std::sin(x / 23.0) + 40 * std::cos(y / 31.0)); }},
        {"random", [&](int32_t, int32_t) { return uint8_t(next()); }},
        {"dark",
         [&](int32_t, int32_t) {
           const uint32_t v = next() % 100;
           return uint8_t(v < 70 ? 0 : v);
         }},
        {"bright",
         [&](int32_t, int32_t) {
           const uint32_t v = next() % 100;
           return uint8_t(v < 40 ? 255 : v < 50 ? 254 : 150 + v);
         }},
        {"flat", [](int32_t, int32_t) { return uint8_t(128); }},
        {"edges",
         [&](int32_t, int32_t) {
           const uint8_t e[] = {0, 1, 15, 16, 31, 32, 239, 240, 253, 254, 255};
           return e[next() % 11];
         }},
        {"narrow", [&](int32_t, int32_t) { return uint8_t(100 + next() % 5); }},
        {"sites", [](int32_t y, int32_t x) { return uint8_t((y & 1) * 120 + (x & 1) * 60 + (x + y) % 7); }},
    };
    // Up to frames whose counts fill their byte counters several times over (at row lengths that
    // fill them at different points), and rows longer than one run of blocks between two fills.
    // Rows ending in part blocks of one to thirty-two samples, in even and odd numbers of rows.
    const int32_t sizes[][2] = {{1, 1},    {2, 1},     {1, 2},     {7, 3},     {64, 2},    {65, 3},   {130, 5},
                                {640, 48}, {161, 121}, {640, 130}, {128, 600}, {1000, 9},  {8200, 3}, {160, 120},
                                {32, 5},   {33, 4},    {95, 7},    {96, 601},  {159, 10}};
    const double ratios[][2] = {{0, 0}, {0.01, 0.02}, {0.3, 0.25}, {1.0, 1.0}, {0.0001, 0}};
    for (const auto& frame : frames)
      for (const auto& size : sizes)
        for (int phase : {0, 1, 2, 3}) {
          const int32_t w = size[0], h = size[1];
          std::vector<uint8_t> raw(size_t(w) * h);
          for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) raw[size_t(y) * w + x] = frame.second(y, x);
          LevelsFixture f(w, h, raw, phase);
          // The bucket pass itself: the buckets, top levels and sums of whole histograms; asked for
          // the levels of some buckets too, their exact counts (in the same pass with AVX-512).
          const uint16_t levelsToo[][4] = {
              {0, 0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0x5555, 0xAAAA, 0x8001, 0x0FF0}};
          for (const auto& want : levelsToo) {
            SiteCounts sites[4];
            if (CountBuckets(f.ctx, sites, want)) {
              Histogram hist[4] = {};
              CountBayerHistogramsReference(f.ctx, hist[0], hist[1], hist[2], hist[3]);
              for (int site = 0; site < 4; ++site) {
                const SiteCounts& k = sites[site];
                uint64_t samples = 0, sum = 0;
                for (int i = 0; i < 256; ++i) {
                  samples += hist[site][i];
                  sum += uint64_t(i) * hist[site][i];
                }
                uint32_t buckets[16] = {};
                for (int i = 0; i < 256; ++i) buckets[i / 16] += hist[site][i];
                const std::string at = CpuLevelName(level) + " " + frame.first + " " + std::to_string(w) + "x" +
                                       std::to_string(h) + " phase " + std::to_string(phase) + " site " +
                                       std::to_string(site);
                ASSERT_EQ(k.samples, samples) << at;
                ASSERT_EQ(k.sum, sum) << at;
                ASSERT_TRUE(std::equal(buckets, buckets + 16, k.bucket)) << at;
                ASSERT_EQ(k.top[0], hist[site][254]) << at;
                ASSERT_EQ(k.top[1], hist[site][255]) << at;
                ASSERT_EQ(k.exact & ~want[site], 0) << at;
                if (BucketCountLevel() == CpuLevel::kAvx512 && k.samples > 0) {
                  ASSERT_EQ(k.exact, want[site]) << at;
                }
                for (int i = 0; i < 256; ++i) {
                  if ((k.exact >> (i / 16)) & 1) ASSERT_EQ(k.level[i], hist[site][i]) << at << " level " << i;
                }
              }
            }
          }
          for (const auto& ratio : ratios) {
            f.ctx.PH_ShadowRatio = ratio[0];
            f.ctx.PH_HighlightRatio = ratio[1];
            int32_t first[kLevelPointCount], expectedFirst[kLevelPointCount], expected[kLevelPointCount];
            FrameLevelPointsReference(f.ctx, expectedFirst);
            std::copy(f.ctx.LevelPoints, f.ctx.LevelPoints + kLevelPointCount, expected);
            std::fill(f.ctx.LevelPoints, f.ctx.LevelPoints + kLevelPointCount, -7);
            FrameLevelPoints(f.ctx, first);
            const std::string where = CpuLevelName(level) + " " + frame.first + " " + std::to_string(w) + "x" +
                                      std::to_string(h) + " phase " + std::to_string(phase) + " ratios " +
                                      std::to_string(ratio[0]) + "/" + std::to_string(ratio[1]);
            ASSERT_TRUE(std::equal(first, first + kLevelPointCount, expectedFirst)) << where << " (1% tails)";
            ASSERT_TRUE(std::equal(f.ctx.LevelPoints, f.ctx.LevelPoints + kLevelPointCount, expected)) << where;
          }
        }
  }
}

TEST(FrameMean, RoundsHalfUp) {
  std::vector<uint8_t> sevens(100, 7), alternating(100);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = uint8_t(i & 1);
  EXPECT_EQ(FrameMean(sevens.data(), 10, 10), 7);
  EXPECT_EQ(FrameMean(alternating.data(), 10, 10), 1);
  EXPECT_EQ(FrameMean(sevens.data(), 0, 10), 0);
  // Frames summed in blocks with a tail: every byte counts once.
  const struct { int32_t w, h; } sizes[] = {{641, 3}, {17, 1}, {15, 1}, {1280, 960}};
  for (const auto& s : sizes) {
    std::vector<uint8_t> raw(size_t(s.w) * s.h);
    uint64_t sum = 0;
    for (size_t i = 0; i < raw.size(); ++i) sum += raw[i] = uint8_t((i * 2654435761u) >> 13);
    EXPECT_EQ(FrameMean(raw.data(), s.w, s.h), int32_t((sum + raw.size() / 2) / raw.size())) << s.w << "x" << s.h;
    std::vector<uint8_t> bright(raw.size(), 255);
    EXPECT_EQ(FrameMean(bright.data(), s.w, s.h), 255);
  }
}

// Every block form the processor runs gives the plain loop's sum, on lengths around each block
// size and from an unaligned start.
TEST(FrameMean, EachFormSumsEveryByteOnce) {
  std::vector<uint8_t> bytes(4096 + 1);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(255 - ((i * 2654435761u) >> 11) % 7);
  for (uint64_t n : {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 255, 1000, 4096})
    for (size_t start : {0, 1}) {
      const std::vector<uint64_t> sums = ByteSumByEachForm(bytes.data() + start, n);
      ASSERT_GE(sums.size(), 2u);
      for (size_t form = 1; form < sums.size(); ++form)
        EXPECT_EQ(sums[form], sums[0]) << "form " << form << " n " << n << " start " << start;
    }
}
