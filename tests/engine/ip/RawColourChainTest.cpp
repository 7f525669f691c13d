// The raw colour chain: shading surfaces, channel gains and automatic levels, the raw filters and
// the gray-range white balance, each through the settings the loader reads.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ip/colour/ChannelLevels.h"
#include "engine/ip/colour/GrayRangeWhiteBalance.h"
#include "engine/ip/colour/RawColourChain.h"
#include "engine/ip/colour/RawFilters.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/IpStepContext.h"

namespace {

std::vector<uint8_t> Flat(int32_t w, int32_t h, uint8_t v) { return std::vector<uint8_t>(size_t(w) * h, v); }

// A frame of 2 x 2 blocks whose sites (phase 0: R Gr / Gb B) take the given values.
std::vector<uint8_t> Blocks(int32_t w, int32_t h, int r, int gr, int gb, int b) {
  std::vector<uint8_t> f(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) f[size_t(y) * w + x] = uint8_t((y & 1) ? ((x & 1) ? b : gb) : ((x & 1) ? gr : r));
  return f;
}

std::vector<uint8_t> Noise(int32_t w, int32_t h) {
  std::vector<uint8_t> f(size_t(w) * h);
  uint32_t s = 12345;
  for (auto& v : f) v = uint8_t((s = s * 1103515245u + 12345u) >> 24);
  return f;
}

}  // namespace

TEST(RawShading, SurfacesAndTheirDefaults) {
  // No keys: lens (1, 0, 0, 0, 0) and channel sets (1, 1, 1, 1, 1).
  {
    IpStepContext s(64, 48, Noise(64, 48));
    const std::vector<uint8_t> before = s.raw;
    LensShadingRaw(s.ctx);
    ChannelShadingRaw(s.ctx);
    EXPECT_EQ(s.raw, before);
    ExposureShadingWorkPlane(s.ctx);  // the tuning sets default to (1, 0, 0, 0, 0)
    s.FillRgb(90, 140, 200);
    const std::vector<uint8_t> image = s.rgb;
    ColourShadingRgb(s.ctx);
    EXPECT_EQ(s.rgb, image);
  }
  {
    IpStepContext s(64, 48, Flat(64, 48, 200));
    ChannelShadingRawPeak(s.ctx);  // 1 / P(u, v): 1 at the top-left block, less elsewhere
    EXPECT_EQ(s.raw[0], 200);
    EXPECT_EQ(s.raw[65], 200);
    EXPECT_LT(s.raw[64 * 47 + 63], 200);
  }
  {
    IpStepContext s(64, 48, Flat(64, 48, 200));
    ChannelShadingRawNormalised(s.ctx);  // 0.5 / P(u, v)
    EXPECT_EQ(s.raw[0], 100);
  }
  {
    IpStepContext s(64, 48, Blocks(64, 48, 201, 50, 60, 70), "CSP_a_r=2\nCSP_b_r=0\nCSP_c_r=0\nCSP_d_r=0\nCSP_e_r=0\n"
        "CSP_b_gr=0\nCSP_c_gr=0\nCSP_d_gr=0\nCSP_e_gr=0\nCSP_b_gb=0\nCSP_c_gb=0\nCSP_d_gb=0\nCSP_e_gb=0\n"
        "CSP_b_b=0\nCSP_c_b=0\nCSP_d_b=0\nCSP_e_b=0\n");
    ChannelShadingRaw(s.ctx);
    EXPECT_EQ(s.raw, Blocks(64, 48, 100, 50, 60, 70));
  }
  {
    // A lens surface with d = 0 and b nonzero has its peak at u = 0.
    IpStepContext s(64, 48, Flat(64, 48, 100), "Lens_b=0.01\nLens_d=0\n");
    LensShadingRaw(s.ctx);
    EXPECT_EQ(s.raw[0], 100);
    EXPECT_LT(s.raw[63], 100);
  }
  {
    IpStepContext s(64, 48, Flat(64, 48, 100), "PH_BYPASS_CS=1\nCSP_a_r=2\n");
    s.FillRgb(100, 100, 100);
    ColourShadingRgb(s.ctx);
    EXPECT_EQ(s.rgb[2], 100);
  }
}

TEST(RawShading, HalfScaleMapSpansTheSensorAtEveryFrameSize) {
  for (int32_t w : {640, 320}) {
    const int32_t h = w * 3 / 4;
    IpStepContext s(w, h, Flat(w, h, 0));
    EXPECT_EQ(HalfScaleU(s.ctx, w - 2), w == 640 ? 319 : 318);
    EXPECT_EQ(HalfScaleV(s.ctx, h - 2), h == 480 ? 239 : 238);
  }
}

TEST(RawColourChainOrder, BitsChooseTheirSteps) {
  const std::string lens = "Lens_b=0.01\nLens_d=-0.0001\n";
  IpStepContext peak(64, 48, Flat(64, 48, 100), "PH_SensorCorrection=65537\n" + lens);  // 0x10000 | 0x1
  IpStepContext bothApart(64, 48, Flat(64, 48, 100), lens);
  RawColourChain(peak.ctx);
  ChannelShadingRawPeak(bothApart.ctx);
  EXPECT_EQ(peak.raw, bothApart.raw);

  IpStepContext top(8, 8, Noise(8, 8), "PH_SensorCorrection=1024\n");
  const std::vector<uint8_t> f = top.raw;
  RawColourChain(top.ctx);
  EXPECT_TRUE(std::equal(f.begin() + 16, f.begin() + 32, top.raw.begin()));
  IpStepContext compressed(8, 8, Noise(8, 8), "PH_SensorCorrection=1024\n");
  compressed.info.WidthCompressed = 1;
  RawColourChain(compressed.ctx);
  EXPECT_EQ(compressed.raw, f);
}

TEST(ChannelLevels, FixedGainsAndOffsets) {
  IpStepContext s(8, 8, Blocks(8, 8, 100, 100, 100, 200), "PH_R_Gain=1.5\nPH_R_OFfset=-10\nPH_B_Gain=1.5\n");
  ApplyChannelGainsRaw(s.ctx);
  EXPECT_EQ(s.raw[0], 140);
  EXPECT_EQ(s.raw[1], 100);
  EXPECT_EQ(s.raw[9], 255);
  IpStepContext d(8, 8, Noise(8, 8));
  const std::vector<uint8_t> f = d.raw;
  ApplyChannelGainsRaw(d.ctx);
  EXPECT_EQ(d.raw, f);
}

TEST(ChannelLevels, AutomaticBlackLevel) {
  // Half the blocks dark (R 30, Gr 28, Gb 30, B 34), half bright (250).
  auto frame = [](int r, int gr, int gb, int b) {
    std::vector<uint8_t> f = Blocks(64, 64, r, gr, gb, b);
    const std::vector<uint8_t> bright = Blocks(64, 64, 250, 250, 250, 250);
    std::copy(bright.begin() + 64 * 32, bright.end(), f.begin() + 64 * 32);
    return f;
  };
  struct Case {
    int autoOb, r, gr, gb, b;
    double gain;
    int32_t offset;
  } cases[] = {{25, 30, 28, 30, 34, 255.0 / 230, -28}, {40, 30, 28, 30, 34, 255.0 / 230, -28}, {25, 3, 2, 3, 1, 1.0, 0}};
  for (const Case& c : cases) {
    IpStepContext s(64, 64, frame(c.r, c.gr, c.gb, c.b), "PH_AutoOB=" + std::to_string(c.autoOb) + "\n");
    AutoBlackLevelRaw(s.ctx);
    EXPECT_DOUBLE_EQ(s.ctx.PH_R_Gain, c.gain);
    EXPECT_DOUBLE_EQ(s.ctx.PH_B_Gain, c.gain);
    EXPECT_EQ(s.ctx.PH_G_Offset, c.offset);
    EXPECT_EQ(s.raw[0], uint8_t(c.offset + c.r * c.gain));
  }
  // The table of gain 255 / 230 and offset -28: 25 becomes 0, 255 becomes 254.
  IpStepContext t(2, 2, {25, 255, 255, 25}, "PH_R_Gain=1.108695652173913\nPH_G_Gain=1.108695652173913\n"
                  "PH_B_Gain=1.108695652173913\nPH_R_OFfset=-28\nPH_G_Offset=-28\nPH_B_Offset=-28\n");
  ApplyChannelGainsRaw(t.ctx);
  EXPECT_EQ(t.raw, (std::vector<uint8_t>{0, 254, 254, 0}));
  // A constant frame: clip points closer than 50, nothing changes.
  IpStepContext flat(64, 64, Flat(64, 64, 90));
  AutoBlackLevelRaw(flat.ctx);
  AutoLevelsRaw(flat.ctx);
  EXPECT_EQ(flat.raw, Flat(64, 64, 90));
  EXPECT_EQ(flat.ctx.PH_R_Gain, 1.0);
}

TEST(ChannelLevels, ClipSearchKeepsThePairOfTheLastNonEmptyTails) {
  // 64 x 64 pixels, 1024 blocks; tails of 1% start at (40 >> 2) + 1 = 11 and halve to 5, 2, 1.
  IpStepContext s(64, 64, Flat(64, 64, 0));
  auto histogram = [](std::initializer_list<std::pair<int, uint32_t>> bins) {
    BlockHistogram h{};
    for (const auto& b : bins) h.count[b.first] = b.second;
    return h;
  };
  struct Case {
    const char* what;
    BlockHistogram h;
    double dark, bright;
    int32_t wantDark, wantBright;
  } cases[] = {
      {"constant frame: halved to the end, bright not above dark", histogram({{90, 1024}}), 0.01, 0.01, 90, 90},
      {"one outlier block is never more than the last tail of 1", histogram({{30, 1023}, {255, 1}}), 0.01, 0.01, 30,
       30},
      {"two outlier blocks exceed the tail of 1", histogram({{30, 1022}, {255, 2}}), 0.01, 0.01, 30, 255},
      {"two halves are found at once", histogram({{30, 512}, {250, 512}}), 0.01, 0.01, 30, 250},
      {"a dark tail above the frame finds 256, as a byte 0", histogram({{30, 512}, {250, 512}}), 1.0, 0.01, 0, 250},
      // D = 1025 finds no bright level (0); halved to 512 it stops at 30; at 256 it finds 250.
      {"a bright tail above the frame halves twice", histogram({{30, 512}, {250, 512}}), 0.01, 1.0, 30, 250},
  };
  for (const Case& c : cases) {
    const ClipPoints p = HistogramClipPoints(s.ctx, c.h, c.dark, c.bright);
    EXPECT_EQ(p.dark, c.wantDark) << c.what;
    EXPECT_EQ(p.bright, c.wantBright) << c.what;
  }

  // A near-flat frame (R 30, Gr 28, Gb 30, B 34) with one block of 255: neither automatic step
  // finds clip points 50 apart, so neither makes a correction (not gain 255 / 230, offset -28).
  std::vector<uint8_t> f = Blocks(64, 64, 30, 28, 30, 34);
  f[0] = f[1] = f[64] = f[65] = 255;
  IpStepContext black(64, 64, f, "PH_AutoOB=25\n");
  AutoBlackLevelRaw(black.ctx);
  EXPECT_EQ(black.raw, f);
  EXPECT_EQ(black.ctx.PH_R_Gain, 1.0);
  EXPECT_EQ(black.ctx.PH_G_Offset, 0);
  IpStepContext levels(64, 64, f, "PH_AutoOB=25\n");
  AutoLevelsRaw(levels.ctx);
  EXPECT_EQ(levels.raw, f);
  EXPECT_EQ(levels.ctx.PH_G_Gain, 1.0);
}

TEST(ChannelLevels, AutomaticLevels) {
  std::vector<uint8_t> f = Blocks(64, 64, 25, 25, 25, 25);
  const std::vector<uint8_t> bright = Blocks(64, 64, 250, 250, 200, 250);
  std::copy(bright.begin() + 64 * 32, bright.end(), f.begin() + 64 * 32);
  IpStepContext s(64, 64, f);
  AutoLevelsRaw(s.ctx);
  EXPECT_DOUBLE_EQ(s.ctx.PH_G_Gain, 511.0 / (230 + 175));
  EXPECT_DOUBLE_EQ(s.ctx.PH_R_Gain, 255.0 / 230);
  EXPECT_EQ(s.ctx.PH_R_OFfset, int32_t(-(25 * (255.0 / 230))));

  // Dark red blocks of 255 leave no red gain: the frame is kept as it is.
  std::vector<uint8_t> g = Blocks(64, 64, 255, 0, 0, 0);
  const std::vector<uint8_t> white = Flat(64, 64, 255);
  std::copy(white.begin() + 64 * 32, white.end(), g.begin() + 64 * 32);
  IpStepContext d(64, 64, g, "PH_AutoOB=300\n");
  AutoLevelsRaw(d.ctx);
  EXPECT_EQ(d.raw, g);
  EXPECT_EQ(d.ctx.PH_R_Gain, 1.0);
}

TEST(ChannelLevels, GreenCastCorrection) {
  IpStepContext grey(32, 32, Flat(32, 32, 90));
  grey.FillRgb(120, 120, 120);
  GreenCastCorrection(grey.ctx);
  EXPECT_EQ(grey.rgb, std::vector<uint8_t>(32 * 32 * 3, 120));
  EXPECT_EQ(grey.ctx.PH_Saturation, 1.0);

  for (double saturation : {1.0, 0.6}) {
    IpStepContext s(32, 32, Flat(32, 32, 90), "PH_Saturation=" + std::to_string(saturation) + "\n");
    for (size_t i = 0; i < 32 * 32; ++i) {
      const int r = 20 + int(i % 64);
      s.Set(i, uint8_t(r), uint8_t(r * 2.5), uint8_t(r * 2.5 / 1.1));
    }
    const std::vector<uint8_t> before = s.rgb;
    GreenCastCorrection(s.ctx);
    EXPECT_DOUBLE_EQ(s.ctx.PH_Saturation, saturation == 1.0 ? 0.5 : 0.334);
    const uint8_t* p = s.Px(40);
    const uint8_t* q = &before[40 * 3];
    EXPECT_LT(double(p[1]) / p[2], 1.4);  // green over red, was 2.5
    EXPECT_NEAR(p[0] + p[1] + p[2], q[0] + q[1] + q[2], 3);
  }
}

TEST(ChannelLevels, ContrastStretch) {
  for (int lowLight : {255, 0}) {
    IpStepContext s(16, 16, Flat(16, 16, 90), "PH_LowLight=" + std::to_string(lowLight) + "\n");
    for (int i : {kHighR, kHighG, kHighB}) s.ctx.LevelPoints[i] = 200;
    // Low points 20, 20, 21 give g = 20 (20, 20, 20 would give 19.99... and so 19).
    s.ctx.LevelPoints[kLowR] = s.ctx.LevelPoints[kLowG] = 20;
    s.ctx.LevelPoints[kLowB] = 21;
    for (int i = 0; i < 256; ++i) s.ctx.LevelsCurve[i] = uint8_t(i);
    s.FillRgb(100, 20, 10);
    ContrastStretchRgb(s.ctx);
    const double h = lowLight ? 1.3 : 1.3 * 1.01;
    EXPECT_EQ(s.rgb[2], lowLight ? 104 : 105);
    EXPECT_EQ(s.rgb[1], 0);
    EXPECT_EQ(s.rgb[0], 0);
    EXPECT_EQ(s.ctx.LevelsCurve[100], s.rgb[2]);
    EXPECT_DOUBLE_EQ(s.ctx.StretchGains[1], h);
    EXPECT_DOUBLE_EQ(s.ctx.PH_SmoothSigma, 3.0 * h * h);
  }
  IpStepContext off(16, 16, Flat(16, 16, 90), "PH_SensorCorrection=131072\n");
  off.FillRgb(100, 20, 10);
  const std::vector<uint8_t> before = off.rgb;
  ContrastStretchRgb(off.ctx);
  EXPECT_EQ(off.rgb, before);
  EXPECT_EQ(off.ctx.StretchGains[0], 1.0);
}

TEST(RawFilters, WorkedWindows) {
  // Green contrast: a green of 100 with diagonals 120 and ring 100 becomes 110.
  std::vector<uint8_t> f = Flat(12, 12, 100);
  for (int dy : {-1, 1})
    for (int dx : {-1, 1}) f[size_t(5 + dy) * 12 + 6 + dx] = 120;
  IpStepContext g(12, 12, f);
  GreenContrastFilter(g.ctx);
  EXPECT_EQ(g.raw[5 * 12 + 6], 110);
  IpStepContext off(12, 12, f, "PH_GGNA=0\n");
  GreenContrastFilter(off.ctx);
  EXPECT_EQ(off.raw, f);

  // Smoothing of all sites: one 255 among zeros.
  std::vector<uint8_t> dot = Flat(12, 12, 0);
  dot[6 * 12 + 6] = 255;
  IpStepContext a(12, 12, dot);
  SmoothAllSites(a.ctx);
  EXPECT_EQ(a.raw[6 * 12 + 6], 127);
  EXPECT_EQ(a.raw[4 * 12 + 4], 15);
  EXPECT_EQ(a.raw[8 * 12 + 6], 15);
  EXPECT_EQ(a.raw[5 * 12 + 6], 0);

  // Red and blue smoothing reads mirrored rows at the bottom: row H as H - 2.
  std::vector<uint8_t> rb = Flat(8, 8, 0);
  rb[6 * 8 + 2] = 160;  // red at row 6, the row below the last red row
  IpStepContext r(8, 8, rb);
  SmoothRedBlueSites(r.ctx);
  // Row 6's red cell: row 8 is read as row 6, so its lower axial cell is the cell itself.
  EXPECT_EQ(r.raw[6 * 8 + 2], (4 * 160 + 2 * 160) / 16);
  EXPECT_EQ(r.raw[4 * 8 + 2], (2 * 160) / 16);

  // Flat fields stay.
  for (auto step : {BalanceGreenSites, PairWeightedSmoothRaw, SmoothRedBlueSites, SmoothAllSites, GreenContrastFilter}) {
    IpStepContext s(16, 16, Flat(16, 16, 77));
    step(s.ctx);
    EXPECT_EQ(s.raw, Flat(16, 16, 77));
  }
}

TEST(RawFilters, PairWeightedSmoothMatchesItsReference) {
  // Noise, bars of 0 and 255 for the curvatures at the ends of the tables, and gentle slopes with
  // a little noise, whose weighted means often fall on or next to whole numbers (where the float
  // sums leave the byte to the double ones).
  const auto bars = [](int32_t w, int32_t h) {
    std::vector<uint8_t> f(size_t(w) * h);
    for (size_t i = 0; i < f.size(); ++i) f[i] = ((i / 3) % 2) ? 255 : 0;
    return f;
  };
  const auto slopes = [](int32_t w, int32_t h) {
    std::vector<uint8_t> f(size_t(w) * h);
    uint32_t s = 777;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        s = s * 1103515245u + 12345u;
        f[size_t(y) * w + x] = uint8_t(60 + x / 7 + y + ((s >> 28) == 0 ? int(s >> 24 & 3) : 0));
      }
    return f;
  };
  struct Size {
    int32_t w, h;
  };
  // Heights past 32 run the fast forms' row bands: one row past a band, the last band ending at
  // the frame, and several bands.
  const Size sizes[] = {{1, 1},   {1, 3},  {3, 1},   {2, 2},   {3, 3},   {5, 4},   {4, 5},  {7, 3},
                       {8, 2},   {9, 9},  {15, 6},  {17, 7},  {33, 5},  {64, 4},  {200, 24}, {21, 33},
                       {18, 34}, {3, 64}, {37, 65}, {40, 97}};
  const double sigmas[] = {3.0, 0.7, 40.0, 0.0};
  for (const Size& size : sizes)
    for (int32_t phase : {0, 1, 2, 3, 9}) {
      IpStepContext s(size.w, size.h, Flat(size.w, size.h, 0), "", phase);
      for (double sigma : sigmas)
        for (const auto& frame : {Noise(size.w, size.h), bars(size.w, size.h), slopes(size.w, size.h)}) {
          s.ctx.PH_SmoothSigma = sigma;
          s.raw = frame;
          s.ctx.Raw = s.raw.data();
          PairWeightedSmoothRawReference(s.ctx);
          const std::vector<uint8_t> expected = s.raw;
          for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
            ScopedCpuLimit limit(level);
            s.raw = frame;
            s.ctx.Raw = s.raw.data();
            PairWeightedSmoothRaw(s.ctx);
            ASSERT_EQ(s.raw, expected) << CpuLevelName(level) << " " << size.w << "x" << size.h << " phase " << phase
                                       << " sigma " << sigma;
          }
        }
    }
}

TEST(RawFilters, SmoothAllSitesMatchesItsReference) {
  // Interior widths (w - 4) about the blocks of 16 and 32 pixels; noise, bars of 0 and 255, and
  // all 255 for the largest sum. Every site is smoothed alike, whatever the phase.
  const auto bars = [](int32_t w, int32_t h) {
    std::vector<uint8_t> f(size_t(w) * h);
    for (size_t i = 0; i < f.size(); ++i) f[i] = ((i / 3) % 2) ? 255 : 0;
    return f;
  };
  const int32_t widths[] = {1, 4, 5, 6, 7, 19, 20, 21, 35, 36, 37, 51, 52, 53, 67, 68, 69, 100};
  for (int32_t w : widths)
    for (int32_t h : {1, 4, 5, 6, 7, 11})
      for (int32_t phase : {0, 1, 2, 3, 9}) {
        IpStepContext s(w, h, Flat(w, h, 0), "", phase);
        for (const auto& frame : {Noise(w, h), bars(w, h), Flat(w, h, 255)})
          ASSERT_EQ(s.RawLevelDiffering(frame, SmoothAllSitesReference, SmoothAllSites), "")
              << w << "x" << h << " phase " << phase;
      }
}

TEST(RawFilters, GreenContrastFilterMatchesItsReference) {
  // Interior widths (w - 4) about the block of 16, every phase, divisors small, negative, at the
  // lanes' limit of 2^20 and past it (the reference then), on noise and on bars of 0 and 255.
  const auto bars = [](int32_t w, int32_t h) {
    std::vector<uint8_t> f(size_t(w) * h);
    for (size_t i = 0; i < f.size(); ++i) f[i] = ((i / 2) % 2) ? 255 : 0;
    return f;
  };
  for (int32_t w : {5, 19, 20, 21, 35, 36, 37, 52, 100})
    for (int32_t h : {5, 6, 9})
      for (int32_t phase : {0, 1, 2, 3, 9})
        for (int32_t n : {16, 1, -3, 7, 1 << 20, -(1 << 20), (1 << 20) + 1}) {
          IpStepContext s(w, h, Flat(w, h, 0), "PH_GGNA=" + std::to_string(n) + "\n", phase);
          for (const auto& frame : {Noise(w, h), bars(w, h)})
            ASSERT_EQ(s.RawLevelDiffering(frame, GreenContrastFilterReference, GreenContrastFilter), "")
                << w << "x" << h << " phase " << phase << " n " << n;
        }
}

TEST(RawFilters, MedianOnlyWhenGreensDisagree) {
  // Equal greens: no imbalanced row pair, and no defect correction either (the hot red stays).
  std::vector<uint8_t> f = Blocks(640, 16, 50, 80, 80, 60);
  f[6 * 640 + 6] = 250;
  IpStepContext same(640, 16, f);
  EXPECT_EQ(CountGreenImbalanceRows(same.ctx), 0);
  MedianOnGreenImbalance(same.ctx);
  EXPECT_EQ(same.raw, f);
  // Greens 0 and 60 apart in the first row pair: 3600 per block, above 3000 on average.
  std::vector<uint8_t> g = Blocks(640, 16, 50, 50, 50, 60);
  for (int32_t x = 0; x < 640; x += 2) g[x + 1] = 0, g[640 + x] = 60;
  g[8 * 640 + 7] = 255;  // a green of 255 among greens of 50
  IpStepContext apart(640, 16, g);
  EXPECT_EQ(CountGreenImbalanceRows(apart.ctx), 1);
  MedianOnGreenImbalance(apart.ctx);
  EXPECT_EQ(apart.raw[8 * 640 + 7], 50);
  // Greens 54 apart: 2916 per block, not enough.
  IpStepContext near(640, 16, Blocks(640, 16, 50, 0, 54, 60));
  EXPECT_EQ(CountGreenImbalanceRows(near.ctx), 0);
}

TEST(GrayRangeWhiteBalance, GainsGammaAndTheRawFrame) {
  IpStepContext s(64, 64, Blocks(64, 64, 100, 120, 120, 150), "PH_D_M_RG=1.2\nPH_D_M_BG=0.8\nPH_D_M_GR=10\n");
  GrayRangeWhiteBalance(s.ctx);
  // Gains 1.5, 1.25, 1; the red one is 1.2 / 0.8 = 1.4999999999999998 in reals, so 149.
  EXPECT_EQ(s.raw, Blocks(64, 64, 149, 150, 150, 150));
  EXPECT_NEAR(s.ctx.PH_Gamma, 0.6108, 0.0001);
  EXPECT_EQ(s.ctx.PH_MonitorGamma, 0.0);
  EXPECT_DOUBLE_EQ(s.ctx.PH_AwbMeterRGain, 1.2);
  EXPECT_DOUBLE_EQ(s.ctx.PH_AwbMeterBGain, 0.8);

  // Default ranges 0: every attempt fails, the frame and the ranges stay.
  IpStepContext none(64, 64, Blocks(64, 64, 100, 120, 120, 150));
  GrayRangeWhiteBalance(none.ctx);
  EXPECT_EQ(none.raw, Blocks(64, 64, 100, 120, 120, 150));
  EXPECT_EQ(none.ctx.NarrowHistogram, 1);
  EXPECT_EQ(none.ctx.NearGray, 0);
  EXPECT_EQ(none.ctx.PH_D_M_GR, 0);

  // A tie between UV and Day goes to UV; 255 stays 255.
  IpStepContext tie(64, 64, Blocks(64, 64, 100, 120, 120, 255),
                    "PH_U_M_RG=1.1\nPH_U_M_BG=0.9\nPH_U_M_GR=1000000\nPH_D_M_RG=1.2\nPH_D_M_BG=0.8\nPH_D_M_GR=1000000\n");
  GrayRangeWhiteBalance(tie.ctx);
  EXPECT_DOUBLE_EQ(tie.ctx.PH_AwbMeterRGain, 1.1);
  EXPECT_EQ(tie.raw[65], 255);
}

TEST(GrayRangeWhiteBalance, LimitsOfZeroAndHugeGainsStayDefined) {
  // Minimum limits 0 and a frame without green: no normalisation possible, the frame stays.
  IpStepContext zero(64, 64, Blocks(64, 64, 100, 0, 0, 150),
                     "PH_D_M_GR=1000000\nPH_AwbMinRGain=0\nPH_AwbMinBGain=0\nPH_MinAWBLight=0\n");
  GrayRangeWhiteBalance(zero.ctx);
  EXPECT_EQ(zero.raw, Blocks(64, 64, 100, 0, 0, 150));
  // Limits far above e^1.54: the largest gain 6 would give no gamma; PH_Gamma keeps its value.
  IpStepContext big(64, 64, Blocks(64, 64, 20, 120, 120, 120),
                    "PH_D_M_GR=1000000\nPH_AwbMaxRGain=900\nPH_AwbMaxBGain=900\n");
  GrayRangeWhiteBalance(big.ctx);
  EXPECT_EQ(big.ctx.PH_Gamma, 0.45);
  EXPECT_EQ(big.raw[0], 120);
}

TEST(GrayRangeWhiteBalance, PhasesWithoutLayoutFailEvenOnTinyFrames) {
  // A 4 x 4 frame needs no gray block at all; without a layout it still counts none and fails.
  for (int32_t phase : {4, -40}) {
    IpStepContext s(4, 4, Blocks(4, 4, 100, 120, 120, 150), "PH_D_M_GR=1000000\n", phase);
    GrayRangeWhiteBalance(s.ctx);
    EXPECT_EQ(s.raw, Blocks(4, 4, 100, 120, 120, 150));
    EXPECT_EQ(s.ctx.NarrowHistogram, 1);
  }
}
