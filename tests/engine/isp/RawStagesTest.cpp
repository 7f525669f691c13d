/*
 * Runs single raw and colour stages on small made-up frames and compares the samples with worked
 * numbers or with the untouched input. Most tests build a Frame, change a sample or two and pass
 * it through the fixture's Run, which returns a new frame and leaves the first for comparison. The
 * remosaic and border tests start from an RGB image and call the stage runner themselves. Flat
 * frames make the arithmetic checkable by hand, while random ones show which sites a stage leaves
 * alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "StageRunner.h"

using isptest::RgbImage;

namespace {

// One byte a sample, row after row, with s.size() equal to w * h. Sizes are given width first but
// At takes the row first, without a bounds check: At(4, 4) in a frame 9 wide is s[40].
struct Frame {
  int w, h;
  std::vector<uint8_t> s;
  uint8_t& At(int r, int c) { return s[static_cast<size_t>(r) * w + c]; }
};

Frame Flat(int w, int h, uint8_t v) { return Frame{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, v)}; }

// mt19937 gives the same sequence for a seed on every platform; the cast keeps the low eight bits
// of each draw.
Frame Random(int w, int h, unsigned seed) {
  Frame f = Flat(w, h, 0);
  std::mt19937 rng(seed);
  for (auto& v : f.s) v = static_cast<uint8_t>(rng());
  return f;
}

bool IsGreen(int phase, int r, int c) { return isptest::BayerChannel(phase, r, c) == 1; }

class RawStagesTest : public ::testing::Test {
 protected:
  // The frame is taken by value, so the caller's copy stays as the reference. Settings are
  // installed on every call, even when empty, so no case inherits the keys of the one before.
  Frame Run(int code, Frame f, const std::string& settings = "", int phase = 0) {
    stage_.Settings(settings);
    f.s = stage_.Raw(code, f.s, f.w, f.h, phase);
    return f;
  }
  isptest::StageRunner stage_;
};

}  // namespace

TEST_F(RawStagesTest, OutlierSamplesInAFlatField) {
  struct Case { int code; const char* settings; uint8_t spot; int expected; };
  // All neighbours are 100, so a threshold of 1 allows 99 to 101. With -300 the upper limit would
  // be 100 - 300 = -200 and counts as 0; with 2147483647 the sum would not fit an int, and the
  // spot must stay 255.
  const Case cases[] = {
      {1, "[common]\nBPC Th=1\n", 255, 101}, {1, "", 0, 99}, {1, "", 100, 100},
      {52, "", 255, 101}, {52, "", 0, 99},
      {75, "", 255, 100}, {75, "", 0, 100},  // the second through the exact 9-median
      {75, "G0=200\n", 0, 100},
      {1, "[common]\nBPC Th=-300\n", 100, 0},  // limits beyond the byte range stay inside it
      {1, "[common]\nBPC Th=2147483647\n", 255, 255},
  };
  for (const Case& c : cases) {
    Frame f = Flat(9, 9, 100);
    f.At(4, 4) = c.spot;
    Frame out = Run(c.code, f, c.settings);  // a "[common]" line opens that section
    EXPECT_EQ(c.expected, out.At(4, 4)) << "code " << c.code << " " << c.settings << " spot " << int(c.spot);
  }
}

TEST_F(RawStagesTest, CrossClampIgnoresDiagonals) {
  Frame f = Flat(9, 9, 100);
  f.At(4, 4) = 150;
  // This sample lies two up and two left of the centre. Stage 52 does not count it and clamps 150
  // to 100 + 1, while stage 1 does and finds 150 below 200.
  f.At(2, 2) = 200;
  EXPECT_EQ(101, Run(52, f).At(4, 4));
  EXPECT_EQ(150, Run(1, f).At(4, 4));
}

TEST_F(RawStagesTest, OutlierStagesKeepTwoOuterRowsAndSmallFrames) {
  for (int code : {1, 52, 75}) {
    const Frame f = Random(11, 10, code);
    const Frame out = Run(code, f);
    for (int r = 0; r < f.h; ++r)
      for (int c = 0; c < f.w; ++c)
        if (r < 2 || c < 2 || r >= f.h - 2 || c >= f.w - 2) {
          ASSERT_EQ(f.s[r * f.w + c], out.s[r * f.w + c]) << code;
        }
    // A stage that did nothing would pass the border check too, so the inside has to change.
    EXPECT_NE(f.s, out.s) << code;
    // Four samples less two at each side leave nothing to filter, so these frames must come back
    // whole.
    for (auto size : {std::pair<int, int>{4, 9}, {9, 4}, {1, 1}}) {
      const Frame tiny = Random(size.first, size.second, 5);
      EXPECT_EQ(tiny.s, Run(code, tiny).s) << code;
    }
  }
}

TEST_F(RawStagesTest, GreenFiltersWorkedNumbers) {
  // Phase 0: green where row + column is odd.
  Frame f = Flat(12, 12, 50);
  f.At(6, 5) = 100;
  Frame out = Run(2, f);
  EXPECT_EQ(100, out.At(6, 5));
  EXPECT_EQ(56, out.At(5, 4));
  EXPECT_EQ(50, out.At(5, 5));  // not a green site

  Frame g = Flat(12, 12, 50);
  // A spot of 54 has a second difference of 2 x 54 - 50 - 50 = 8, under the limit of 16, and is
  // smoothed; a spot of 100 gives 100 and is kept.
  g.At(6, 5) = 54;
  EXPECT_EQ(52, Run(2, g, "O0_A=1\n").At(6, 5));  // four directions, weight 63 each
  g.At(6, 5) = 100;
  EXPECT_EQ(100, Run(2, g, "O0_A=1\n").At(6, 5));  // every second difference 16 or more
  EXPECT_EQ(g.s, Run(2, g, "O0_A=2\n").s);

  Frame h = Flat(12, 12, 50);
  h.At(6, 6) = 100;  // a green site in phase 1
  EXPECT_EQ(75, Run(47, h, "", 1).At(6, 6));
  // Restoring 50 leaves a single spot in the frame. The site above kept 25 of its excess of 50,
  // this one keeps 43.
  h.At(6, 6) = 50;
  h.At(6, 5) = 100;  // a green site in phase 0
  EXPECT_EQ(93, Run(47, h, "", 0).At(6, 5));
}

TEST_F(RawStagesTest, GreenFiltersTouchOnlyGreenSitesAndKeepFlatFrames) {
  struct Case { int code; const char* settings; };
  const Case cases[] = {{2, "O0_A=0\n"}, {2, "O0_A=1\n"}, {47, ""}};
  for (const Case& c : cases)
    for (int phase = 0; phase < 4; ++phase) {
      const Frame flat = Flat(10, 9, 77);
      EXPECT_EQ(flat.s, Run(c.code, flat, c.settings, phase).s) << c.code << " phase " << phase;
      const Frame f = Random(10, 9, 40 + phase);
      const Frame out = Run(c.code, f, c.settings, phase);
      for (int r = 0; r < f.h; ++r)
        for (int col = 0; col < f.w; ++col)
          if (!IsGreen(phase, r, col)) {
            ASSERT_EQ(f.s[r * f.w + col], out.s[r * f.w + col]);
          }
      // The results are not compared: these runs only have to get through frames smaller than the
      // filters' reach.
      for (auto size : {std::pair<int, int>{1, 1}, {2, 3}, {4, 4}, {3, 7}}) Run(c.code, Random(size.first, size.second, 1), c.settings, phase);
    }
  // Phases 1 and 3 reach the edge sites by reflection, phases 0 and 2 leave them.
  Frame f = Random(10, 9, 7);
  EXPECT_NE(f.At(0, 0), Run(2, f, "", 1).At(0, 0));
  EXPECT_EQ(f.At(0, 1), Run(2, f, "", 0).At(0, 1));
  // Row 1 is checked as well as row 0, since the untouched edge is more than one row deep.
  EXPECT_EQ(f.At(1, 2), Run(2, f, "", 0).At(1, 2));
  EXPECT_EQ(f.s, Run(2, f, "", 4).s);  // not a phase
}

TEST_F(RawStagesTest, RemosaicPlacesEachColourAndWritesEverySample) {
  for (int phase = 0; phase < 4; ++phase)
    for (auto size : {std::pair<int, int>{8, 6}, {5, 3}, {1, 1}, {7, 2}}) {
      RgbImage img = isptest::Uniform(size.first, size.second, 10, 20, 30);
      // 0xEE is 238, none of the expected 10, 20 or 30, so a sample left unwritten fails the
      // comparison.
      std::vector<uint8_t> raw(static_cast<size_t>(size.first) * size.second, 0xEE);
      isptest::StageRunner runner;
      runner.Run(16, img, raw, 0, phase);
      for (int r = 0; r < size.second; ++r)
        for (int c = 0; c < size.first; ++c) {
          // Channels count 0 blue, 1 green, 2 red, which maps them to 10, 20 and 30.
          const int expected = 10 * (1 + isptest::BayerChannel(phase, r, c));
          ASSERT_EQ(expected, raw[r * size.first + c]) << size.first << "x" << size.second << " phase " << phase;
        }
    }
}

TEST_F(RawStagesTest, BorderRepairCopiesTheFirstRowAndColumnInside) {
  for (int band : {2, 4}) {
    const int code = band == 4 ? 69 : 70;
    const RgbImage img = isptest::NoisyScene(2 * band + 7, 2 * band + 5, band, 60);
    const RgbImage out = stage_.Rgb(code, img);
    for (int r = 0; r < img.height; ++r)
      for (int c = 0; c < img.width; ++c) {
        // Clamping gives the source of each pixel: with band 2 and 9 rows, row 0 reads row 2 and
        // row 8 reads row 6. Inside the band a pixel is its own source, which is why a second pass
        // changes nothing.
        const int sr = std::min(std::max(r, band), img.height - 1 - band);
        const int sc = std::min(std::max(c, band), img.width - 1 - band);
        for (int k = 0; k < 3; ++k) ASSERT_EQ(img.Px(sr, sc)[k], out.Px(r, c)[k]) << code << " at " << r << "," << c;
      }
    EXPECT_EQ(out.bytes, stage_.Rgb(code, out).bytes) << "twice is once";
    const RgbImage small = isptest::NoisyScene(2 * band + 1, 2 * band + 1, 3, 60);
    EXPECT_EQ(small.bytes, stage_.Rgb(code, small).bytes) << "too small for the band";
  }
}
