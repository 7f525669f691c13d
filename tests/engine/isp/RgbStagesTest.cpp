#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/isp/NoiseFilterFrame.h"
#include "engine/isp/PatchFilters.h"
#include "StageRunner.h"
#include "tests/engine/CpuLevels.h"

using isptest::RgbImage;

namespace {

// Grey bowl or dome f = centre + k (dy^2 + dx^2): every interior pixel has the same edge value
// e = 8 x (3 f) - the 24 neighbour bytes = -36 k.
RgbImage Bowl(int size, int centre, int k) {
  RgbImage img{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 3)};
  const int m = size / 2;
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c)
      for (int ch = 0; ch < 3; ++ch) img.Px(r, c)[ch] = static_cast<uint8_t>(centre + k * ((r - m) * (r - m) + (c - m) * (c - m)));
  return img;
}

// Rows alternating between two greys: no change along a row, steps of `step` down a column.
RgbImage Stripes(int w, int h, int step) {
  RgbImage img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      for (int k = 0; k < 3; ++k) img.Px(r, c)[k] = static_cast<uint8_t>(100 + (r & 1) * step);
  return img;
}

enum class Paint { Black, Green, Red };
Paint PaintOf(const uint8_t* p) {
  if (p[1] == 255) return Paint::Green;
  if (p[2] == 255) return Paint::Red;
  return Paint::Black;
}

class RgbStagesTest : public ::testing::Test {
 protected:
  RgbImage Run(int code, const RgbImage& img, const std::string& settings = "", int quality = 0) {
    stage_.Settings(settings);
    return stage_.Rgb(code, img, quality);
  }
  isptest::StageRunner stage_;
};

// The patch filters written out plainly: every distance summed over the patch in row order.
RgbImage PatchReference(const RgbImage& in, int search, bool pairs, int v, int d) {
  const int w = in.width, h = in.height;
  auto Y = [&](int r, int c) { const uint8_t* p = in.Px(r, c); return (p[0] + 2 * p[1] + p[2]) >> 2; };
  uint8_t t[kRangeTableSize];
  RangeWeightTable(v, 2, t);
  const int kind[3][3] = {{2, 1, 2}, {1, 0, 1}, {2, 1, 2}};
  RgbImage out = in;
  const int rad = search / 2, b = rad + 1;
  for (int r = b; r < h - b; ++r)
    for (int c = b; c < w - b; ++c) {
      double s[3] = {0, 0, 0}, total = 0;
      for (int dy = -rad; dy <= 0; ++dy)
        for (int dx = -rad; dx <= (dy < 0 ? rad : 0); ++dx) {
          double dist = 0;
          for (int py = -1; py <= 1; ++py)
            for (int px = -1; px <= 1; ++px) {
              int e = pairs ? std::abs(2 * Y(r + py, c + px) - Y(r + dy + py, c + dx + px) - Y(r - dy + py, c - dx + px))
                            : std::abs(Y(r + py, c + px) - Y(r + dy + py, c + dx + px));
              if (e > 255) e = 255;
              dist += static_cast<double>(static_cast<long long>(t[kind[py + 1][px + 1]]) * e * e) / (static_cast<double>(d) * d);
            }
          const double wt = std::exp(-dist);
          for (int k = 0; k < 3; ++k) s[k] += pairs ? wt * (in.Px(r + dy, c + dx)[k] + in.Px(r - dy, c - dx)[k]) : wt * in.Px(r + dy, c + dx)[k];
          total += pairs ? 2 * wt : wt;
        }
      for (int k = 0; k < 3; ++k) {
        const double m = s[k] / total;
        out.Px(r, c)[k] = static_cast<uint8_t>(m <= 0 ? 0 : (m >= 255 ? 255 : m));
      }
    }
  return out;
}

}  // namespace

TEST_F(RgbStagesTest, EdgeEnhancementWorkedNumbers) {
  struct Case { int code; std::string settings; RgbImage img; int quality; int change; };
  const Case cases[] = {
      {11, "E0_A=1\n", Bowl(5, 200, -3), 0, 48},   // e = 108: limited to 48
      {57, "E0_A=1\n", Bowl(5, 200, -3), 0, 32},   // limit E0_E, default 32
      {57, "E0_A=1\nE0_E=20\n", Bowl(5, 200, -3), 0, 20},
      {11, "E0_A=2\n", Bowl(5, 50, 3), 0, -48},    // most negative edge: 128 - limit
      {57, "E0_A=0.25\nE0_F=60\n", Bowl(5, 200, -3), 50, 13},  // halved gain: 13.5
      {57, "E0_A=0.25\nE0_F=60\n", Bowl(5, 200, -3), 60, 27},
      {57, "E0_A=0.25\nE0_F=60\n", Bowl(5, 200, -3), 256 + 50, 13},  // the quality's low byte
      {57, "E0_A=0.25\n", Bowl(5, 200, -3), -5, 27},  // E0_F 0: never halved
      {11, "E0_A=1e400\n", Bowl(5, 200, -3), 0, 0},  // no finite number: read as 0
      {11, "E0_A=1e300\n", Bowl(5, 200, -3), 0, 48},
      // A negative limit turns the edges round, its map bytes clamped to 0 and 255; the
      // limit's extremes give what any limit beyond 256 gives.
      {57, "E0_A=1\nE0_E=-1000\n", Bowl(5, 200, -3), 0, -128},
      {57, "E0_A=1\nE0_E=-2147483648\n", Bowl(5, 200, -3), 0, -128},
      {57, "E0_A=2\nE0_E=-2147483648\n", Bowl(5, 50, 3), 0, 127},
      {57, "E0_A=1\nE0_E=2147483647\n", Bowl(5, 200, -3), 0, 55},  // 200 + 108, clamped
  };
  for (const Case& c : cases) {
    const RgbImage out = Run(c.code, c.img, c.settings, c.quality);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(c.img.Px(2, 2)[k] + c.change, out.Px(2, 2)[k]) << c.code << " " << c.settings << " q " << c.quality;
    EXPECT_EQ(c.img.Px(0, 3)[0], out.Px(0, 3)[0]) << "outer row";
  }
  // 320 x 240 takes its gain from E0_D.
  const RgbImage big = isptest::NoisyScene(320, 240, 2, 30);
  EXPECT_EQ(big.bytes, Run(11, big, "E0_A=1\nE0_D=0\n").bytes);
  EXPECT_NE(big.bytes, Run(11, big, "E0_A=0\nE0_D=1\n").bytes);
  const RgbImage other = isptest::NoisyScene(321, 240, 2, 30);
  EXPECT_EQ(other.bytes, Run(11, other, "E0_A=0\nE0_D=1\n").bytes);
}

TEST_F(RgbStagesTest, EdgeEnhancementEveryFormGivesThePlainBytes) {
  // Widths below one block of 16 and of 64, at whole blocks and with every kind of tail after
  // them; gains that keep the edge index inside and push it past both ends; a shaping exponent
  // and limits.
  const char* const settings[] = {"", "E0_A=1\nE0_B=0.5\n", "E0_A=-3\nE0_E=100\n", "E0_A=1e300\nE0_E=-7\n",
                                  "E0_A=0.02\nE0_B=2\nE0_E=2147483647\n"};
  for (int w : {3, 5, 17, 18, 19, 33, 50, 64, 65, 66, 67, 80, 129, 130, 131, 150, 197})
    for (int contrast : {12, 120}) {
      const RgbImage in = isptest::NoisyScene(w, 7, 3 + w, contrast);
      for (const char* s : settings)
        for (int code : {11, 57}) {
          RgbImage want;
          {
            const ScopedCpuLimit plain(CpuLevel::kSse2);
            want = Run(code, in, s);
          }
          for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
            const ScopedCpuLimit cpu(level);
            EXPECT_EQ(want.bytes, Run(code, in, s).bytes)
                << "stage " << code << " " << w << " wide, contrast " << contrast << " " << s << CpuLevelName(level);
          }
        }
    }
}

TEST_F(RgbStagesTest, DirectionalSmoothingDecisions) {
  struct Case { int code; std::string settings; int quality; Paint paint; };
  // Stripes of 10: H = 0, V = 60 (first differences); V = 540 (second differences).
  const Case cases[] = {
      {58, "[common]\nH=1\n", 0, Paint::Green},
      {58, "HQ=50\n[common]\nH=1\n", 40, Paint::Black},  // flat limits 4 x 32 = 128
      {58, "HQ=50\n[common]\nH=1\n", 50, Paint::Green},
      {58, "HQ=50\nHG=1.5\n[common]\nH=1\n", 40, Paint::Green},  // flat limit 48
      {76, "[common]\nH1=1\n", 0, Paint::Green},
      {76, "H1_A=61\n[common]\nH1=1\n", 0, Paint::Black},
      {76, "[common]\nH=1\n", 0, Paint::Green},  // smooths: 76 answers to H1 only
      {59, "[common]\nH=1\n", 0, Paint::Green},
      {59, "H0_A=541\n[common]\nH=1\n", 0, Paint::Black},
      {59, "H0_B=10\nH0_D=-1\n[common]\nH=1\n", 0, Paint::Black},  // both busy
  };
  const RgbImage stripes = Stripes(9, 9, 10);
  for (const Case& c : cases) {
    const RgbImage out = Run(c.code, stripes, c.settings, c.quality);
    if (c.code == 76 && c.settings.find("H1=") == std::string::npos) {
      EXPECT_EQ(stripes.bytes, out.bytes) << "along the rows nothing changes";
      continue;
    }
    EXPECT_EQ(c.paint, PaintOf(out.Px(4, 4))) << c.code << " " << c.settings << " q " << c.quality;
  }
  // Smoothing along the stripes keeps them; across them (rule 1) averages them.
  EXPECT_EQ(stripes.bytes, Run(58, stripes).bytes);
  EXPECT_EQ((100 * 8 + 110 * 8) >> 4, Run(58, stripes, "H0_A=61\n").Px(4, 4)[0] + 0 * 1);
  const RgbImage flat = isptest::Uniform(9, 9, 30, 60, 90);
  for (int code : {58, 59, 76}) EXPECT_EQ(flat.bytes, Run(code, flat).bytes) << code;
}

// The directional smoothings written out plainly: luma (B + 2G + R) / 4, the activities as sums
// over the 3 x 3 centre, the choice, then the kernel on the untouched input.
RgbImage DirectionalReference(const RgbImage& in, bool wide, int flatV, int busyV, int flatH, int busyH) {
  const int w = in.width, h = in.height, b = wide ? 2 : 1;
  auto Y = [&](int r, int c) { const uint8_t* p = in.Px(r, c); return (p[0] + 2 * p[1] + p[2]) / 4; };
  RgbImage out = in;
  for (int r = b; r < h - b; ++r)
    for (int c = b; c < w - b; ++c) {
      int H = 0, V = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int y = r + dy, x = c + dx;
          if (!wide) {
            // Steps between neighbours: along each row to the centre column, down each column to the centre row.
            if (dx != 0) H += std::abs(Y(y, x) - Y(y, c));
            if (dy != 0) V += std::abs(Y(y, x) - Y(r, x));
          } else {
            for (int k = -1; k <= 1; ++k) {
              H += std::abs(2 * Y(y + k, x) - Y(y + k, x - 1) - Y(y + k, x + 1));
              V += std::abs(2 * Y(y, x + k) - Y(y - 1, x + k) - Y(y + 1, x + k));
            }
          }
        }
      const bool both = (V < flatV && H < flatH) || H == V || (V > busyV && H > busyH);
      for (int k = 0; k < 3; ++k) {
        auto at = [&](int dy, int dx) { return in.Px(r + dy, c + dx)[k]; };
        int v;
        if (both) {
          v = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) v += (2 - std::abs(dy)) * (2 - std::abs(dx)) * at(dy, dx);
          v /= 16;
        } else if (H < V) {
          v = (at(0, -1) + 2 * at(0, 0) + at(0, 1)) / 4;
        } else {
          v = (at(-1, 0) + 2 * at(0, 0) + at(1, 0)) / 4;
        }
        out.Px(r, c)[k] = static_cast<uint8_t>(v);
      }
    }
  return out;
}

TEST_F(RgbStagesTest, DirectionalSmoothingEveryFormMatchesThePlainDefinition) {
  // Every width up to past two 16-pixel blocks (every tail of a row's blocks), widths about the
  // 32- and 64-pixel blocks, and a wide frame;
  // stripes across noise so that all three choices occur; limits that pick each rule.
  struct Limits { const char* settings; int flatV, busyV, flatH, busyH; };
  const Limits limits[] = {
      {"", 32, 512, 32, 512},
      {"H0_A=0\nH0_B=100000\nH1_A=0\nH1_B=100000\n", 0, 100000, 0, 100000},
      {"H0_A=40\nH0_B=300\nH0_C=20\nH0_D=900\nH1_A=40\nH1_B=300\nH1_C=20\nH1_D=900\n", 40, 300, 20, 900},
      {"H0_A=-5\nH0_B=-5\nH1_A=-5\nH1_B=-5\n", -5, -5, -5, -5},
      {"H0_A=70000\nH0_B=70000\nH1_A=70000\nH1_B=70000\n", 70000, 70000, 70000, 70000},
  };
  std::vector<std::pair<int, int>> sizes;
  for (int w = 3; w <= 40; ++w) sizes.push_back({w, 7});
  for (int w : {65, 66, 67, 68, 77, 83, 96, 97, 98, 99, 100}) sizes.push_back({w, 6});
  sizes.push_back({677, 19});
  for (const auto& size : sizes) {
    RgbImage in = isptest::NoisyScene(size.first, size.second, 5 + size.first, 20);
    for (int r = 0; r < in.height; ++r)
      for (int c = 0; c < in.width; ++c)
        if ((c / 5 + r / 3) % 3 == 0)
          for (int k = 0; k < 3; ++k) in.Px(r, c)[k] = static_cast<uint8_t>(((r + k) & 1) ? 40 : 200);
    for (const Limits& l : limits)
      for (int code : {58, 59, 76}) {
        // Unset, the wide activities' limits are twice the others'.
        const int unset = code == 59 && *l.settings == 0 ? 2 : 1;
        const RgbImage want = DirectionalReference(in, code == 59, unset * l.flatV, unset * l.busyV, unset * l.flatH,
                                                   unset * l.busyH);
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          const ScopedCpuLimit cpu(level);
          EXPECT_EQ(want.bytes, Run(code, in, l.settings).bytes)
              << "stage " << code << " " << size.first << " x " << size.second << " " << l.settings << " "
              << CpuLevelName(level);
        }
      }
  }
}

TEST_F(RgbStagesTest, PatchWeightsWorkedNumbers) {
  PatchWeights w;
  MakePatchWeights(5, 200, w);
  EXPECT_EQ(255, w.spatial[0]);
  EXPECT_EQ(230, w.spatial[1]);
  EXPECT_EQ(170, w.spatial[2]);
  const double ten = w.distance[0][10] + 4 * w.distance[1][10] + 4 * w.distance[2][10];
  EXPECT_DOUBLE_EQ(4.6375, ten);
  EXPECT_NEAR(0.0097, std::exp(-ten), 0.00005);
  const double five = w.distance[0][5] + 4 * w.distance[1][5] + 4 * w.distance[2][5];
  EXPECT_NEAR(1.159, five, 0.0005);
  EXPECT_NEAR(0.31, std::exp(-five), 0.005);

  MakePatchWeights(0, 200, w);  // only the centre position weighs
  EXPECT_EQ(0, w.spatial[1]);
  EXPECT_EQ(0, w.spatial[2]);
  MakePatchWeights(5, 0, w);  // every difference infinitely far, none at all still 0
  EXPECT_EQ(0.0, w.distance[1][0]);
  EXPECT_TRUE(std::isinf(w.distance[1][1]));
  MakePatchWeights(5, 50000, w);  // D x D beyond 32 bits stays exact
  EXPECT_DOUBLE_EQ(255.0 * 255 * 255 / 2.5e9, w.distance[0][255]);
}

TEST_F(RgbStagesTest, PatchFiltersMatchThePlainDefinition) {
  struct Case { int code; int search; bool pairs; const char* keys; int v, d; };
  const Case cases[] = {
      {26, 3, false, "NL3D1_V=5\nNL3D1_D=200\n", 5, 200}, {27, 5, false, "NL5D1_V=3\nNL5D1_D=40\n", 3, 40},
      {24, 3, true, "NL3D2_V=5\nNL3D2_D=60\n", 5, 60},   {25, 5, true, "NL5D2_V=8\nNL5D2_D=90\n", 8, 90},
      {26, 3, false, "NL3D1_V=0\nNL3D1_D=30\n", 0, 30},  {24, 3, true, "NL3D2_D=-70\n", 5, -70},
  };
  for (const Case& c : cases) {
    const RgbImage img = isptest::NoisyScene(13, 11, c.code, 10);
    EXPECT_EQ(PatchReference(img, c.search, c.pairs, c.v, c.d).bytes, Run(c.code, img, c.keys).bytes) << c.code << " " << c.keys;
  }
  // The causal half: a colour change below the centre row that keeps the luma reaches the
  // D1 filters' centre not at all, the pair filters' through the mirrored member.
  const RgbImage img = isptest::NoisyScene(13, 11, 4, 10);
  RgbImage changed = img;
  changed.Px(6, 6)[0] = static_cast<uint8_t>(img.Px(6, 6)[0] + 20);
  changed.Px(6, 6)[2] = static_cast<uint8_t>(img.Px(6, 6)[2] - 20);
  EXPECT_EQ(Run(26, img, "NL3D1_D=1000\n").Px(5, 6)[0], Run(26, changed, "NL3D1_D=1000\n").Px(5, 6)[0]);
  EXPECT_NE(Run(24, img, "NL3D2_D=1000\n").Px(5, 6)[0], Run(24, changed, "NL3D2_D=1000\n").Px(5, 6)[0]);
  // A second difference above 255 counts as 255 (a bright line between dark rows).
  const RgbImage line = Stripes(9, 9, 155);
  EXPECT_EQ(line.bytes, Run(24, line, "NL3D2_D=1\n").bytes);
}
