/*
 * Runs the demosaic stage on small synthetic frames for methods 0 to 9 and checks the planes it
 * writes. The fixture's Run is the shared path: it writes the settings file, makes it current,
 * builds a context around a copy of the raw frame and a pre-filled output plane, then calls the
 * stage. The cases compare those planes with hand-computed pixels, with the raw samples, or with
 * planes from other settings. Crop and stretch is also tested directly, on planes whose pixels
 * encode their own position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/isp/CropStretch.h"
#include "engine/isp/DemosaicStage.h"
#include "engine/isp/IspSettings.h"
#include "tests/engine/isp/IspTestSupport.h"

using isptest::RgbImage;

namespace {

const int kMethods[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

class DemosaicMethodsTest : public ::testing::Test {
 protected:
  RgbImage Run(const std::vector<uint8_t>& raw, int width, int height, int phase, const std::string& settings,
               int sensor = 1, int32_t mode = 0, uint8_t fill = 0xAA) {
    // Settings must be current before the stage runs, because it receives only the context and the
    // mode. Each call rewrites the same file, so no keys carry over from an earlier run.
    SetCurrentSettings(folder_.Write("sensor.ini", "[48]\n" + settings), "48");
    IPImageInfo info{};
    info.Width = width;
    info.Height = height;
    info.BayerPhase = phase;
    info.SensorId = sensor;
    std::vector<uint8_t> frame = raw;
    RgbImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, fill)};
    ISPContext ctx = MakeIspContext(&info, frame.data(), out.bytes.data());
    DemosaicStage(ctx, mode);
    // EXPECT rather than ASSERT: gtest's fatal assertions return without a value, which does not
    // compile in a function that returns an image.
    EXPECT_EQ(raw, frame) << "the raw frame is read only";
    return out;
  }
  // The generator is seeded explicitly, so the same size and seed give the same noise in every run
  // and a failure can be reproduced.
  static std::vector<uint8_t> RandomRaw(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height);
    for (auto& v : raw) v = static_cast<uint8_t>(rng());
    return raw;
  }
  // The trailing newline lets callers append further keys, as in Ci(6) + "CI_B=0\n".
  static std::string Ci(int method) { return "CI=" + std::to_string(method) + "\n"; }
  isptest::TempFolder folder_;
};

struct Size { int width, height; };

}  // namespace

TEST_F(DemosaicMethodsTest, FlatFramesGiveGreyForEveryMethodPhaseAndStretch) {
  const Size sizes[] = {{1, 1}, {2, 3}, {5, 5}, {7, 9}, {10, 10}, {13, 11}};
  const char* const extras[] = {"", "CI_A=1\n"};
  for (int method : kMethods)
    for (const Size& s : sizes)
      for (int phase = 0; phase < 4; ++phase)
        for (int sensor : {1, 6})
          for (const char* extra : extras)
            for (uint8_t v : {93, 255}) {
              // Interpolating equal samples must return that sample, whatever the weights,
              // mirrored neighbours or crop. The value 255 also exposes overflow at the top of the
              // range, and the 1x1 frame has no real neighbours at all.
              const std::vector<uint8_t> raw(static_cast<size_t>(s.width) * s.height, v);
              const RgbImage out = Run(raw, s.width, s.height, phase, Ci(method) + extra, sensor);
              for (uint8_t b : out.bytes)
                ASSERT_EQ(v, b) << "method " << method << " " << s.width << "x" << s.height << " phase " << phase
                                << " sensor " << sensor << " " << extra << " v " << int(v);
            }
}

TEST_F(DemosaicMethodsTest, EveryPixelWrittenAndTheNativeChannelIsTheSample) {
  const Size sizes[] = {{6, 5}, {11, 9}, {20, 16}};
  for (int method : kMethods)
    for (const Size& s : sizes)
      for (int phase = 0; phase < 4; ++phase) {
        const std::vector<uint8_t> raw = RandomRaw(s.width, s.height, 100 * method + phase);
        // Two opposite fills are needed: a skipped byte would stay 0x00 in one plane and 0xFF in
        // the other, while a single fill could match a computed value by chance.
        const RgbImage a = Run(raw, s.width, s.height, phase, Ci(method), 1, 0, 0x00);
        const RgbImage b = Run(raw, s.width, s.height, phase, Ci(method), 1, 0, 0xFF);
        ASSERT_EQ(a.bytes, b.bytes) << "method " << method << " left a byte unwritten";
        // This holds only while pixels stay in place, so the runs use sensor 1 without crop keys;
        // a stretch would move samples away from their sites.
        for (int r = 0; r < s.height; ++r)
          for (int c = 0; c < s.width; ++c)
            ASSERT_EQ(raw[static_cast<size_t>(r) * s.width + c], a.Px(r, c)[isptest::BayerChannel(phase, r, c)])
                << "method " << method << " phase " << phase << " at " << r << "," << c;
      }
}

TEST_F(DemosaicMethodsTest, PhasesChangeOnlyTheSiteTable) {
  const std::vector<uint8_t> raw = RandomRaw(16, 12, 9);
  for (int method : kMethods)
    EXPECT_NE(Run(raw, 16, 12, 0, Ci(method)).bytes, Run(raw, 16, 12, 2, Ci(method)).bytes) << method;
  // A phase outside 0..3 leaves the plane as it was.
  for (int method : kMethods) {
    const RgbImage out = Run(raw, 16, 12, 5, Ci(method), 1, 0, 0x3C);
    EXPECT_TRUE(std::all_of(out.bytes.begin(), out.bytes.end(), [](uint8_t b) { return b == 0x3C; })) << method;
  }
}

TEST_F(DemosaicMethodsTest, ProcessingModeRunsTheBilinearMethod) {
  const std::vector<uint8_t> raw = RandomRaw(12, 10, 4);
  EXPECT_EQ(Run(raw, 12, 10, 1, "CI=3\n").bytes, Run(raw, 12, 10, 1, "CI=7\n", 1, 1).bytes);
  // Phase 1, (2, 3) is an R site; phase 0, (2, 3) a G site of an R row.
  auto P = [&](int r, int c) { return int(raw[r * 12 + c]); };
  RgbImage out = Run(raw, 12, 10, 1, "CI=3\n");
  // Channel 0 is blue, 1 green and 2 red. The shift drops the remainder, so a sum of 403 gives
  // 100.
  EXPECT_EQ((P(1, 3) + P(3, 3) + P(2, 2) + P(2, 4)) >> 2, out.Px(2, 3)[1]);
  EXPECT_EQ((P(1, 2) + P(1, 4) + P(3, 2) + P(3, 4)) >> 2, out.Px(2, 3)[0]);
  out = Run(raw, 12, 10, 0, "CI=3\n");
  EXPECT_EQ((P(2, 2) + P(2, 4)) >> 1, out.Px(2, 3)[2]);
  EXPECT_EQ((P(1, 3) + P(3, 3)) >> 1, out.Px(2, 3)[0]);
}

TEST_F(DemosaicMethodsTest, RoundingOfNegativeSecondDifferences) {
  // Phase 0, R site (4, 4): hL = 200 - 102 - 103 = -5 with the left and right greens 80; rows
  // otherwise constant and alternating in pairs, so the vertical activity wins.
  std::vector<uint8_t> raw(9 * 9);
  // Vertical interpolation at (4, 4) would give (150 + 50) / 2 + (200 - 150 - 150) / 4 = 75, so
  // the expected 78 and 79 also prove that the horizontal neighbours were used.
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) raw[r * 9 + c] = static_cast<uint8_t>((r / 2) % 2 ? 150 : 50);
  auto set = [&](int c, int v) { raw[4 * 9 + c] = static_cast<uint8_t>(v); };
  set(2, 102); set(3, 80); set(4, 100); set(5, 80); set(6, 103);
  const std::string keys = "I0_A=0\nI0_B=1000000\n";
  // A quarter of -5 is -1.25: the shift rounds it down to -2, giving 78, while the division drops
  // the fraction to -1, giving 79.
  EXPECT_EQ(80 - 2, Run(raw, 9, 9, 0, "CI=6\n" + keys).Px(4, 4)[1]);  // floor shift
  EXPECT_EQ(80 - 1, Run(raw, 9, 9, 0, "CI=7\n" + keys).Px(4, 4)[1]);  // truncating division
}

TEST_F(DemosaicMethodsTest, MirroredChromaAtTheCorner) {
  // Methods 8 and 9: all diagonal neighbours of (0, 0) reflect to (1, 1), so the tie rule gives
  // B(0, 0) = B(1, 1) + G(0, 0) - G(1, 1) at an R site.
  const std::vector<uint8_t> raw = RandomRaw(14, 12, 21);
  for (int method : {8, 9}) {
    const RgbImage out = Run(raw, 14, 12, 0, Ci(method));
    // The sum can leave the byte range, for example 250 + 90 - 50 = 290, which must be stored as
    // 255.
    const int expected = std::clamp(out.Px(1, 1)[0] + out.Px(0, 0)[1] - out.Px(1, 1)[1], 0, 255);
    EXPECT_EQ(expected, out.Px(0, 0)[0]) << method;
  }
}

TEST_F(DemosaicMethodsTest, CropStretchPositions) {
  // Columns and rows carry their own index, so a position shows which source it took.
  const int w = 640, h = 480;
  RgbImage img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // Columns reach 639 and need two bytes: 639 is stored as 127 and 2. Rows keep only their low
      // byte.
      img.Px(r, c)[0] = static_cast<uint8_t>(c & 0xFF);
      img.Px(r, c)[1] = static_cast<uint8_t>(c >> 8);
      img.Px(r, c)[2] = static_cast<uint8_t>(r & 0xFF);
    }
  IPImageInfo info{};
  info.Width = w;
  info.Height = h;
  ISPContext ctx = MakeIspContext(&info, nullptr, nullptr);
  RgbImage columns = img;
  ctx.Rgb = columns.bytes.data();
  CropStretchColumns(ctx);
  // Valid only where a pixel is an exact copy: a blend of columns 255 and 256 mixes low and high
  // bytes separately and decodes to neither.
  auto column = [](const RgbImage& i, int r, int c) { return i.Px(r, c)[0] + 256 * i.Px(r, c)[1]; };
  // The 636 columns from 4 onwards are spread over 640, so the source is 4 + c * 636 / 640: column
  // 0 takes 4, and column 160 takes 4 + 159.
  EXPECT_EQ(4, column(columns, 7, 0));
  EXPECT_EQ(163, column(columns, 7, 160));  // u = 159.0 exactly
  EXPECT_EQ(639, column(columns, 7, 639));  // the last kept column alone
  RgbImage corner = img;
  ctx.Rgb = corner.bytes.data();
  CropStretchCorner(ctx);
  // Rows follow the same rule over the height: 120 * 476 / 480 = 119, plus 4 gives 123.
  EXPECT_EQ(123, corner.Px(120, 9)[2]);
  EXPECT_EQ(479 & 0xFF, corner.Px(479, 9)[2]);
  // Both steps: (0, 0) is the column step's (4, 4), between old columns 7 and 8 (u = 3.975).
  ctx.Rgb = columns.bytes.data();
  CropStretchCorner(ctx);
  // The blend is 7.975 and the cast truncates it to 7; rounding to nearest would give 8.
  EXPECT_EQ(static_cast<int>(0.975 * 8 + 0.025 * 7), columns.Px(0, 0)[0]);
  // Too narrow or too low: left alone.
  RgbImage tiny = isptest::SmoothScene(4, 9);
  // The size is held in both the info and the context, so both must change with the smaller plane;
  // a stale 640x480 would reach past its buffer.
  info.Width = ctx.Width = 4;
  info.Height = ctx.Height = 9;
  ctx.Rgb = tiny.bytes.data();
  const std::vector<uint8_t> before = tiny.bytes;
  CropStretchColumns(ctx);
  CropStretchCorner(ctx);
  EXPECT_EQ(before, tiny.bytes);
}

TEST_F(DemosaicMethodsTest, CropKeysSwitchOnlyAtOne) {
  const std::vector<uint8_t> raw = RandomRaw(20, 16, 33);
  for (int method : {6, 8, 9}) {
    const RgbImage plain = Run(raw, 20, 16, 0, Ci(method), 6, 0);
    // With CI_B at 0 or 2, sensor 6 gives the same bytes as sensor 1, so a value other than 1 does
    // not count as on.
    EXPECT_EQ(Run(raw, 20, 16, 0, Ci(method) + "CI_B=0\n", 1).bytes, Run(raw, 20, 16, 0, Ci(method) + "CI_B=2\n", 6).bytes);
    // Without the key, sensor 6 still differs from CI_B=0, so its step is on by default. For
    // sensor 1 the lines below show the reverse: a missing CI_A acts like 2, and only 1 changes
    // the plane.
    EXPECT_NE(plain.bytes, Run(raw, 20, 16, 0, Ci(method) + "CI_B=0\n", 6).bytes);
    EXPECT_EQ(Run(raw, 20, 16, 0, Ci(method), 1).bytes, Run(raw, 20, 16, 0, Ci(method) + "CI_A=2\n", 1).bytes);
    EXPECT_NE(Run(raw, 20, 16, 0, Ci(method), 1).bytes, Run(raw, 20, 16, 0, Ci(method) + "CI_A=1\n", 1).bytes);
  }
  // Here the sensor alone changes the result, with no key set.
  for (int method : {0, 3, 7})
    EXPECT_NE(Run(raw, 20, 16, 0, Ci(method), 1).bytes, Run(raw, 20, 16, 0, Ci(method), 6).bytes) << method;
  // For these methods neither sensor 6 nor CI_A=1 has an effect.
  for (int method : {1, 5})
    EXPECT_EQ(Run(raw, 20, 16, 0, Ci(method), 1).bytes, Run(raw, 20, 16, 0, Ci(method) + "CI_A=1\n", 6).bytes) << method;
}

TEST_F(DemosaicMethodsTest, MethodsReproduceASmoothScene) {
  // Floors measured on this scene over all phases, a few dB below the lowest seen.
  struct Floor { int method; double psnr; };
  const Floor floors[] = {{0, 30}, {1, 30}, {2, 30}, {3, 30}, {4, 30}, {5, 30}, {6, 30}, {7, 30}, {8, 30}, {9, 30}};
  const RgbImage scene = isptest::SmoothScene(64, 48);
  for (const Floor& f : floors)
    for (int phase = 0; phase < 4; ++phase) {
      const RgbImage out = Run(isptest::Mosaic(scene, phase), 64, 48, phase, Ci(f.method));
      // Compares rows 4 to 43 and columns 4 to 59, leaving out four pixels on each side of the
      // 64x48 frame, where mirrored neighbours would lower the score.
      const double psnr = isptest::Psnr(scene, out, 4, 43, 59);
      EXPECT_GE(psnr, f.psnr) << "method " << f.method << " phase " << phase;
    }
}
