/*
 * Runs the white balance stages on made-up grey charts and mosaics through the shared fixture, and
 * checks the routines beneath them byte for byte against plain loops written out here. A stage
 * test sets the settings and `info_` first, then calls `Run` or `RunRaw`, which change the image
 * in place; what must stay comparable is copied or measured beforehand. The codes are 9 and 28 for
 * RGB frames, 4 for balancing the raw mosaic and 5 for its gamma. The later tests call the gain
 * and gray-measuring functions directly, repeating each input at every processor level this
 * machine runs, so that each form has to agree with one reference. Random inputs come from fixed
 * seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "engine/isp/RawCells.h"
#include "engine/isp/WhiteBalance.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/isp/ColourStageFixture.h"

using isptest::RgbImage;

namespace {

constexpr int kPatch = 8;  // patches of 8 x 8 pixels

// A grey chart (levels 90 to 180 in ten patches) lit so that its red is grey / redGain and its
// blue grey / blueGain: the class with that pair sees it gray.
RgbImage TintedChart(double redGain, double blueGain) {
  RgbImage img{kPatch * 10, kPatch, std::vector<uint8_t>(kPatch * 10 * kPatch * 3)};
  for (int r = 0; r < img.height; ++r)
    for (int c = 0; c < img.width; ++c) {
      const double grey = 90 + 10 * (c / kPatch);
      uint8_t* p = img.Px(r, c);
      // Bytes lie in the order blue, green, red. For grey 100 with gains 1.3 and 1.2 this gives
      // 83, 100, 77, which the gains bring back to 99.6 and 100.1. The rounding lost here is why
      // the tests allow a cast of 2 rather than 0.
      p[0] = static_cast<uint8_t>(grey / blueGain + 0.5);
      p[1] = static_cast<uint8_t>(grey);
      p[2] = static_cast<uint8_t>(grey / redGain + 0.5);
    }
  return img;
}

class WhiteBalanceTest : public isptest::ColourStageTest {};

}  // namespace

TEST_F(WhiteBalanceTest, RgbStagesTurnAChartLitByAClassGrey) {
  // A `worst` of 255 is a marker and not a tolerance: it selects the branch that expects a cast to
  // remain.
  struct Case { int code; const char* settings; double red, blue; int worst; };
  const Case cases[] = {
      {9, "L0_A=1.3\nL0_B=1.2\n", 1.3, 1.2, 2},
      {9, "L2_E=1.25\nL2_F=1.4\n", 1.25, 1.4, 2},
      {28, "L0_A=1.3\nL0_B=1.2\n", 1.3, 1.2, 2},
      {28, "L3_G=1.35\nL3_H=1.15\n", 1.35, 1.15, 2},
      // The light lies beyond the class's window of 0.1: the gain stops at 1.4, a cast remains.
      {9, "L0_A=1.3\nL0_B=1.0\nL6_M=60\n", 1.6, 1.0, 255},
  };
  for (const Case& c : cases) {
    UseSettings(c.settings);
    RgbImage img = TintedChart(c.red, c.blue);
    // Taken before `Run`, which overwrites the chart.
    const int before = isptest::WorstCast(img);
    Run(c.code, img);
    if (c.worst < 255) {
      EXPECT_LE(isptest::WorstCast(img), c.worst) << c.code << " " << c.settings;
    } else {
      // At grey 180 the red byte is 113, and a gain held at 1.4 lifts it only to about 158, so red
      // still trails green. The second check makes sure that the held gain helped at all.
      EXPECT_GT(isptest::WorstCast(img), 5) << c.settings;
      EXPECT_LT(isptest::WorstCast(img), before) << c.settings;
    }
  }
}

TEST_F(WhiteBalanceTest, RawStageBalancesTheMosaicInEveryPhase) {
  const RgbImage chart = TintedChart(1.3, 1.2);
  for (int phase = 0; phase < 4; ++phase) {
    UseSettings("L0_A=1.3\nL0_B=1.2\n");
    info_.BayerPhase = phase;
    // Patches are 8 pixels wide, an even number, so a 2 x 2 cell never straddles two grey levels
    // and its sites can be compared directly.
    std::vector<uint8_t> raw = isptest::Mosaic(chart, phase);
    RunRaw(4, raw, chart.width, chart.height);
    // Each 2 x 2 cell's red and blue now match its greens.
    for (int r = 0; r < chart.height; r += 2)
      for (int c = 0; c < chart.width; c += 2) {
        // Indexed by colour, blue 0, green 1, red 2. Both greens of a cell write the same slot, so
        // the later one is kept.
        int value[3] = {};
        for (int k = 0; k < 4; ++k) {
          const int rr = r + k / 2, cc = c + k % 2;
          value[isptest::BayerChannel(phase, rr, cc)] = raw[static_cast<size_t>(rr) * chart.width + cc];
        }
        ASSERT_LE(std::abs(value[2] - value[1]), 2) << "phase " << phase << " at " << r << "," << c;
        ASSERT_LE(std::abs(value[0] - value[1]), 2) << "phase " << phase << " at " << r << "," << c;
      }
  }
}

TEST_F(WhiteBalanceTest, RawStageWithoutGrayCellsLeavesTheFrame) {
  // Greens that differ by 5 fail every cell; phase 4 names no layout at all.
  std::vector<uint8_t> raw(6 * 4);
  // The width is even, so the parity of the index is the parity of the column: even columns hold
  // 105 and odd ones 100. The two greens of a cell sit in different columns and so always differ
  // by 5.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i % 2 ? 100 : 105);
  const std::vector<uint8_t> before = raw;
  info_.BayerPhase = 1;
  RunRaw(4, raw, 6, 4);
  EXPECT_EQ(before, raw);
  info_.BayerPhase = 4;
  // Painting is switched on for the unknown layout because it would mark these failing cells; an
  // unchanged frame then shows that the stage did not paint either.
  UseSettings("AWBbDebug=1\n");
  RunRaw(4, raw, 6, 4);
  EXPECT_EQ(before, raw);
}

TEST_F(WhiteBalanceTest, RawPaintingMarksCellsThenBalances) {
  // Phase 0 cells: red, green / green, blue. One cell per rule.
  struct Cell { uint8_t r, g1, g2, b; uint8_t er, eg1, eg2, eb; const char* what; };
  // The first four values are the input and the next four the expected output, both in the order
  // red, green, green, blue. The third cell has differences of 100, 40 and 140 between its
  // colours, far off under gains of 1.
  const Cell cells[] = {
      {100, 100, 105, 100, 0, 255, 255, 0, "greens 5 apart: green"},
      {40, 40, 40, 40, 255, 0, 0, 0, "outside the gate: red"},
      {200, 100, 100, 60, 0, 0, 0, 255, "far from gray: blue"},
      {100, 100, 100, 100, 100, 100, 100, 100, "gray: kept"},
  };
  std::vector<uint8_t> raw(8 * 2);
  for (int i = 0; i < 4; ++i) {
    raw[i * 2] = cells[i].r;
    // The plane is 8 bytes wide and 2 rows high, so the lower half of a cell starts 8 bytes after
    // its upper half.
    raw[i * 2 + 1] = cells[i].g1;
    raw[8 + i * 2] = cells[i].g2;
    raw[8 + i * 2 + 1] = cells[i].b;
  }
  // Every class gets the pair 1, 1. No other class can then claim the far cell as gray, and the
  // balance that follows the painting multiplies by 1, leaving the marks at exactly 0 and 255.
  UseSettings("AWBbDebug=1\nL0_A=1\nL0_B=1\nL1_C=1\nL1_D=1\nL2_E=1\nL2_F=1\nL3_G=1\nL3_H=1\nL4_I=1\nL4_J=1\n");
  RunRaw(4, raw, 8, 2);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cells[i].er, raw[i * 2]) << cells[i].what;
    EXPECT_EQ(cells[i].eg1, raw[i * 2 + 1]) << cells[i].what;
    EXPECT_EQ(cells[i].eg2, raw[8 + i * 2]) << cells[i].what;
    EXPECT_EQ(cells[i].eb, raw[8 + i * 2 + 1]) << cells[i].what;
  }
}

TEST_F(WhiteBalanceTest, RgbPaintingReplacesTheBalance) {
  // The two stages read their painting switch from different keys.
  for (const auto& c : {std::make_pair(9, "AWBbDebug=1\n"), std::make_pair(28, "A=1\n")}) {
    UseSettings(c.second);
    RgbImage img = isptest::Flat(3, 1, 50, 50, 50);      // gate: 150 is not above 210
    uint8_t* far = img.Px(0, 1);
    far[0] = 60, far[1] = 100, far[2] = 200;             // far from gray under class 0
    uint8_t* gray = img.Px(0, 2);
    gray[0] = gray[1] = gray[2] = 100;
    Run(c.first, img);
    // In blue, green, red order: black for the pixel outside the gate, red for the one far from
    // gray, and the gray one as it was. The raw stage uses other colours for the same verdicts.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 255, 100, 100, 100}), img.bytes) << c.first;
  }
}

TEST_F(WhiteBalanceTest, ExposureSixtyOneInVariantOneTakesClassFourEverywhere) {
  UseSettings("L0_A=1.3\nL0_B=1.2\n");
  const RgbImage chart = TintedChart(1.3, 1.2);
  RgbImage img = chart;
  info_.ExposureIndex = 61;
  info_.SceneVariant = 1;
  Run(9, img);  // every class tests as class 4 (1.0, 1.0): nothing gray, gains held near 1
  // Equality has to be exact, also because the next run starts from this image and relies on it
  // still being the tinted chart.
  EXPECT_EQ(chart.bytes, img.bytes);
  info_.SceneVariant = 0;
  // The exposure index stays at 61, so the variant alone brings class 0 back.
  Run(9, img);
  EXPECT_LE(isptest::WorstCast(img), 2);
}

TEST_F(WhiteBalanceTest, SumPreservingApplicationKeepsBlackAndWhite) {
  UseSettings("L0_A=1.3\nL0_B=1.2\n");
  RgbImage img = TintedChart(1.3, 1.2);
  for (int c = 0; c < kPatch; ++c) {
    uint8_t* black = img.Px(0, c);
    black[0] = black[1] = black[2] = 0;
    uint8_t* white = img.Px(1, c);
    white[0] = white[1] = white[2] = 255;
  }
  for (int code : {9, 28}) {
    // A copy for each stage, so that the second does not start from the first one's output.
    RgbImage out = img;
    Run(code, out);
    for (int c = 0; c < kPatch; ++c) {
      // The OR is 0 only if all three bytes are 0, and the AND below is 255 only if all three are
      // 255, so one comparison covers the whole pixel.
      EXPECT_EQ(0, out.Px(0, c)[0] | out.Px(0, c)[1] | out.Px(0, c)[2]) << code;
      EXPECT_EQ(255, out.Px(1, c)[0] & out.Px(1, c)[1] & out.Px(1, c)[2]) << code;
    }
  }
}

TEST_F(WhiteBalanceTest, RawGammaIsTheRec709Table) {
  std::vector<uint8_t> raw(256);
  // Each byte value appears once, at its own index, so after the stage `raw[i]` is the table's
  // entry for `i`.
  for (int i = 0; i < 256; ++i) raw[i] = static_cast<uint8_t>(i);
  RunRaw(5, raw, 16, 16);
  EXPECT_EQ(0, raw[0]);
  // Level 4 lies on the straight part near black, where the slope is 4.5: 4 x 4.5 = 18.
  EXPECT_EQ(18, raw[4]);
  EXPECT_EQ(255, raw[255]);
}

TEST(SumPreservingTest, EveryFormGivesEachChannelItsTablesShareOfTheSum) {
  // Tables with zeros (a pixel whose shares sum to 0 goes black), gains above and below 1, and
  // frames whose pixel count leaves a tail after the blocks of 16.
  std::mt19937 gen(11);
  GainTables tables;
  for (int v = 0; v < 256; ++v) {
    tables.blue[v] = static_cast<uint8_t>(v % 7 == 0 ? 0 : std::min(255, v * 3 / 2));
    tables.green[v] = static_cast<uint8_t>(v % 5 == 0 ? 0 : v / 3);
    tables.red[v] = static_cast<uint8_t>(gen() % 256);
  }
  // These are 16, 185, 192 and 15 pixels: one whole block, blocks with a tail of 9, blocks with no
  // tail, and a tail alone.
  for (const auto& size : {std::pair<int, int>{16, 1}, {37, 5}, {64, 3}, {5, 3}}) {
    const int w = size.first, h = size.second;
    std::vector<uint8_t> in(static_cast<size_t>(w) * h * 3);
    // About a quarter of the bytes are forced to 0 or 255, so that zero shares and results past
    // 255 turn up often.
    for (uint8_t& b : in) b = static_cast<uint8_t>(gen() % 4 == 0 ? (gen() % 2) * 255 : gen() % 256);
    in[0] = in[1] = in[2] = 0;  // shares 0 + 0 + red[0]
    std::vector<uint8_t> want = in;
    for (size_t i = 0; i < want.size(); i += 3) {
      const int b = tables.blue[in[i]], g = tables.green[in[i + 1]], r = tables.red[in[i + 2]];
      const int total = b + g + r, s = in[i] + in[i + 1] + in[i + 2];
      const int shares[3] = {b, g, r};
      // The product is taken before the division, and the quotient is cut, not rounded. If bytes
      // 100, 91, 109 (sum 300) have shares 150, 30, 60 (total 240), the result is 187, 37, 75. A
      // dominant share can exceed 255, hence the cap; a total of 0 must be caught before dividing.
      for (int c = 0; c < 3; ++c) want[i + c] = static_cast<uint8_t>(total == 0 ? 0 : std::min(255, shares[c] * s / total));
    }
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      const ScopedCpuLimit limit(level);
      std::vector<uint8_t> out = in;
      IPImageInfo info{};
      info.Width = w;
      info.Height = h;
      ISPContext ctx = MakeIspContext(&info, nullptr, out.data());
      ApplySumPreserving(ctx, tables);
      EXPECT_EQ(out, want) << w << "x" << h << " " << CpuLevelName(level);
    }
  }
}

TEST(SumPreservingTest, WholeQuotientsStayWhole) {
  // Tables proportional to the bytes make every share of the sum a whole number: a quotient that
  // comes out a hair low would lose a level.
  std::mt19937 gen(3);
  for (int gain : {1, 2, 3}) {
    GainTables tables;
    for (int v = 0; v < 256; ++v) tables.red[v] = tables.blue[v] = tables.green[v] = static_cast<uint8_t>(std::min(255, v * gain));
    // 40 blocks of 64 pixels and a tail of 7, so both the block code and the remainder meet whole
    // quotients.
    const int w = 64 * 40 + 7;
    std::vector<uint8_t> in(static_cast<size_t>(w) * 3);
    // Bytes stay below 256 / gain so that no table entry in use is capped; at gain 3 the largest
    // is 84, giving 252. A capped entry would break the proportion the test depends on.
    for (uint8_t& b : in) b = static_cast<uint8_t>(gen() % (256 / gain));
    std::vector<uint8_t> want = in;
    for (size_t i = 0; i < want.size(); i += 3) {
      const int s = in[i] + in[i + 1] + in[i + 2];
      // The gain cancels, so the expected byte is the input itself. With gain 3, bytes 10, 20, 30
      // have shares 30, 60, 90: 30 x 60 / 180 is exactly 10, and a quotient of 9.9999 cut to an
      // integer would give 9.
      for (int c = 0; c < 3; ++c) want[i + c] = static_cast<uint8_t>(s == 0 ? 0 : in[i + c] * gain * s / (gain * s));
    }
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      const ScopedCpuLimit limit(level);
      std::vector<uint8_t> out = in;
      IPImageInfo info{};
      info.Width = w;
      info.Height = 1;
      ISPContext ctx = MakeIspContext(&info, nullptr, out.data());
      ApplySumPreserving(ctx, tables);
      EXPECT_EQ(out, want) << "gain " << gain << " " << CpuLevelName(level);
    }
  }
}

namespace {

// The RGB pixels `bytes` as a frame of one row.
ISPContext OneRow(IPImageInfo& info, size_t pixels, uint8_t* bytes) {
  // Callers pass an uninitialised `info`, so it is cleared first. It belongs to the caller because
  // the context is built from its address and must not outlive it.
  info = IPImageInfo{};
  info.Width = static_cast<int32_t>(pixels);
  info.Height = 1;
  return MakeIspContext(&info, nullptr, bytes);
}

void ExpectSameStats(const ClassStats& got, const ClassStats& want, const std::string& where) {
  // All class slots are compared, even when a test fills fewer, so a form that writes to an unused
  // class is caught.
  for (int k = 0; k < kMaxLightClasses; ++k) {
    EXPECT_EQ(got.count[k], want.count[k]) << where << " class " << k;
    EXPECT_EQ(got.green[k], want.green[k]) << where << " class " << k;
    EXPECT_EQ(got.red[k], want.red[k]) << where << " class " << k;
    EXPECT_EQ(got.blue[k], want.blue[k]) << where << " class " << k;
  }
}

}  // namespace

TEST(GrayMeasureTest, EveryFormFindsTheGrayPixelsOfEveryClass) {
  // Pixels near gray under one of six classes, some far off; limits that take nothing, everything
  // or a single level, gates past both ends of the byte sums, and pixel counts around the blocks.
  std::mt19937 gen(5);
  const LightClass classes[kMaxLightClasses] = {{1.0, 1.0}, {1.2, 0.9}, {0.8, 1.3}, {1.5, 1.5}, {0.95, 1.1}, {2.0, 0.5}};
  ClassTables tables;
  // The reference loop below reads these same tables, so the test covers the measuring and not how
  // the tables are built.
  BuildClassTables(classes, kMaxLightClasses, 0.5, tables);
  struct Rule {
    int64_t gateLow, gateHigh;
    int64_t limits[kMaxLightClasses];
    bool squared;
  };
  // For three byte values the plain distance is twice the gap between largest and smallest, so a
  // limit of 30 takes gaps up to 14, limits 1 and 2 both take only exact equality, and 600 is
  // above the maximum of 510. For squares, 195075 is 3 x 255 x 255, out of reach. The last gate
  // admits no sum, since none lies strictly between 765 and 766.
  const Rule rules[] = {
      {210, 600, {30, 30, 30, 30, 30, 30}, false},
      {-10, 900, {0, -5, 1, 2, 600, 11}, false},
      {150, 400, {2, 0, 8, 195075, 195076, 6}, true},
      {765, 766, {30, 30, 30, 30, 30, 30}, false},
  };
  for (size_t pixels : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{1000}, size_t{64 * 7 + 33}}) {
    std::vector<uint8_t> in(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
      const LightClass& under = classes[gen() % kMaxLightClasses];
      const int g = static_cast<int>(gen() % 256), spread = gen() % 3 == 0 ? 60 : 4;
      const auto near = [&](double v) {
        return static_cast<uint8_t>(std::clamp(static_cast<int>(v) + static_cast<int>(gen() % (2 * spread + 1)) - spread, 0, 255));
      };
      // With green 120 under the pair 1.2, 0.9, red is drawn around 100 and blue around 133, each
      // at most 4 away, or 60 for about a third of the pixels.
      in[3 * i] = near(g / under.blue);
      in[3 * i + 1] = static_cast<uint8_t>(g);
      in[3 * i + 2] = near(g / under.red);
    }
    for (const Rule& rule : rules) {
      GrayMeasure want;
      for (size_t i = 0; i < pixels; ++i) {
        const int b = in[3 * i], g = in[3 * i + 1], r = in[3 * i + 2];
        // The two totals cover every pixel and so come before the gate; only the class statistics
        // are gated.
        want.greenTotal += g;
        want.total += b + g + r;
        if (!(rule.gateLow < b + g + r && b + g + r < rule.gateHigh)) continue;
        for (int k = 0; k < kMaxLightClasses; ++k) {
          const int64_t a = tables.red[k][r], c = tables.blue[k][b];
          const int64_t d = rule.squared ? (a - c) * (a - c) + (c - g) * (c - g) + (a - g) * (a - g)
                                         : std::abs(a - c) + std::abs(a - g) + std::abs(c - g);
          // The table values decide whether the pixel counts, but the sums take its original
          // bytes. Classes are tested independently, so one pixel can count for several.
          if (d < rule.limits[k]) want.stats.Add(k, g, r, b);
        }
      }
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        const ScopedCpuLimit limit(level);
        IPImageInfo info;
        const GrayMeasure got = MeasureGrayBytes(OneRow(info, pixels, in.data()), tables, rule.gateLow, rule.gateHigh, rule.limits, rule.squared);
        const std::string where = std::to_string(pixels) + " pixels, gate " + std::to_string(rule.gateLow) + " " +
                                  CpuLevelName(level);
        EXPECT_EQ(got.greenTotal, want.greenTotal) << where;
        EXPECT_EQ(got.total, want.total) << where;
        ExpectSameStats(got.stats, want.stats, where);
      }
    }
  }
}

TEST(GrayMeasureTest, EveryFormFindsTheGrayPixelsOfALinearDomain) {
  // A square-law green, values taken back from one byte up to sixteen bits and, in the last
  // round, one out of that range and one below zero; gates and limits as in the byte domain.
  std::mt19937 gen(9);
  const LightClass classes[kMaxLightClasses] = {{1.0, 1.0}, {1.2, 0.9}, {0.8, 1.3}, {1.5, 1.5}, {0.95, 1.1}, {2.0, 0.5}};
  ClassTables tables;
  BuildClassTables(classes, kMaxLightClasses, 0.5, tables);
  uint8_t lin[256];
  for (int v = 0; v < 256; ++v) lin[v] = static_cast<uint8_t>(v * v / 255);
  static int64_t backRed[kMaxLightClasses][256], backBlue[kMaxLightClasses][256];
  const int64_t limits[kMaxLightClasses] = {30, 0, 1, 2, 600, 11};
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < kMaxLightClasses; ++k)
      for (int v = 0; v < 256; ++v) {
        // The largest values are 255 x 6 = 1530 for red and 255 x 256 + 5 = 65285 for blue, both
        // within sixteen unsigned bits. The tables are refilled each round, before the outliers go
        // in.
        backRed[k][v] = v * (k + 1);
        backBlue[k][v] = v * 256 + k;
      }
    if (round == 1) {
      // 70000 does not fit in sixteen bits and -4 is negative, so a form that packs these values
      // narrowly has to notice them and still give the same sums.
      backRed[2][200] = 70000;
      backBlue[3][10] = -4;
    }
    const LinearTerms terms{lin, backRed, backBlue};
    for (size_t pixels : {size_t{63}, size_t{64}, size_t{64 * 9 + 5}}) {
      std::vector<uint8_t> in(pixels * 3);
      for (size_t i = 0; i < pixels; ++i) {
        const int g = static_cast<int>(gen() % 256), spread = gen() % 3 == 0 ? 60 : 4;
        const int lg = lin[g];
        const auto near = [&](int v) {
          return static_cast<uint8_t>(std::clamp(v + static_cast<int>(gen() % (2 * spread + 1)) - spread, 0, 255));
        };
        in[3 * i] = near(lg);
        in[3 * i + 1] = static_cast<uint8_t>(g);
        in[3 * i + 2] = near(lg);
      }
      // The gate looks at three times the linear green alone. 30 to 600 admits greens 11 to 199,
      // -5 to 800 admits all, and 400 to 500 admits 134 to 166.
      for (const std::pair<int64_t, int64_t>& gate : {std::pair<int64_t, int64_t>{30, 600}, {-5, 800}, {400, 500}}) {
        ClassStats want;
        for (size_t i = 0; i < pixels; ++i) {
          const int b = in[3 * i], g = lin[in[3 * i + 1]], r = in[3 * i + 2];
          if (!(gate.first < 3 * g && 3 * g < gate.second)) continue;
          for (int k = 0; k < kMaxLightClasses; ++k) {
            const int64_t a = tables.red[k][r], c = tables.blue[k][b];
            // Unlike the byte measure, the sums take the linear green and the values taken back
            // through the two tables, not the red and blue bytes.
            if (std::abs(a - c) + std::abs(a - g) + std::abs(c - g) < limits[k]) want.Add(k, g, backRed[k][r], backBlue[k][b]);
          }
        }
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          const ScopedCpuLimit limit(level);
          IPImageInfo info;
          const ClassStats got = MeasureGrayLinear(OneRow(info, pixels, in.data()), tables, terms, gate.first, gate.second, limits);
          const std::string where = "round " + std::to_string(round) + ", " + std::to_string(pixels) + " pixels, gate " +
                                    std::to_string(gate.first) + " " + CpuLevelName(level);
          ExpectSameStats(got, want, where);
        }
      }
    }
  }
}

TEST(GrayMeasureTest, EveryFormFindsTheGrayCellsOfTheRawPlaneInEveryPhase) {
  // Cells near gray under one of five classes, their greens a little or far apart; odd widths
  // and heights leave a column and a row out of every cell; all four layouts.
  std::mt19937 gen(13);
  const LightClass classes[5] = {{1.0, 1.0}, {1.2, 0.9}, {0.8, 1.3}, {1.5, 1.5}, {0.95, 1.1}};
  ClassTables tables;
  BuildClassTables(classes, 5, 0.0, tables);
  for (int phase = 0; phase < 4; ++phase) {
    CellSites sites;
    ASSERT_TRUE(CellSitesOf(phase, sites));
    for (const std::pair<int, int>& size :
         {std::pair<int, int>{129, 5}, {259, 4}, {256 + 2 * 64, 7}, {3, 3}, {2 * 16 + 1, 4}, {2 * 31, 3}, {2 * 17, 6}}) {
      const int w = size.first, h = size.second;
      std::vector<uint8_t> raw(static_cast<size_t>(w) * h);
      // Noise goes everywhere first, so the odd column and row that belong to no cell hold values
      // that would disturb the sums if a form read them as a cell.
      for (uint8_t& v : raw) v = static_cast<uint8_t>(gen() % 256);
      for (int row = 0; row + 1 < h; row += 2)
        for (int col = 0; col + 1 < w; col += 2) {
          const LightClass& under = classes[gen() % 5];
          const int g = 20 + static_cast<int>(gen() % 200), apart = gen() % 4 == 0 ? 9 : static_cast<int>(gen() % 6);
          const auto put = [&](int site, int v) {
            // A site is a number from 0 to 3: its high bit is the row within the cell and its low
            // bit the column, so 2 is the lower left.
            raw[static_cast<size_t>(row + (site >> 1)) * w + col + (site & 1)] = static_cast<uint8_t>(std::clamp(v, 0, 255));
          };
          put(sites.green1, g);
          put(sites.green2, g + apart);
          put(sites.red, static_cast<int>(g / under.red) + static_cast<int>(gen() % 7) - 3);
          put(sites.blue, static_cast<int>(g / under.blue) + static_cast<int>(gen() % 7) - 3);
        }
      // With the mismatch values of the inner loop: 5 drops cells whose greens are 5 or 9 apart, 1
      // keeps only equal greens, 0 drops every cell, and 255 and 256 keep all cells built here.
      // 256 does not fit in a byte and must not wrap round to 0.
      for (const int64_t limit : {int64_t{30}, int64_t{0}, int64_t{1}, int64_t{600}})
        for (const int mismatch : {5, 1, 255, 0, 256}) {
          ClassStats want;
          const auto at = [&](int row, int col, int site) {
            return static_cast<int>(raw[static_cast<size_t>(row + (site >> 1)) * w + col + (site & 1)]);
          };
          for (int row = 0; row + 1 < h; row += 2)
            for (int col = 0; col + 1 < w; col += 2) {
              const int g1 = at(row, col, sites.green1), g2 = at(row, col, sites.green2);
              if (std::abs(g1 - g2) >= mismatch) continue;
              // The cell's green is the average cut to an integer, so 100 and 103 give 101. The
              // gate and the distance both use this one value, as if the cell were a single pixel.
              const int r = at(row, col, sites.red), b = at(row, col, sites.blue), g = (g1 + g2) / 2;
              if (!(150 < r + b + g && r + b + g < 600)) continue;
              for (int k = 0; k < 5; ++k) {
                const int a = tables.red[k][r], c = tables.blue[k][b];
                if (std::abs(a - c) + std::abs(a - g) + std::abs(c - g) < limit) want.Add(k, g, r, b);
              }
            }
          for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
            const ScopedCpuLimit cpu(level);
            const ClassStats got = MeasureRawCells(raw.data(), w, h, sites, tables, 150, 600, limit, mismatch);
            ExpectSameStats(got, want, "phase " + std::to_string(phase) + ", " + std::to_string(w) + " x " +
                                           std::to_string(h) + ", limit " + std::to_string(limit) + ", mismatch " +
                                           std::to_string(mismatch) + " " + CpuLevelName(level));
          }
        }
    }
  }
}
