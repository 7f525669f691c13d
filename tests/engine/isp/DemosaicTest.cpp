#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <random>

#include "engine/common/DemosaicRows.h"
#include "engine/isp/DemosaicStage.h"
#include "engine/isp/IspSettings.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/isp/IspTestSupport.h"

using isptest::RgbImage;

namespace {

class DemosaicTest : public ::testing::Test {
 protected:
  // Demosaics `raw` with the tuning-section settings `settings` ("CI=1\n" and the like) into a
  // plane pre-filled with `fill`.
  RgbImage Run(std::vector<uint8_t> raw, int width, int height, int phase, const std::string& settings,
               int32_t processingMode = 0, uint8_t fill = 0xAA, int borderFillOnly = 0) {
    const std::string ini = folder_.Write("sensor.ini", "[48]\n" + settings);
    SetCurrentSettings(ini, "48");
    IPImageInfo info{};
    info.Width = width;
    info.Height = height;
    info.BayerPhase = phase;
    RgbImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, fill)};
    ISPContext ctx;
    ctx.Info = &info;
    ctx.Raw = raw.data();
    ctx.Width = width;
    ctx.Height = height;
    ctx.Rgb = out.bytes.data();
    if (borderFillOnly > 0)
      DemosaicBorderFill(ctx, borderFillOnly);
    else
      DemosaicStage(ctx, processingMode);
    return out;
  }

  static std::vector<uint8_t> RandomRaw(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height);
    for (auto& v : raw) v = static_cast<uint8_t>(rng() & 0xFF);
    return raw;
  }

  isptest::TempFolder folder_;
};

struct Size { int width, height; };

}  // namespace

TEST_F(DemosaicTest, FlatGreyStaysGreyAtEverySizeAndPhase) {
  const Size sizes[] = {{1, 1}, {2, 2}, {1, 7}, {3, 2}, {4, 4}, {5, 5}, {6, 6}, {7, 9}, {32, 24}};
  for (const Size& s : sizes)
    for (int phase = 0; phase < 4; ++phase)
      for (uint8_t v : {0, 37, 255}) {
        const std::vector<uint8_t> raw(static_cast<size_t>(s.width) * s.height, v);
        const RgbImage out = Run(raw, s.width, s.height, phase, "CI=1\n");
        for (uint8_t b : out.bytes)
          ASSERT_EQ(v, b) << s.width << "x" << s.height << " phase " << phase << " value " << int(v);
      }
}

TEST_F(DemosaicTest, NativeChannelKeepsTheRawSample) {
  const Size sizes[] = {{2, 3}, {5, 5}, {9, 7}, {40, 30}};
  for (const Size& s : sizes)
    for (int phase = 0; phase < 4; ++phase) {
      const std::vector<uint8_t> raw = RandomRaw(s.width, s.height, 11 + phase);
      const RgbImage out = Run(raw, s.width, s.height, phase, "CI=1\n");
      for (int r = 0; r < s.height; ++r)
        for (int c = 0; c < s.width; ++c)
          ASSERT_EQ(raw[static_cast<size_t>(r) * s.width + c], out.Px(r, c)[isptest::BayerChannel(phase, r, c)])
              << s.width << "x" << s.height << " phase " << phase << " at " << r << "," << c;
    }
}

TEST_F(DemosaicTest, LinearMethodOnAnIsolatedRedSample) {
  std::vector<uint8_t> raw(12 * 12, 0);
  raw[6 * 12 + 6] = 255;  // phase 0: (even, even) is an R site
  const RgbImage out = Run(raw, 12, 12, 0, "CI=1\n");
  struct Expect { int r, c, channel, value; const char* what; };
  const Expect expected[] = {
      {6, 6, 1, 127, "green at the R site: 4 x 255 / 8"},
      {6, 6, 0, 191, "blue at the R site: 6 x 255 / 8"},
      {6, 6, 2, 255, "native red"},
      {6, 8, 1, 0, "green two pixels right: -255 / 8 limited"},
      {6, 8, 0, 0, "blue two pixels right: -382 / 8 limited"},
      {4, 6, 1, 0, "green two pixels up"},
      {6, 7, 2, 127, "red at the G site beside it: 4 x 255 / 8"},
      {7, 7, 2, 63, "red at the diagonal B site: 2 x 255 / 8"},
  };
  for (const Expect& e : expected) EXPECT_EQ(e.value, out.Px(e.r, e.c)[e.channel]) << e.what;
}

TEST_F(DemosaicTest, MosaickedSceneComesBack) {
  const RgbImage scene = isptest::SmoothScene(96, 64);
  for (int phase = 0; phase < 4; ++phase) {
    const RgbImage linear = Run(isptest::Mosaic(scene, phase), 96, 64, phase, "CI=1\n");
    const double interior = isptest::Psnr(scene, linear, 2, 61, 93);
    const double whole = isptest::Psnr(scene, linear, 0, 63, 95);
    std::printf("phase %d: linear 5x5 PSNR %.2f dB interior, %.2f dB with the border band\n", phase,
                interior, whole);
    EXPECT_GT(interior, 40.0) << "phase " << phase;
    EXPECT_GT(whole, 36.0) << "phase " << phase;

    // A frame no wider than twice the band is all border fill: plain bilinear interpolation.
    const RgbImage small = [&] {
      RgbImage crop{8, 8, std::vector<uint8_t>(8 * 8 * 3)};
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
          for (int k = 0; k < 3; ++k) crop.Px(r, c)[k] = scene.Px(r + 20, c + 40)[k];
      return crop;
    }();
    const RgbImage bilinear = Run(isptest::Mosaic(small, phase), 8, 8, phase, "", 0, 0xAA, 4);
    const double fill = isptest::Psnr(small, bilinear, 0, 7, 7);
    std::printf("phase %d: border fill (bilinear) PSNR %.2f dB\n", phase, fill);
    EXPECT_GT(fill, 30.0) << "phase " << phase;
  }
}

TEST_F(DemosaicTest, PhaseChangesTheSiteTableOnly) {
  const std::vector<uint8_t> raw = RandomRaw(16, 12, 3);
  EXPECT_NE(Run(raw, 16, 12, 0, "CI=1\n").bytes, Run(raw, 16, 12, 2, "CI=1\n").bytes);
}

TEST_F(DemosaicTest, BorderFillMirrorsAtTheEdges) {
  const std::vector<uint8_t> raw = RandomRaw(8, 8, 5);
  auto at = [&](int r, int c) { return int(raw[static_cast<size_t>(r) * 8 + c]); };
  const RgbImage out = Run(raw, 8, 8, 0, "CI=1\n");
  // Top-left R site: N and S both read row 1, W and E both column 1.
  EXPECT_EQ((2 * at(1, 0) + 2 * at(0, 1)) >> 2, out.Px(0, 0)[1]);
  EXPECT_EQ(at(1, 1), out.Px(0, 0)[0]);
  // Bottom-right B site: row 8 reads row 6, column 8 reads column 6.
  EXPECT_EQ(at(6, 6), out.Px(7, 7)[2]);
  EXPECT_EQ((2 * at(6, 7) + 2 * at(7, 6)) >> 2, out.Px(7, 7)[1]);
  // Top-right G site of the R row: R from left and right (column 8 reads 6), B from above and below.
  EXPECT_EQ((at(0, 6) + at(0, 6)) >> 1, out.Px(0, 7)[2]);
  EXPECT_EQ((at(1, 7) + at(1, 7)) >> 1, out.Px(0, 7)[0]);
}

TEST_F(DemosaicTest, MirrorPixelIndexReflectsWithoutRepeatingTheEdge) {
  Run(std::vector<uint8_t>(8 * 6, 0), 8, 6, 0, "CI=1\n");  // records an 8 x 6 frame
  struct Case { int row, column; int64_t index; };
  const Case cases[] = {{0, 0, 0}, {-1, 0, 8}, {6, 8, 4 * 8 + 6}, {2, -2, 2 * 8 + 2}, {5, 7, 47}, {-2, 9, 2 * 8 + 5}};
  for (const Case& c : cases) EXPECT_EQ(c.index, MirrorPixelIndex(c.row, c.column)) << c.row << "," << c.column;
}

TEST_F(DemosaicTest, MethodsOutsideTheRangeLeaveThePlane) {
  const std::vector<uint8_t> raw = RandomRaw(10, 10, 7);
  for (const char* settings : {"CI=10\n", "CI=-1\n", "CI=4294967295\n"}) {
    const RgbImage out = Run(raw, 10, 10, 0, settings);
    for (uint8_t b : out.bytes) ASSERT_EQ(0xAA, b) << settings;
  }
}

TEST_F(DemosaicTest, PhasesOutsideTheBayerTableWriteNothing) {
  const std::vector<uint8_t> raw = RandomRaw(10, 10, 9);
  for (int phase : {4, 5, 255, -1}) {
    const RgbImage out = Run(raw, 10, 10, phase, "CI=1\n");
    for (uint8_t b : out.bytes) ASSERT_EQ(0xAA, b) << "phase " << phase;
  }
}

TEST_F(DemosaicTest, FastModeRunsMethodThreeWhateverCiSays) {
  const std::vector<uint8_t> raw = RandomRaw(16, 16, 13);
  const RgbImage fast = Run(raw, 16, 16, 1, "CI=7\n", 1);
  EXPECT_EQ(Run(raw, 16, 16, 1, "CI=3\n").bytes, fast.bytes);
  // Not what CI=7 itself gives, and an out-of-range CI is overridden too.
  EXPECT_NE(Run(raw, 16, 16, 1, "CI=7\n").bytes, fast.bytes);
  const RgbImage fastOutOfRange = Run(raw, 16, 16, 1, "CI=12\n", 1);
  EXPECT_EQ(fast.bytes, fastOutOfRange.bytes);
}

TEST_F(DemosaicTest, DefaultMethodIsNine) {
  const std::vector<uint8_t> raw = RandomRaw(16, 16, 17);
  EXPECT_EQ(Run(raw, 16, 16, 0, "CI=9\n").bytes, Run(raw, 16, 16, 0, "").bytes);
}

namespace {

using InteriorForm = void (*)(const uint8_t* raw, uint8_t* rgb, int width, int height, int phase, bool reference);

// An interior's row loop gives the per-pixel bytes for every phase at each size, on noise, and
// writes nothing outside the interior.
void ExpectRowsMatchThePerPixelForm(InteriorForm interior, std::initializer_list<std::array<int, 2>> sizes,
                                    unsigned seed) {
  std::mt19937 rng(seed);
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    std::vector<uint8_t> raw(size_t(w) * h);
    for (auto& v : raw) v = uint8_t(rng());
    for (int phase = 0; phase < 4; ++phase) {
      std::vector<uint8_t> fast(size_t(w) * h * 3, 0x5A), reference(fast);
      interior(raw.data(), fast.data(), w, h, phase, false);
      interior(raw.data(), reference.data(), w, h, phase, true);
      ASSERT_EQ(fast, reference) << w << "x" << h << " phase " << phase;
    }
  }
}

}  // namespace

// Method 3: widths that leave every remainder after whole blocks of sixteen.
TEST(DemosaicMethod3Rows, MatchThePerPixelForm) {
  ExpectRowsMatchThePerPixelForm(DemosaicMethod3Interior, {{5, 5}, {20, 6}, {21, 7}, {22, 9}, {37, 8}, {52, 11}, {160, 12}},
                                 303);
}

// Method 1: widths below one block of 32, at whole blocks, and every kind of tail after them (the
// last block overlapping the one before, odd widths leaving a column over).
TEST(Linear5x5Rows, MatchThePerPixelForm) {
  ExpectRowsMatchThePerPixelForm(
      IspDemosaicMethod1Interior,
      {{5, 5}, {35, 6}, {36, 5}, {37, 7}, {38, 6}, {66, 5}, {67, 6}, {69, 5}, {99, 8}, {100, 7}, {131, 6}}, 404);
}

namespace {

// The whole stage with `method` gives, at every CPU level, the bytes `reference` makes of a plane
// filled as the stage's is, on noise frames of each size in every phase: full-range noise, or
// with `contrasts` below 256 as well, noise of that spread.
template <typename Reference>
void ExpectStageGives(int method, std::initializer_list<std::array<int, 2>> sizes, unsigned seed,
                      Reference reference, std::initializer_list<int> contrasts = {256}) {
  isptest::TempFolder folder;
  SetCurrentSettings(folder.Write("sensor.ini", "[48]\nCI=" + std::to_string(method) + "\n"), "48");
  std::mt19937 rng(seed);
  for (const auto& size : sizes)
    for (int contrast : contrasts) {
      const int w = size[0], h = size[1];
      std::vector<uint8_t> raw(size_t(w) * h);
      for (auto& v : raw) v = uint8_t(contrast == 256 ? rng() : 100 + rng() % contrast);
      for (int phase = 0; phase < 4; ++phase) {
        IPImageInfo info{};
        info.Width = w;
        info.Height = h;
        info.BayerPhase = phase;
        std::vector<uint8_t> expected(raw.size() * 3, 0xA5);
        ISPContext refCtx = MakeIspContext(&info, raw.data(), expected.data());
        reference(refCtx);
        for (const CpuLevel level : CpuLevelsThisProcessorRuns()) {
          const ScopedCpuLimit limit(level);
          std::vector<uint8_t> rgb(raw.size() * 3, 0xA5);
          ISPContext ctx = MakeIspContext(&info, raw.data(), rgb.data());
          DemosaicStage(ctx, 0);
          ASSERT_EQ(rgb, expected) << w << "x" << h << " method " << method << " contrast " << contrast << " phase "
                                   << phase << " " << CpuLevelName(level);
        }
      }
    }
}

}  // namespace

// The whole stage with method 1 gives the border fill's and the interior's per-pixel bytes at every
// CPU level: where its rows take the border too (even widths from 34), at the first and last
// columns and rows of every phase, with one block, blocks overlapping at the row's end, and whole
// blocks; and where they leave it to the border fill (odd and narrower widths).
TEST(Linear5x5Rows, TakeTheBorderAsTheBorderFillGivesIt) {
  ExpectStageGives(1,
                   {{5, 5}, {32, 6}, {33, 7}, {34, 5}, {34, 9}, {35, 6}, {36, 7}, {64, 6}, {66, 8}, {67, 5},
                    {96, 5}, {100, 9}, {160, 12}},
                   606, [](ISPContext& ctx) {
                     DemosaicBorderFillReference(ctx, 2);
                     IspDemosaicMethod1Interior(ctx.Raw, ctx.Rgb, ctx.Width, ctx.Height, ctx.Info->BayerPhase, true);
                   });
}

// Methods 0 and 6-9: every row form gives the per-pixel form's bytes, for every phase, on frames
// from smaller than the activity windows to widths that leave every remainder after whole blocks,
// on noise and on soft stripes, with thresholds that send pixels down each of the green rules.
TEST(TwoPassRows, MatchThePerPixelForm) {
  const int sizes[][2] = {{1, 1}, {2, 5}, {3, 3}, {7, 5}, {9, 2}, {9, 9}, {10, 10}, {17, 12},
                          {18, 11}, {19, 19}, {22, 9}, {24, 13}, {33, 17}, {37, 21}, {64, 48}, {131, 20}};
  const char* const thresholds[] = {"", "I0_A=0\nI0_B=0\n", "I0_A=100000\nI0_B=100000\n", "I0_A=-3\nI0_B=-3\n",
                                    "I0_A=300\nI0_B=1200\n", "I0_A=70000\nI0_B=65535\n", "I0_A=40\nI0_B=37000\n"};
  std::vector<TwoPassForm> forms = {TwoPassForm::kBaseline};
  if (HasAvx2()) forms.push_back(TwoPassForm::kAvx2);
  isptest::TempFolder folder;
  std::mt19937 rng(909);
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    for (int scene = 0; scene < 2; ++scene) {
      std::vector<uint8_t> raw(size_t(w) * h);
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
          raw[size_t(r) * w + c] = scene == 0 ? uint8_t(rng())
                                              : uint8_t(60 + ((c / 3 + r / 5) % 2) * 90 + (r * 7 + c) % 23 + rng() % 5);
      for (const char* tuning : thresholds) {
        SetCurrentSettings(folder.Write("sensor.ini", std::string("[48]\n") + tuning), "48");
        for (const int method : {0, 6, 7, 8, 9}) {
          if (method == 0 && *tuning != '\0') continue;  // method 0 reads no thresholds
          for (int phase = 0; phase < 4; ++phase) {
            IPImageInfo info{};
            info.Width = w;
            info.Height = h;
            info.BayerPhase = phase;
            auto run = [&](TwoPassForm form) {
              std::vector<uint8_t> rgb(raw.size() * 3, 0xA5);
              ISPContext ctx = MakeIspContext(&info, raw.data(), rgb.data());
              DemosaicBorderFill(ctx, 4);
              IspDemosaicTwoPass(ctx, method, form);
              return rgb;
            };
            const std::vector<uint8_t> reference = run(TwoPassForm::kReference);
            for (const TwoPassForm form : forms)
              ASSERT_EQ(run(form), reference) << w << "x" << h << " method " << method << " phase " << phase
                                              << " scene " << scene << " form " << int(form) << " " << tuning;
          }
        }
      }
    }
  }
}

// The whole stage with methods 0, 6 and 7 gives the bytes of the border fill's widest band under the
// per-pixel two passes at every CPU level: the passes write over all of it but the outer two rows
// and columns, on frames from the smallest the passes work on to ones a few blocks wide.
TEST(TwoPassRows, LeaveTheStageOnlyTheOuterBand) {
  for (const int method : {0, 6, 7})
    ExpectStageGives(method, {{5, 5}, {5, 9}, {6, 6}, {8, 5}, {9, 9}, {12, 7}, {33, 10}, {34, 9}, {50, 12}},
                     717 + unsigned(method), [method](ISPContext& ctx) {
                       DemosaicBorderFillReference(ctx, 4);
                       IspDemosaicTwoPass(ctx, method, TwoPassForm::kReference);
                     });
}

// Every row form of the border fill gives the per-pixel form's bytes and leaves the same pixels
// untouched, for every phase and band, from single-pixel frames to frames wider than the band on
// every side, odd and even sizes; from 16 columns (32 with AVX2) whole blocks of lanes, the last
// block overlapping the one before or not, and bands up to a block.
TEST(BorderFillRows, MatchThePerPixelForm) {
  const int sizes[][2] = {{1, 1},  {1, 7},  {7, 1},  {2, 2},  {2, 9},  {3, 3},  {5, 4},  {8, 8},  {9, 11},
                          {10, 10}, {15, 6}, {16, 1}, {16, 9}, {17, 2}, {23, 8}, {31, 7}, {32, 3}, {32, 12},
                          {33, 20}, {40, 9}, {47, 10}, {48, 5}, {63, 9}, {100, 11}};
  std::vector<TwoPassForm> forms = {TwoPassForm::kBaseline};
  if (HasAvx2()) forms.push_back(TwoPassForm::kAvx2);
  std::mt19937 rng(515);
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    std::vector<uint8_t> raw(size_t(w) * h);
    for (auto& v : raw) v = uint8_t(rng());
    for (const int band : {1, 2, 4, 8, 16})
      for (int phase = 0; phase < 4; ++phase) {
        IPImageInfo info{};
        info.Width = w;
        info.Height = h;
        info.BayerPhase = phase;
        // Without the side columns too: the full rows alone, the rest left as it was.
        for (const bool fullRowsOnly : {false, true}) {
          auto run = [&](TwoPassForm form) {
            std::vector<uint8_t> rgb(raw.size() * 3, 0xA5);
            ISPContext ctx = MakeIspContext(&info, raw.data(), rgb.data());
            if (fullRowsOnly)
              DemosaicBorderFillFullRows(ctx, band, form);
            else
              DemosaicBorderFill(ctx, band, form);
            return rgb;
          };
          const std::vector<uint8_t> reference = run(TwoPassForm::kReference);
          if (fullRowsOnly) {
            for (int r = band; r < h - band; ++r)
              for (int c = 0; c < w * 3; ++c)
                ASSERT_EQ(reference[size_t(r) * w * 3 + c], 0xA5) << w << "x" << h << " band " << band << " row " << r;
          }
          for (const TwoPassForm form : forms)
            ASSERT_EQ(run(form), reference) << w << "x" << h << " band " << band << " phase " << phase << " form "
                                            << int(form) << (fullRowsOnly ? " full rows only" : "");
        }
      }
  }
}

// The row form's division by 12 is C++'s over every sum it meets.
TEST(TwoPassRows, TwelfthIsExactOverTheRange) {
  for (int n = -1020; n <= 1020; ++n) ASSERT_EQ(TwoPassTwelfth(int16_t(n)), n / 12) << n;
}

namespace {

// The whole stage with `method` gives at every CPU level the plain processor's per-pixel bytes.
void ExpectEveryLevelGivesThePlainBytes(int method, std::initializer_list<std::array<int, 2>> sizes,
                                        std::initializer_list<int> contrasts, unsigned seed) {
  ExpectStageGives(
      method, sizes, seed,
      [](ISPContext& ctx) {
        const ScopedCpuLimit plain(CpuLevel::kSse2);
        DemosaicStage(ctx, 0);
      },
      contrasts);
}

}  // namespace

// Method 5: widths below one block of 64, at whole blocks and with every kind of tail; full-range
// noise takes the opposite-colour rules, low contrast the flat and simple ones.
TEST(VngRows, MatchThePerPixelForm) {
  ExpectEveryLevelGivesThePlainBytes(5,
                                     {{5, 5}, {60, 6}, {67, 5}, {68, 7}, {69, 6}, {70, 5}, {99, 6}, {131, 5},
                                      {132, 6}, {133, 7}, {134, 5}, {200, 6}, {333, 9}},
                                     {256, 60, 24, 6}, 505);
}

// Method 4: blocks of 16 from column 4, every tail after them; full-range noise takes the weights
// beyond the table and the colour-difference green, low contrast the plain mean.
TEST(Method4Rows, MatchThePerPixelForm) {
  ExpectEveryLevelGivesThePlainBytes(4,
                                     {{9, 9}, {23, 10}, {24, 9}, {25, 11}, {26, 10}, {31, 9}, {39, 10}, {40, 12},
                                      {41, 9}, {55, 10}, {56, 9}, {57, 11}, {200, 12}},
                                     {256, 40, 5, 2}, 404);
}

// Method 2: blocks of 16 from column 4 in each of its five passes, every tail after them; noise of
// full range and low contrast.
TEST(Method2Rows, MatchThePerPixelForm) {
  ExpectEveryLevelGivesThePlainBytes(2,
                                     {{9, 9}, {23, 10}, {24, 9}, {25, 11}, {26, 10}, {31, 9}, {39, 10}, {40, 12},
                                      {41, 9}, {55, 10}, {56, 9}, {57, 11}, {200, 12}},
                                     {256, 40, 5}, 202);
}
