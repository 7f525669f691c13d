// Lens shading, colour-shading grids and raw levels on the raw plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/CpuLevels.h"
#include "tests/engine/isp/ColourStageFixture.h"

namespace {

class RawShadingTest : public isptest::ColourStageTest {
 protected:
  // "<prefix>_0=value" ... "<prefix>_<count - 1>=value".
  static std::string Grid(const char* prefix, int count, const char* value) {
    std::string text;
    for (int n = 0; n < count; ++n) text += std::string(prefix) + "_" + std::to_string(n) + "=" + value + "\n";
    return text;
  }
  // What each code 0-255 becomes through raw stage `code` whose gains are 1 everywhere: a
  // frame of `width` x `height` holding the codes in turn.
  std::vector<int> Mapping(int code, int width, int height) {
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i % 256);
    const std::vector<uint8_t> before = raw;
    RunRaw(code, raw, width, height);
    std::vector<int> out(256, -1);
    for (size_t i = 0; i < raw.size(); ++i) {
      if (out[before[i]] >= 0) {
        EXPECT_EQ(out[before[i]], raw[i]) << "stage " << code << ": one code, one result";
      }
      out[before[i]] = raw[i];
    }
    return out;
  }
};

}  // namespace

TEST_F(RawShadingTest, LinearStagesLoseLevelsThroughSquareAndRoot) {
  struct Probe { int in, out; };
  const std::vector<Probe> lens = {{0, 0}, {15, 0}, {16, 15}, {50, 47}, {128, 127}, {255, 255}};
  const std::vector<Probe> colour = {{11, 0}, {12, 15}, {16, 15}, {19, 15}, {20, 22}, {50, 50}, {100, 99}, {128, 127}, {255, 255}};
  UseSettings("", Grid("NCS0", 256, "1") + Grid("NCS1", 256, "1") + Grid("NCS2", 256, "1"));
  const std::vector<int> grid74 = Mapping(74, 64, 48), grid77 = Mapping(77, 640, 480), grid80 = Mapping(80, 640, 480);
  for (const Probe& p : lens) EXPECT_EQ(p.out, grid74[p.in]) << "74: " << p.in;
  for (const Probe& p : colour) EXPECT_EQ(p.out, grid77[p.in]) << "77: " << p.in;
  for (int v = 0; v < 256; ++v) EXPECT_EQ(v, grid80[v]) << "80: " << v;
}

TEST_F(RawShadingTest, LensSurfaceDarkensAwayFromItsVertex) {
  // Defaults: P = 1 + u + v + u^2 + v^2, vertex (0, 0) with P 1; the cell at u = 1 has P 3.
  for (int exposure : {0, 1}) {
    info_.ExposureIndex = exposure;  // above L4_A = 0: the square root of the gain
    std::vector<uint8_t> raw(8 * 4, 90);
    RunRaw(68, raw, 8, 4);
    EXPECT_EQ(90, raw[0]);
    EXPECT_EQ(90, raw[8 + 1]);
    EXPECT_EQ(exposure ? 51 : 30, raw[2]) << exposure;
    EXPECT_EQ(exposure ? 51 : 30, raw[8 + 3]) << exposure;
  }
  // A surface highest in the middle: gain 1 at its vertex cell, more towards the corners.
  UseSettings("", "LS_A=100\nLS_B=8\nLS_C=4\nLS_D=-1\nLS_E=-1\n");
  info_.ExposureIndex = 0;
  std::vector<uint8_t> raw(16 * 8, 50);
  RunRaw(68, raw, 16, 8);
  EXPECT_EQ(50, raw[2 * 16 + 8]);  // vertex u = 4, v = 2
  EXPECT_GT(raw[0], 50);
}

TEST_F(RawShadingTest, LensSurfaceShadesEveryCellAtEverySize) {
  // A surface highest in the middle whose corners drop to 0 and below (gains without bound there),
  // with and without the square root, on the samples (68) and their squares (72); odd sizes end
  // in half cells. The surface written out per sample.
  UseSettings("", "LS_A=220\nLS_B=1.5\nLS_C=2.25\nLS_D=-0.1\nLS_E=-0.125\n");
  const double a = 220, b = 1.5, c = 2.25, d = -0.1, e = -0.125;
  const auto q = [](double v) { return v <= 0 ? 0 : (v >= 255 ? 255 : static_cast<int>(v)); };
  const auto surface = [&](double u, double v) { return a + b * u + c * v + d * (u * u) + e * (v * v); };
  const double vertex = q(surface(7, 9));  // trunc(-B / 2D), trunc(-C / 2E)
  std::mt19937 gen(37);
  for (const std::pair<int, int>& size : {std::pair<int, int>{101, 37}, {160, 48}})
    for (int code : {68, 72})
      for (int exposure : {0, 100}) {
        info_.ExposureIndex = exposure;
        const bool root = exposure > (code == 68 ? 0 : 62);
        const int w = size.first, h = size.second;
        std::vector<uint8_t> input(static_cast<size_t>(w) * h);
        for (uint8_t& v : input) v = static_cast<uint8_t>(gen() % 256);
        std::vector<uint8_t> want = input;
        for (int i = 0; i < h; ++i)
          for (int j = 0; j < w; ++j) {
            double gain = vertex / q(surface(j / 2, i / 2));
            if (root) gain = std::sqrt(gain);
            uint8_t& out = want[static_cast<size_t>(i) * w + j];
            if (code == 68) {
              out = static_cast<uint8_t>(q(out * gain));
            } else {
              const int square = q(255 * (out / 255.0) * (out / 255.0));
              out = static_cast<uint8_t>(q(std::sqrt(q(square * gain) / 255.0) * 255));
            }
          }
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          const ScopedCpuLimit cpu(level);
          std::vector<uint8_t> raw = input;
          RunRaw(code, raw, w, h);
          EXPECT_EQ(raw, want) << "stage " << code << " exposure " << exposure << " " << w << " x " << h << " "
                               << CpuLevelName(level);
        }
      }
}

TEST_F(RawShadingTest, FlatSurfaceTermsHaveNoVertex) {
  // D = 0 and E = 0 would put the vertex at infinity: it is taken at 0.
  UseSettings("", "LS_A=10\nLS_B=-1\nLS_C=-1\nLS_D=0\nLS_E=0\n");
  for (const auto& c : {std::make_pair(68, 40), std::make_pair(72, 39)}) {  // 72 loses a level in its square
    std::vector<uint8_t> raw(8 * 8, 40);
    RunRaw(c.first, raw, 8, 8);
    EXPECT_EQ(c.second, raw[0]) << c.first;  // P(0, 0) = 10 is the vertex value: gain 1
  }
}

TEST_F(RawShadingTest, LensGridGainIsLimited) {
  UseSettings("", Grid("NLS", 192, "3"));
  std::vector<uint8_t> raw(64 * 48, 100);
  RunRaw(74, raw, 64, 48);  // acts as 2.0: Root[trunc(2 x Sq-real[100])]
  EXPECT_EQ(static_cast<int>(255 * std::sqrt(static_cast<int>(2 * (100 / 255.0) * (100 / 255.0) * 255) / 255.0)), raw[0]);
}

TEST_F(RawShadingTest, LensGridBlendsEveryWholeCellAtEverySize) {
  // Random nodes, some past the limit; frames that are and are not multiples of the blocks, odd
  // sizes leaving their last column and row alone. The blend written out per sample.
  std::mt19937 gen(31);
  double node[192];
  std::string settings = "NLS_G=2.2\n";
  for (int k = 0; k < 192; ++k) {
    node[k] = 0.5 + (gen() % 1000) / 500.0;
    char line[48];
    std::snprintf(line, sizeof line, "NLS_%d=%.17g\n", k, node[k]);
    settings += line;
  }
  UseSettings("", settings);
  for (const std::pair<int, int>& size : {std::pair<int, int>{640, 480}, {333, 125}, {101, 37}}) {
    const int w = size.first, h = size.second, cw = w / 16, ch = h / 12;
    std::vector<uint8_t> input(static_cast<size_t>(w) * h);
    for (uint8_t& v : input) v = static_cast<uint8_t>(gen() % 256);
    std::vector<uint8_t> want = input;
    for (int i = 0; i + 1 < h; i += 2)
      for (int j = 0; j + 1 < w; j += 2) {
        const int r = std::min(i / ch, 11), c = std::min(j / cw, 15);
        const int below = std::min(r + 1, 11), right = std::min(c + 1, 15);
        const int dy = r == 11 ? 0 : i - r * ch, dx = c == 15 ? 0 : j - c * cw;
        double gain = (((cw - dx) * node[16 * r + c] + dx * node[16 * r + right]) * (ch - dy) +
                       ((cw - dx) * node[16 * below + c] + dx * node[16 * below + right]) * dy) /
                      (static_cast<double>(cw) * ch);
        gain = std::min(gain, 2.2);
        for (int k = 0; k < 4; ++k) {
          uint8_t& out = want[static_cast<size_t>(i + k / 2) * w + j + k % 2];
          const double square = (out / 255.0) * (out / 255.0) * 255;
          const double v = square * gain;
          const int q = v <= 0 ? 0 : (v >= 255 ? 255 : static_cast<int>(v));
          out = static_cast<uint8_t>(255 * std::sqrt(q / 255.0));
        }
      }
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      const ScopedCpuLimit cpu(level);
      std::vector<uint8_t> raw = input;
      RunRaw(74, raw, w, h);
      EXPECT_EQ(raw, want) << w << " x " << h << " " << CpuLevelName(level);
    }
  }
}

TEST_F(RawShadingTest, ColourGridAppliesEachColoursGainByPhase) {
  UseSettings("", Grid("NCS0", 256, "2") + Grid("NCS1", 256, "1") + Grid("NCS2", 256, "1"));
  info_.BayerPhase = 1;  // red at row 0, column 1
  std::vector<uint8_t> raw(640 * 480, 100);
  RunRaw(80, raw, 640, 480);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(r % 2 == 0 && c % 2 == 1 ? 200 : 100, raw[r * 640 + c]) << r << "," << c;
}

TEST_F(RawShadingTest, ColourGridFollowsItsSettingsFromCallToCall) {
  // The grids of a file read before come back without the keys being read again: a changed file
  // (one node, or all), a file changed back, and the same text in another file each give their own
  // gains on the next call.
  struct Step { std::string red; int want; };
  const Step steps[] = {
      {Grid("NCS0", 256, "2"), 200},
      {"NCS0_0=1.5\n" + Grid("NCS0", 256, "2"), 150},  // the first of two equal keys counts
      {Grid("NCS0", 256, "0.5"), 50},
      {Grid("NCS0", 256, "2"), 200},
  };
  const std::string rest = Grid("NCS1", 256, "1") + Grid("NCS2", 256, "1");
  info_.BayerPhase = 1;  // red at row 0, column 1
  for (int pass = 0; pass < 2; ++pass)
    for (const Step& step : steps) {
      UseSettings("", step.red + rest);
      std::vector<uint8_t> raw(640 * 480, 100);
      RunRaw(80, raw, 640, 480);
      EXPECT_EQ(step.want, raw[1]) << "pass " << pass << ", red " << step.want;
      EXPECT_EQ(100, raw[0]);
    }
}

TEST_F(RawShadingTest, ColourGridPartialLastColumnKeepsItsRowsLastNode) {
  // 800 wide: 13 nodes a row at 64-pixel spacing, the last cell column half as wide. Its right
  // edge blends towards node 12 of its own row, not node 0 of the next row.
  // The first of two equal keys counts: the two nodes come before the grid.
  UseSettings("", "NCS0_12=2\nNCS0_13=0.5\n" + Grid("NCS0", 256, "1") + Grid("NCS1", 256, "1") + Grid("NCS2", 256, "1"));
  std::vector<uint8_t> raw(800 * 600, 100);
  RunRaw(80, raw, 800, 600);
  EXPECT_EQ(200, raw[798]);  // red of the top row's last cell
  EXPECT_EQ(100, raw[799]);
  // The partial bottom node row lies past the 256 nodes: every sample still gets a gain.
  EXPECT_EQ(100, raw[599 * 800 + 1]);
}

TEST_F(RawShadingTest, ColourGridBlendsItsFourNodesAtEverySize) {
  // Every node of each grid its own gain m / 64 (exact in the text and in a double).
  auto gain = [](int grid, int n) { return (32 + (n * 37 + grid * 11) % 97) / 64.0; };
  std::string nodes;
  for (int g = 0; g < 3; ++g)
    for (int n = 0; n < 256; ++n) {
      char line[40];
      std::snprintf(line, sizeof line, "NCS%d_%d=%.6f\n", g, n, gain(g, n));
      nodes += line;
    }
  UseSettings("", nodes);
  auto limit = [](double v) { return v <= 0 ? 0.0 : (v >= 255 ? 255.0 : v); };
  auto byte = [&](double v) { return static_cast<int>(limit(v)); };
  struct Size {
    int width, height, xs, ys, phase;
  } sizes[] = {{640, 480, 6, 5, 0}, {800, 600, 6, 5, 1}, {1600, 1200, 7, 6, 2}, {1024, 1100, 6, 6, 3},
               {320, 2048, 5, 4, 1}};  // the last: 128 node rows wanted, 23 there
  for (const Size& z : sizes) {
    const int npr = (z.width >> z.xs) + 1;
    // Node (r, c): a column past the row's last node keeps that node; a node past the 256 is the
    // one above it, as often as needed.
    auto node = [&](int g, int r, int c) {
      if (c > npr - 1) c = npr - 1;
      while (r * npr + c > 255) --r;
      return gain(g, r * npr + c);
    };
    std::vector<uint8_t> input(static_cast<size_t>(z.width) * z.height);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>((i * 7919) >> 3);
    info_.BayerPhase = z.phase;
    for (int code : {77, 80}) {
      std::vector<uint8_t> raw = input;
      RunRaw(code, raw, z.width, z.height);
      for (int y = 0; y < z.height; ++y)
        for (int x = 0; x < z.width; ++x) {
          const int i = y & ~1, j = x & ~1, r = i >> z.ys, c = j >> z.xs;
          const int dy = i - (r << z.ys), dx = j - (c << z.xs), ry = (1 << z.ys) - dy, rx = (1 << z.xs) - dx;
          const int channel = 2 - isptest::BayerChannel(z.phase, y, x);  // grid 0 red, 1 green, 2 blue
          const double g = limit((rx * ry * node(channel, r, c) + dx * ry * node(channel, r, c + 1) +
                                  rx * dy * node(channel, r + 1, c) + dx * dy * node(channel, r + 1, c + 1)) /
                                 double(1 << (z.xs + z.ys)));
          const double e = input[size_t(y) * z.width + x] / 255.0;
          const int want = code == 80 ? byte(input[size_t(y) * z.width + x] * g + 0.5)
                                      : byte(std::sqrt(byte(limit(e * e * 255) * g + 0.5) / 255.0) * 255);
          ASSERT_EQ(want, raw[size_t(y) * z.width + x])
              << code << " at " << z.width << "x" << z.height << " (" << y << "," << x << ")";
        }
    }
  }
}

TEST_F(RawShadingTest, ColourGridMissingNodesAndUnknownWidths) {
  std::vector<uint8_t> raw(640 * 480, 100);
  RunRaw(80, raw, 640, 480);  // every node missing: gain 0
  for (uint8_t s : raw) ASSERT_EQ(0, s);
  std::vector<uint8_t> odd(650 * 20, 100);
  RunRaw(80, odd, 650, 20);  // a width without a spacing: unchanged
  for (uint8_t s : odd) ASSERT_EQ(100, s);
}

TEST_F(RawShadingTest, RawBlackLevels) {
  // 44: defaults leave the plane; B0_B 16 takes 16 off every sample.
  std::vector<uint8_t> raw(16 * 16);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> before = raw;
  RunRaw(44, raw, 16, 16);
  EXPECT_EQ(before, raw);
  UseSettings("B0_B=16\n");
  RunRaw(44, raw, 16, 16);
  for (size_t i = 0; i < raw.size(); ++i) ASSERT_EQ(before[i] > 16 ? before[i] - 16 : 0, raw[i]) << i;

  // 3: cell means from 20 up with many bright cells: black points at most 19.
  std::vector<uint8_t> frame(64 * 64);
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 64; ++c) {
      const int cell = (r / 2) * 32 + c / 2;
      frame[r * 64 + c] = static_cast<uint8_t>(cell < 300 ? 255 : 20 + (cell % 230));
    }
  std::vector<uint8_t> stretched = frame;
  RunRaw(3, stretched, 64, 64);
  for (size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] == 20 || frame[i] == 255) {
      ASSERT_EQ(frame[i] == 20 ? 1 : 255, stretched[i]);
    }
  }
  // Cell means from 0 to 255: L = -1, t(m) = (m + 1) x 255 / 256.
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 64; ++c) {
      const int cell = (r / 2) * 32 + c / 2;
      frame[r * 64 + c] = static_cast<uint8_t>(cell < 300 ? 255 : (cell * 7) % 256);
    }
  stretched = frame;
  RunRaw(3, stretched, 64, 64);
  for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ((frame[i] + 1) * 255 / 256, stretched[i]) << i;
}
