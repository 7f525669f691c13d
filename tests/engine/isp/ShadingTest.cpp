// Colour shading on the raw plane, the saturation curve and the chroma smoothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/isp/RawCells.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/isp/ColourStageFixture.h"

#ifdef VYN_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using isptest::RgbImage;

namespace {

// Runs colour stages by number on small frames and compares the resulting bytes with constants or
// with a slow per-sample formula written out in the test. Raw tests set the cell layout in
// info_.BayerPhase and the keys through UseSettings, then RunRaw rewrites a plane of one byte per
// sample; the RGB tests use Run on an RgbImage in the same way. Both overwrite the image they are
// given, so a test that needs the input again copies it first. Layout and settings must be in
// place before the run they are meant for.
class ShadingTest : public isptest::ColourStageTest {};

// Root and Square both truncate, so they do not undo each other: 100 squares to 39, and the root
// of 39 is 99. A gain of 1 can therefore still lower a sample by one, which is why expected values
// go through both functions.
int Root(int v) { return static_cast<int>(255 * std::sqrt(v / 255.0)); }
int Square(int v) { return static_cast<int>(255 * (v / 255.0) * (v / 255.0)); }
// Truncates rather than rounds: 97.5 becomes 97. Expectations for stages that round add 0.5 before
// calling it.
int Clamp(double r) { return r <= 0 ? 0 : (r >= 255 ? 255 : static_cast<int>(r)); }

// The chroma smoothing by direct 25-term window sums: inside the two-pixel border each pixel's
// blue and red become G plus the mean of the window's B - G and R - G, truncated toward zero.
RgbImage DirectChromaSmoothing(const RgbImage& input) {
  // The copy supplies the untouched two-pixel border and the greens. The windows below read input,
  // not want, so a pixel already smoothed does not leak into its neighbours' sums.
  RgbImage want = input;
  for (int y = 2; y < input.height - 2; ++y)
    for (int x = 2; x < input.width - 2; ++x) {
      int db = 0, dr = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const uint8_t* p = input.Px(y + dy, x + dx);
          db += p[0] - p[1];
          dr += p[2] - p[1];
        }
      const int g = input.Px(y, x)[1];
      // Integer division drops the fraction on both sides of zero, so sums from -24 to 24 leave
      // the byte equal to G. The clamp is needed because G plus the mean can leave the byte range.
      want.Px(y, x)[0] = static_cast<uint8_t>(std::clamp(g + db / 25, 0, 255));
      want.Px(y, x)[2] = static_cast<uint8_t>(std::clamp(g + dr / 25, 0, 255));
    }
  return want;
}

}  // namespace

// With no settings given, only red and blue may change, whichever of the four layouts is in use.
// The frame is flat at 10, so each output byte shows the gain at its cell directly.
TEST_F(ShadingTest, PolynomialDefaultsDarkenTheTopLeftAndLiftTheLastCell) {
  for (int phase = 0; phase < 4; ++phase) {
    info_.BayerPhase = phase;
    std::vector<uint8_t> raw(640 * 480, 10);
    RunRaw(66, raw, 640, 480);
    for (int r = 478; r < 480; ++r)
      for (int c = 638; c < 640; ++c) {
        const int channel = isptest::BayerChannel(phase, r, c);
        // 15.9441 x 10 = 159.441, truncated to 159. The gain belongs to the last cell of a 640 x
        // 480 frame, row 239 and column 319 counted in cells, so another frame size would need
        // another number.
        const uint8_t expected = channel == 1 ? 10 : Clamp(15.9441 * 10);
        EXPECT_EQ(expected, raw[static_cast<size_t>(r) * 640 + c]) << "phase " << phase << " channel " << channel;
      }
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        EXPECT_EQ(isptest::BayerChannel(phase, r, c) == 1 ? 10 : 0, raw[static_cast<size_t>(r) * 640 + c]);
  }
}

TEST_F(ShadingTest, PolynomialSurfacesByCellPosition) {
  // Red gain 1 + 0.5 j, blue 2 - 0.25 i; stage 71 multiplies the linearised sample.
  UseSettings("", "CS0_A=1\nCS0_B=0.5\nCS0_C=0\nCS0_D=0\nCS0_E=0\nCS1_A=2\nCS1_B=0\nCS1_C=-0.25\nCS1_D=0\nCS1_E=0\n");
  info_.BayerPhase = 0;
  for (int code : {66, 71}) {
    std::vector<uint8_t> raw(8 * 7, 100);  // odd height: the last row is no whole cell
    RunRaw(code, raw, 8, 7);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) {
        // Positions count 2 x 2 cells, not pixels: A is the constant, B goes with the cell column
        // j and C with the cell row i. In the last column red gets 1 + 0.5 x 3 = 2.5.
        const double gr = 1 + 0.5 * j, gb = 2 - 0.25 * i;
        // For gain 2.5, stage 66 gives 250. Stage 71 squares 100 to 39, truncates 97.5 to 97 and
        // takes the root, 157.
        const int red = code == 66 ? Clamp(gr * 100) : Root(Clamp(gr * Square(100)));
        const int blue = code == 66 ? Clamp(gb * 100) : Root(Clamp(gb * Square(100)));
        EXPECT_EQ(red, raw[(2 * i) * 8 + 2 * j]) << code << " cell " << i << "," << j;
        EXPECT_EQ(blue, raw[(2 * i + 1) * 8 + 2 * j + 1]) << code << " cell " << i << "," << j;
        EXPECT_EQ(100, raw[(2 * i) * 8 + 2 * j + 1]);
      }
    for (int c = 0; c < 8; ++c) EXPECT_EQ(100, raw[6 * 8 + c]) << code;
  }
}

TEST_F(ShadingTest, GridDefaultsAndBlending) {
  // Defaults: s becomes Root[Sq[s]] on red and blue (128 becomes 127).
  info_.BayerPhase = 2;
  std::vector<uint8_t> raw(64 * 48, 128);
  RunRaw(73, raw, 64, 48);
  for (int r = 0; r < 48; ++r)
    for (int c = 0; c < 64; ++c)
      ASSERT_EQ(isptest::BayerChannel(2, r, c) == 1 ? 128 : 127, raw[r * 64 + c]) << r << "," << c;

  // Node 0 at 2, node 1 at 4: the first block's cells blend between them along the row; the
  // last block holds node 191 alone.
  std::string grid = "NCS0_0=2\nNCS0_1=4\nNCS0_16=2\nNCS0_17=4\nNCS0_191=0.5\n";
  // Nodes are numbered 16 to a row, so 16 and 17 lie directly below 0 and 1. They repeat the
  // values above them, which leaves the first block's gain varying along the row only.
  UseSettings("", grid);
  info_.BayerPhase = 0;
  std::vector<uint8_t> frame(640 * 480, 100);
  RunRaw(73, frame, 640, 480);
  for (int x = 0; x < 40; x += 2) {
    // A block is 640 / 16 = 40 wide and 480 / 12 = 40 high, hence the divisor 1600. On row 0 the
    // upper nodes take the whole vertical weight of 40; at x = 20 the gain is 40 x (20 x 2 + 20 x
    // 4) / 1600 = 3.
    const double gain = (40 * ((40 - x) * 2.0 + x * 4.0)) / 1600.0;
    EXPECT_EQ(Root(Clamp(gain * Square(100))), frame[x]) << x;
  }
  // Node 191 is 11 x 16 + 15, the last of the 12 rows of 16. It has no neighbour to the right or
  // below, so its 0.5 holds over the whole block: 19.5 is cut to 19 and its root is 69.
  EXPECT_EQ(Root(Clamp(0.5 * Square(100))), frame[478 * 640 + 638]);
  EXPECT_EQ(Root(Clamp(1.0 * Square(100))), frame[479 * 640 + 639]);  // blue: its grid is 1.0
}

TEST_F(ShadingTest, GridOnFramesThatAreNoMultipleOfTheBlocks) {
  // Too small for blocks: unchanged. Other sizes: every sample within the frame, the remainder
  // taking the last block's gains, which do not vary across it.
  std::vector<uint8_t> tiny(15 * 11, 128);
  // At 15 x 11 both 15 / 16 and 11 / 12 are 0 in whole numbers, so there is no block size to
  // divide positions by.
  const std::vector<uint8_t> before = tiny;
  RunRaw(73, tiny, 15, 11);
  EXPECT_EQ(before, tiny);
  UseSettings("", "NCS0_191=2\n");
  for (const auto& size : {std::make_pair(800, 600), std::make_pair(50, 37), std::make_pair(33, 25)}) {
    std::vector<uint8_t> raw(static_cast<size_t>(size.first) * size.second, 100);
    RunRaw(73, raw, size.first, size.second);
    const int w = size.first, h = size.second;
    // For 50 x 37 this is row 34, column 48. Blocks are 3 x 3 there, so column 48 lies past the
    // sixteenth block and must still take node 191. The index meets a red sample only when red is
    // the cell's top-left, which this test takes from the fixture's initial layout.
    const int lastRed = (h / 2 - 1) * 2 * w + (w / 2 - 1) * 2;  // top-left of the last whole cell
    EXPECT_EQ(Root(Clamp(2 * Square(100))), raw[lastRed]) << w << "x" << h;
  }
}

TEST_F(ShadingTest, ColourGridsBlendEveryCellInEveryPhase) {
  // Random node gains with one below 0 and one above 255, two grid spacings, an odd height, all
  // four layouts; the blend written out per sample, on the samples (80) and their squares (77).
  std::mt19937 gen(29);
  double grid[3][256];
  std::string settings;
  const char* names[3] = {"NCS0", "NCS1", "NCS2"};
  for (int g = 0; g < 3; ++g)
    for (int n = 0; n < 256; ++n) {
      // Gains run from 0.3 to 2.52. The generator has a fixed seed, so the same grids and frames
      // come back on every run, as long as the order of the draws stays the same.
      grid[g][n] = 0.3 + (gen() % 1000) / 450.0;
      // Node 3 is in the first row of nodes and node 14 right below it, since both frame sizes
      // have 11 nodes to a row. Both therefore fall inside the frames and make the limits on the
      // blended gain matter.
      if (g == 0 && n == 3) grid[g][n] = -1;
      if (g == 2 && n == 14) grid[g][n] = 300;
      char line[64];
      // Seventeen significant digits bring a double back exactly, so the stage can blend the very
      // values the reference holds.
      std::snprintf(line, sizeof line, "%s_%d=%.17g\n", names[g], n, grid[g][n]);
      settings += line;
    }
  UseSettings("", settings);
  const auto limit = [](double v) { return v <= 0 ? 0.0 : (v >= 255 ? 255.0 : v); };
  for (const std::pair<int, int>& size : {std::pair<int, int>{320, 37}, {640, 70}}) {
    // xs and ys are shifts: nodes stand 32 x 16 pixels apart in the 320-wide frame and 64 x 32 in
    // the 640-wide one.
    const int w = size.first, h = size.second, xs = w == 320 ? 5 : 6, ys = w == 320 ? 4 : 5;
    const int npr = (w >> xs) + 1;
    const auto node = [&](int g, int r, int c) {
      const int column = c < npr ? c : npr - 1;
      // The row limit keeps the index at 255 or below for any column, so a lookup cannot run past
      // the 256 values of a grid.
      return grid[g][std::min(r, (255 - column) / npr) * npr + column];
    };
    std::vector<uint8_t> input(static_cast<size_t>(w) * h);
    for (uint8_t& v : input) v = static_cast<uint8_t>(gen() % 256);
    for (int phase = 0; phase < 4; ++phase)
      for (int code : {80, 77}) {
        info_.BayerPhase = phase;
        CellSites sites;
        ASSERT_TRUE(CellSitesOf(phase, sites));
        std::vector<uint8_t> want = input;
        for (int i = 0; i < h; ++i)
          for (int j = 0; j < w; ++j) {
            // Clearing the low bit takes the position of the cell's top-left, so all four samples
            // of a cell use the same blend weights and differ only in their grid. Rows 36 and 37
            // would share one position, so the odd last row is shaded too.
            const int r = (i & ~1) >> ys, c = (j & ~1) >> xs;
            const int dy = (i & ~1) - (r << ys), dx = (j & ~1) - (c << xs);
            const int site = (i & 1) * 2 + (j & 1);
            // A site is row x 2 + column within the cell. Whatever is neither red nor blue is
            // green and takes the middle grid, unlike in stage 73, where green is left alone.
            const int g = site == sites.red ? 0 : (site == sites.blue ? 2 : 1);
            const int rx = (1 << xs) - dx, ry = (1 << ys) - dy;
            // The four weights add up to 1 << (xs + ys). In the 320-wide frame, column 40 has c =
            // 1, dx = 8 and rx = 24, so the left node counts three times the right one.
            const double sum = rx * ry * node(g, r, c) + dx * ry * node(g, r, c + 1) + rx * dy * node(g, r + 1, c) +
                               dx * dy * node(g, r + 1, c + 1);
            const double gain = limit(sum / (1 << (xs + ys)));
            uint8_t& out = want[static_cast<size_t>(i) * w + j];
            const double e = out / 255.0;
            if (code == 80) {
              out = static_cast<uint8_t>(Clamp(out * gain + 0.5));
            } else {
              // The square keeps its fraction until after the gain and is then rounded, so Square
              // and Root alone would not match. Sample 100 with gain 2.2: 39.216 x 2.2 + 0.5 gives
              // 86 and a root of 148, while starting from 39 would give 85 and 147.
              const double q = Clamp(limit(e * e * 255) * gain + 0.5) / 255.0;
              out = static_cast<uint8_t>(Clamp(limit(std::sqrt(q) * 255)));
            }
          }
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          const ScopedCpuLimit cpu(level);
          // A fresh copy for each level, since RunRaw works in place and a second pass would shade
          // an already shaded plane.
          std::vector<uint8_t> raw = input;
          RunRaw(code, raw, w, h);
          EXPECT_EQ(raw, want) << "stage " << code << " phase " << phase << " " << w << " x " << h << " "
                               << CpuLevelName(level);
        }
      }
  }
}

TEST_F(ShadingTest, BlockGridShadesRedAndBlueOfEveryWholeCellInEveryPhase) {
  // Random red and blue nodes; frames that are and are not multiples of the blocks, odd sizes
  // leaving their last column and row alone; all four layouts. The blend written out per sample.
  std::mt19937 gen(41);
  double node[2][192];
  std::string settings;
  for (int g = 0; g < 2; ++g)
    for (int k = 0; k < 192; ++k) {
      node[g][k] = 0.5 + (gen() % 1000) / 400.0;
      char line[48];
      std::snprintf(line, sizeof line, "NCS%d_%d=%.17g\n", g, k, node[g][k]);
      settings += line;
    }
  UseSettings("", settings);
  for (const std::pair<int, int>& size : {std::pair<int, int>{640, 480}, {333, 125}, {101, 37}}) {
    // Whole-number division leaves a remainder: 333 x 125 has blocks of 20 x 10, covering 320 x
    // 120, and 101 x 37 has blocks of 6 x 3, whose odd height puts block edges inside cells.
    const int w = size.first, h = size.second, bw = w / 16, bh = h / 12;
    std::vector<uint8_t> input(static_cast<size_t>(w) * h);
    for (uint8_t& v : input) v = static_cast<uint8_t>(gen() % 256);
    for (int phase = 0; phase < 4; ++phase) {
      info_.BayerPhase = phase;
      CellSites sites;
      ASSERT_TRUE(CellSitesOf(phase, sites));
      std::vector<uint8_t> want = input;
      for (int i = 0; i + 1 < h; i += 2)
        for (int j = 0; j + 1 < w; j += 2) {
          // The limits hand the remainder to the last block: in the 101-wide frame column 98 gives
          // 98 / 6 = 16, which becomes 15.
          const int r = std::min(i / bh, 11), c = std::min(j / bw, 15);
          const int below = std::min(r + 1, 11), right = std::min(c + 1, 15);
          // In the last row or column both nodes of the pair are the same, so the offset has no
          // effect on the blend. Zero also keeps bw - x from turning negative in the remainder,
          // where j - c * bw can exceed bw.
          const int y = r == 11 ? 0 : i - r * bh, x = c == 15 ? 0 : j - c * bw;
          for (int g = 0; g < 2; ++g) {
            const double* n = node[g];
            const double gain = ((bh - y) * ((bw - x) * n[16 * r + c] + x * n[16 * r + right]) +
                                 y * ((bw - x) * n[16 * below + c] + x * n[16 * below + right])) /
                                (static_cast<double>(bw) * bh);
            const int site = g == 0 ? sites.red : sites.blue;
            // Blend weights come from the cell's top-left, but the sample changed is the colour's
            // own: site 3, for example, is one row down and one column right.
            uint8_t& out = want[static_cast<size_t>(i + site / 2) * w + j + site % 2];
            out = static_cast<uint8_t>(Root(Clamp(gain * Square(out))));
          }
        }
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        const ScopedCpuLimit cpu(level);
        std::vector<uint8_t> raw = input;
        RunRaw(73, raw, w, h);
        EXPECT_EQ(raw, want) << "phase " << phase << " " << w << " x " << h << " " << CpuLevelName(level);
      }
    }
  }
}

TEST_F(ShadingTest, SaturationCurve) {
  struct Case { const char* settings; uint8_t in[3], out[3]; };
  // Bytes are in B, G, R order. The expected values fit weight x (B + G + R) / sum of weights,
  // truncated: 255 x 255 / 275 = 236 and 10 x 255 / 275 = 9. In the last case the weights are
  // equal, so each byte is 317 / 3 = 105.
  const Case cases[] = {
      {"", {0, 0, 0}, {0, 0, 0}},
      {"", {0, 0, 255}, {9, 9, 236}},                  // (r 255, g 0, b 0): weights 255, 10, 10
      {"S0_A=1\nS0_B=0\n", {17, 99, 201}, {17, 99, 201}},
      {"S0_A=1\nS0_B=-300\n", {17, 99, 201}, {0, 0, 0}},  // every weight 0
      {"S0_A=nan\nS0_B=2147483647\n", {17, 99, 201}, {105, 105, 105}},
  };
  for (const Case& c : cases) {
    UseSettings(c.settings);
    RgbImage img = isptest::Flat(2, 2, c.in[0], c.in[1], c.in[2]);
    Run(7, img);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.out[k], img.bytes[k]) << c.settings << " byte " << k;
  }
}

TEST_F(ShadingTest, ChromaSmoothingMatchesADirectWindowSum) {
  // A 5 x 5 image has a single pixel inside the border. The 4-wide one has none, so it must come
  // back unchanged.
  for (const auto& size : {std::make_pair(5, 5), std::make_pair(9, 6), std::make_pair(37, 23), std::make_pair(4, 9)}) {
    const RgbImage input = isptest::Noise(size.first, size.second, 9);
    RgbImage img = input;
    Run(12, img);
    EXPECT_EQ(img.bytes, DirectChromaSmoothing(input).bytes) << size.first << " x " << size.second;
  }
  // A window sum of -26 truncates toward zero: G - 1.
  RgbImage img = isptest::Flat(5, 5, 100, 100, 100);
  img.Px(0, 0)[0] = 74;
  Run(12, img);
  // Rounding down instead would make -26 / 25 equal -2 and give 98.
  EXPECT_EQ(99, img.Px(2, 2)[0]);
}

TEST_F(ShadingTest, ChromaSmoothingEveryFormMatchesADirectWindowSum) {
  // Rows long enough for the blocks of 64 with a tail; noise whose window sums take both signs
  // and many multiples of 25, and a saturated patch that pushes the bytes past both ends.
  for (const auto& size : {std::make_pair(68, 6), std::make_pair(64 * 3 + 9, 7)}) {
    RgbImage input = isptest::Noise(size.first, size.second, 21);
    // In the patch B - G is 245 and R - G is -10, so windows touching it get large blue sums,
    // while a green of 10 leaves red little room above 0.
    for (int y = 1; y < 4; ++y)
      for (int x = 30; x < 40; ++x) {
        uint8_t* p = input.Px(y, x);
        p[0] = 255, p[1] = 10, p[2] = 0;
      }
    const RgbImage want = DirectChromaSmoothing(input);
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      const ScopedCpuLimit cpu(level);
      RgbImage img = input;
      Run(12, img);
      EXPECT_EQ(img.bytes, want.bytes) << size.first << " x " << size.second << " " << CpuLevelName(level);
    }
  }
}

#ifdef VYN_HAVE_OPENCV
// A second check that does not share the window loop of DirectChromaSmoothing.
TEST_F(ShadingTest, ChromaSmoothingEqualsOpenCvBoxFilter) {
  const RgbImage input = isptest::Noise(61, 43, 4);
  RgbImage img = input;
  Run(12, img);
  // The matrix wraps the image's own bytes without copying, and with no row step given it takes
  // the rows as packed. The const_cast is only for the constructor's signature; bgr is read, not
  // written.
  cv::Mat bgr(input.height, input.width, CV_8UC3, const_cast<uint8_t*>(input.bytes.data()));
  cv::Mat wide, channels[3];
  // Widened before subtracting, because OpenCV's 8-bit subtraction saturates at 0 and would lose
  // every negative difference.
  bgr.convertTo(wide, CV_32SC3);
  cv::split(wide, channels);
  cv::Mat db = channels[0] - channels[1], dr = channels[2] - channels[1];
  db.convertTo(db, CV_32F);
  dr.convertTo(dr, CV_32F);
  cv::Mat sumB, sumR;
  // The last argument turns normalising off, so this yields sums, not means, and the division can
  // truncate as the stage does. Sums stay within 25 x 255 = 6375, which a float holds exactly.
  cv::boxFilter(db, sumB, CV_32F, cv::Size(5, 5), cv::Point(-1, -1), false);
  cv::boxFilter(dr, sumR, CV_32F, cv::Size(5, 5), cv::Point(-1, -1), false);
  // Within two pixels of the edge the filter makes up samples outside the image, so only the
  // interior can be compared.
  for (int y = 2; y < input.height - 2; ++y)
    for (int x = 2; x < input.width - 2; ++x) {
      const int g = input.Px(y, x)[1];
      const int b = g + static_cast<int>(std::lround(sumB.at<float>(y, x))) / 25;
      const int r = g + static_cast<int>(std::lround(sumR.at<float>(y, x))) / 25;
      ASSERT_EQ(std::clamp(b, 0, 255), img.Px(y, x)[0]) << x << "," << y;
      ASSERT_EQ(std::clamp(r, 0, 255), img.Px(y, x)[2]) << x << "," << y;
    }
}
#endif
