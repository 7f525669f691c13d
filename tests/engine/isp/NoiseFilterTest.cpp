/*
 * Checks the noise filters for colour planes against hand-worked pixels and against Reference, a
 * slow and plain version of the same arithmetic. A case pairs a settings text, run through the
 * stage runner or a direct function call, with a FilterParams that states the same settings by
 * hand, so the two must be changed together. Results must match byte for byte at the CPU levels
 * this processor runs, which are selected by a scoped limit around the calls. Further tests cover
 * the weight table, untouched borders, the raw level stages, and the luma and plane-splitting
 * helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/isp/NoiseFilterFrame.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/RangeFilters.h"
#include "StageRunner.h"
#include "tests/engine/CpuLevels.h"

using isptest::RgbImage;

namespace {

// D1 weighs a neighbour by its own luma difference from the centre. D2 weighs two opposite
// neighbours together by their second difference. D1D2 adds up both kinds with a centre weight of
// 1.
enum class Family { D1, D2, D1D2 };

// The defaults are what the filters use when a key is absent. D1 applies `inner` to its whole
// window, so key C of code 19 is given as `inner`; `outer` counts only for D2 with a window of 5.
// The cases fill the members by position, so their order matters.
struct FilterParams {
  Family family;
  int window;
  long long centre = 1, inner = 1, outer = 1;  // A and the factors (D1: inner)
  double spread = 5.0;
  LumaForm luma = LumaForm::Standard;
  int keyR = 1, keyG = 2, keyB = 1;
  // Read only for the pairs of D1D2; the pairs of D2 use 2.
  int secondK = 2;
};

// The filters written out plainly from their definition: every neighbour tested against the
// cut at 16, 64-bit sums, one division per channel.
int Table(double v, int k, int i) {
  // Returning here first keeps a spread of zero from giving 0 / 0.
  if (i == 0) return 255;
  const double e = (i * i) / (k * v);
  // Written as a negated test so that a NaN spread also gives 0. A spread of zero makes e infinite
  // and ends here too.
  if (!(e < 10)) return 0;
  const double x = 255 * std::exp(-e);
  // With V = 5 and k = 2, a difference of 2 gives e = 0.4 and 255 x exp(-0.4) = 170.9, cut to 170.
  // A negative spread makes e negative and x larger than 255, hence the cap.
  return x >= 255 ? 255 : static_cast<int>(x);
}

RgbImage Reference(const RgbImage& in, const FilterParams& p) {
  const int w = in.width, h = in.height;
  std::vector<int> y(static_cast<size_t>(w) * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const uint8_t* px = in.Px(r, c);
      long long v;
      // Keys that sum to zero can't be divided by, so the luma falls back to (B + 2G + R) / 4, as
      // the case with keys 1, -1, 0 expects.
      const long long keys = static_cast<long long>(p.keyR) + p.keyG + p.keyB;
      if (p.luma == LumaForm::RedWeighted)
        v = (px[0] + px[1] + 2 * px[2]) / 4;
      else if (p.luma == LumaForm::Keyed && keys != 0)
        v = (1LL * p.keyR * px[2] + 1LL * p.keyG * px[1] + 1LL * p.keyB * px[0]) / keys;
      else
        v = (px[0] + 2 * px[1] + px[2]) / 4;
      // Negative keys can take the quotient out of the byte range: keys -1, 4, 0 give 1020 / 3 =
      // 340 for R = 0, G = 255, and -66 for R = 200, G = 0.
      y[static_cast<size_t>(r) * w + c] = static_cast<int>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  auto Y = [&](int r, int c) { return y[static_cast<size_t>(r) * w + c]; };
  // A row holds the (dy, dx) offsets of a pixel and of the one opposite it. Four pairs make up the
  // inner ring of 8 pixels and eight pairs the outer ring of 16.
  const int ring1[4][4] = {{-1, -1, 1, 1}, {-1, 0, 1, 0}, {-1, 1, 1, -1}, {0, -1, 0, 1}};
  const int ring2[8][4] = {{-2, -2, 2, 2}, {-2, -1, 2, 1}, {-2, 0, 2, 0}, {-2, 1, 2, -1},
                           {-2, 2, 2, -2}, {-1, 2, 1, -2}, {0, 2, 0, -2}, {1, 2, -1, -2}};
  // Starting from a copy keeps the border as it was. Sums read only `in`, so no pixel sees a
  // neighbour that has already been filtered.
  RgbImage out = in;
  const int b = p.window / 2;
  for (int r = b; r < h - b; ++r)
    for (int c = b; c < w - b; ++c) {
      const int yc = Y(r, c);
      const long long a = p.family == Family::D1D2 ? 1 : p.centre;
      long long total = a, s[3];
      for (int k = 0; k < 3; ++k) s[k] = a * in.Px(r, c)[k];
      auto single = [&](int dy, int dx, long long factor) {
        const int d = std::abs(yc - Y(r + dy, c + dx));
        if (d >= 16) return;
        const long long wt = Table(p.spread, 2, d) * factor;
        total += wt;
        for (int k = 0; k < 3; ++k) s[k] += wt * in.Px(r + dy, c + dx)[k];
      };
      // The second difference is zero on an even slope, so a pair there gets full weight even when
      // both pixels are far from the centre. The one weight applies to two pixels and so enters
      // the total twice.
      auto pair = [&](const int* q, long long factor, int k2) {
        const int d = std::abs(2 * yc - Y(r + q[0], c + q[1]) - Y(r + q[2], c + q[3]));
        if (d >= 16) return;
        const long long wt = Table(p.spread, k2, d) * factor;
        total += 2 * wt;
        for (int k = 0; k < 3; ++k) s[k] += wt * (in.Px(r + q[0], c + q[1])[k] + in.Px(r + q[2], c + q[3])[k]);
      };
      if (p.family == Family::D1) {
        for (int dy = -b; dy <= b; ++dy)
          for (int dx = -b; dx <= b; ++dx)
            if (dy || dx) single(dy, dx, p.inner);
      } else if (p.family == Family::D2) {
        for (auto& q : ring1) pair(q, p.inner, 2);
        if (p.window == 5)
          for (auto& q : ring2) pair(q, p.outer, 2);
      } else {
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (dy || dx) single(dy, dx, 1);
        // With a window of 3 the inner ring counts a second time, now as pairs; with 5 the pairs
        // come from the outer ring only.
        if (p.window == 3)
          for (auto& q : ring1) pair(q, 1, p.secondK);
        else
          for (auto& q : ring2) pair(q, 1, p.secondK);
      }
      for (int k = 0; k < 3; ++k) {
        // The total is zero when A is 0 and no neighbour has weight, and a negative A can also
        // cancel it; the centre value is then kept. A negative A can push the quotient outside
        // 0..255, so it is clamped.
        long long v = total == 0 ? in.Px(r, c)[k] : s[k] / total;
        out.Px(r, c)[k] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
    }
  return out;
}

class NoiseFilterTest : public ::testing::Test {
 protected:
  RgbImage RunCode(int code, const RgbImage& img, const std::string& settings = "") {
    // Settings are passed on every run, even when empty, so that keys of an earlier case don't
    // carry over.
    stage_.Settings(settings);
    return stage_.Rgb(code, img);
  }
  // The image is taken by value because the filter works in place: it writes into this copy, which
  // is then returned.
  RgbImage RunFunction(void (*filter)(ISPContext&), RgbImage img, const std::string& settings = "") {
    stage_.Settings(settings);
    IPImageInfo info{};
    info.Width = img.width;
    info.Height = img.height;
    ISPContext ctx = MakeIspContext(&info, nullptr, img.bytes.data());
    filter(ctx);
    return img;
  }
  isptest::StageRunner stage_;
};

// A 3 x 3 plane: the centre pixel and the eight around it given by `around(r, c)`.
RgbImage Patch3(uint8_t centre, const std::function<uint8_t(int, int)>& around) {
  RgbImage img{3, 3, std::vector<uint8_t>(27)};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = (r == 1 && c == 1) ? centre : around(r, c);
      // With equal channels the standard luma is the value itself, so the worked cases can count
      // differences directly in pixel values.
      for (int k = 0; k < 3; ++k) img.Px(r, c)[k] = v;
    }
  return img;
}

const int kFilterCodes[] = {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 48};

// The border is half the window, so code 20 with its window of 7 has 3. Both the untouched frame
// and the largest plane without a full window, 2 x border, are derived from it.
int BorderOf(int code) {
  switch (code) {
    case 20: case 25: case 27: return 3;
    case 19: case 22: case 24: case 26: case 32: case 34: case 36: case 40: case 41: case 48: return 2;
    default: return 1;
  }
}

}  // namespace

TEST(RangeWeightTableTest, EntriesFollowTheSpread) {
  struct Case { double spread; int k; std::vector<int> head; };
  const Case cases[] = {
      {5.0, 2, {255, 230, 170, 103, 51, 20, 6, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {5.0, 4, {255, 242, 208, 162, 114, 73, 42, 22, 10, 4, 1, 0, 0, 0, 0, 0}},
      {0.0, 2, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {-5.0, 2, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {NAN, 2, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    uint8_t t[kRangeTableSize];
    RangeWeightTable(c.spread, c.k, t);
    EXPECT_EQ(c.head, std::vector<int>(t, t + kRangeTableSize)) << "V " << c.spread << " k " << c.k;
  }
  uint8_t wide[kRangeTableSize];
  RangeWeightTable(1000.0, 2, wide);
  // 15 x 15 / (2 x 1000) = 0.1125, and 255 x exp(-0.1125) = 227.9, cut to 227.
  EXPECT_EQ(227, wide[15]);
}

TEST_F(NoiseFilterTest, WorkedNumbers) {
  const auto ramp = [](int, int c) { return static_cast<uint8_t>(80 + 20 * c); };
  struct Case { const char* what; int code; std::string settings; RgbImage img; int centre; };
  // In the first case a difference of 2 weighs 170, so the total is 1 + 8 x 170 = 1361, and 138820
  // / 1361 = 101.998 is cut to 101. On the ramp the pairs have second difference 0: 1 + 8 x 255 =
  // 2041. Code 37 adds the two neighbours in the centre's own column, 2 x 255 more, for 2551. A
  // neighbour 15 steps away gives (100 + 227 x 115) / 228 = 114.
  const Case cases[] = {
      {"eight neighbours 2 above: 138820 / 1361", 18, "", Patch3(100, [](int, int) { return 102; }), 101},
      {"pairs on a ramp: total 2041", 21, "", Patch3(100, ramp), 100},
            {"first and second differences on a ramp: total 2551", 37, "", Patch3(100, ramp), 100},
      {"a bright dot keeps its value", 21, "", Patch3(200, [](int, int) { return 100; }), 200},
      {"a dot 40 above keeps its value", 37, "", Patch3(140, [](int, int) { return 100; }), 140},
      {"15 steps away still counts, weight 227", 18, "ND1_V=1000.0\n",
       Patch3(100, [](int r, int c) { return static_cast<uint8_t>(r == 0 && c == 0 ? 115 : 200); }), 114},
      {"16 steps away does not", 18, "ND1_V=1000.0\n",
       Patch3(100, [](int r, int c) { return static_cast<uint8_t>(r == 0 && c == 0 ? 116 : 200); }), 100},
      {"every neighbour far: S / A", 18, "ND1_A=7\n", Patch3(90, [](int, int) { return 10; }), 90},
      {"zero weight total keeps the centre", 18, "ND1_A=0\n", Patch3(90, [](int, int) { return 10; }), 90},
      {"zero centre weight and factor", 18, "ND1_A=0\nND1_B=0\n", Patch3(90, [](int, int) { return 91; }), 90},
  };
  for (const Case& c : cases) {
    const RgbImage out = RunCode(c.code, c.img, c.settings);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.centre, out.Px(1, 1)[k]) << c.what;
  }
  // Off-centre ramp 80 / 101 / 120: second differences 2, weight 170 per pair.
  const RgbImage out = RunCode(21, Patch3(101, ramp), "ND2_A=2041\n");
  // This is 342141 / 3401, cut to 100.
  EXPECT_EQ((101 * 2041 + 170 * 800) / (2041 + 8 * 170), out.Px(1, 1)[0]);
}

TEST_F(NoiseFilterTest, EveryRunMatchesThePlainDefinition) {
  using F = FilterParams;
  struct Case { std::function<RgbImage(const RgbImage&)> run; FilterParams params; const char* what; };
  auto code = [this](int c, std::string s) { return [this, c, s](const RgbImage& img) { return RunCode(c, img, s); }; };
  auto fn = [this](void (*f)(ISPContext&), std::string s) { return [this, f, s](const RgbImage& img) { return RunFunction(f, img, s); }; };
  // Several settings hold keys that the filter must ignore, such as ND1_A for code 31 or ND1_B for
  // code 19, so reading the wrong key changes the result. The factor 100000000 makes the weights
  // alone add up to as much as 8 x 255 x 100000000, far beyond 32 bits.
  const Case cases[] = {
      {code(18, ""), F{Family::D1, 3}, "18 defaults"},
      {code(18, "ND1_A=3\nND1_B=2\nND1_V=9.5\n"), F{Family::D1, 3, 3, 2, 1, 9.5}, "18 keys"},
      {code(31, "ND1_3A_1th=4\nND1_3B_1th=3\nND1_3V_1th=2\nND1_A=9\n"), F{Family::D1, 3, 4, 3, 1, 2.0}, "31"},
      {code(30, "ND1_3A_2th=2\nND1_3V_2th=7\n"), F{Family::D1, 3, 2, 1, 1, 7.0}, "30"},
      {code(19, "ND1_A=2\nND1_B=50\nND1_C=3\n"), F{Family::D1, 5, 2, 3}, "19 takes C, not B"},
      {code(32, "ND1_5A_1th=5\nND1_5C_1th=2\nND1_5V_1th=3.5\n"), F{Family::D1, 5, 5, 2, 1, 3.5}, "32"},
      {code(20, "ND1_A=9\nND1_B=9\nND1_V=4\n"), F{Family::D1, 7, 1, 1, 1, 4.0}, "20 fixed weights"},
      {code(18, "ND1_A=-2\nND1_B=1\n"), F{Family::D1, 3, -2, 1}, "18 negative centre weight"},
      {code(18, "ND1_B=100000000\n"), F{Family::D1, 3, 1, 100000000}, "18 factor beyond 32-bit sums"},
      {code(18, "ND1_V=-3\n"), F{Family::D1, 3, 1, 1, 1, -3.0}, "18 negative spread"},
      {code(21, "ND2_A=3\nND2_B=2\nND2_C=40\n"), F{Family::D2, 3, 3, 2, 1}, "21 ignores C"},
      {code(22, "ND2_A=3\nND2_B=2\nND2_C=5\nND2_V=8\n"), F{Family::D2, 5, 3, 2, 5, 8.0}, "22"},
      {code(33, "ND2_3D_1th_A=3\nND2_3D_1th_B=1\nND2_3D_1th_C=1\nND2_3B_1th=2\n"),
       F{Family::D2, 3, 1, 2, 1, 5.0, LumaForm::Keyed, 3, 1, 1}, "33 keyed"},
      {code(35, "ND2_3A_2th=0\nND2_3D_2th_A=1\nND2_3D_2th_B=-1\nND2_3D_2th_C=0\n"),
       F{Family::D2, 3, 0, 1, 1, 5.0, LumaForm::Keyed, 1, -1, 0}, "35 keys summing to 0"},
      {code(34, "ND2_5C_1th=3\nND2_5D_1th_A=-1\nND2_5D_1th_B=4\nND2_5D_1th_C=0\n"),
       F{Family::D2, 5, 1, 1, 3, 5.0, LumaForm::Keyed, -1, 4, 0}, "34 negative luma key"},
      {code(36, "ND2_5V_2th=12\n"), F{Family::D2, 5, 1, 1, 1, 12.0, LumaForm::Keyed}, "36"},
      {code(37, "ND1D2_3V_1th=7\nND1D2_3V_1th_B=5\n"), F{Family::D1D2, 3, 1, 1, 1, 7.0, LumaForm::Keyed, 1, 5, 1, 4}, "37"},
      {code(38, ""), F{Family::D1D2, 3, 1, 1, 1, 5.0, LumaForm::Keyed, 1, 2, 1, 4}, "38"},
      {code(39, "ND1D2_3V_3th=3\n"), F{Family::D1D2, 3, 1, 1, 1, 3.0, LumaForm::Keyed, 1, 2, 1, 4}, "39"},
      {code(40, "ND1D2_5V_1th=6\n"), F{Family::D1D2, 5, 1, 1, 1, 6.0, LumaForm::Keyed, 1, 2, 1, 2}, "40"},
      {code(41, "ND1D2_5V_2th=6\n"), F{Family::D1D2, 5, 1, 1, 1, 6.0, LumaForm::Keyed, 1, 2, 1, 4}, "41"},
      {code(48, "ND1D2_5V_3th_A=2\n"), F{Family::D1D2, 5, 1, 1, 1, 5.0, LumaForm::Keyed, 2, 2, 1, 4}, "48"},
      {fn(NoiseFilterRgb1, "ND1D2_3V_1th=4\n"), F{Family::D1D2, 3, 1, 1, 1, 4.0, LumaForm::Keyed, 1, 2, 1, 4}, "first pass"},
      {fn(NoiseFilterRgb2, "ND1D2_3V_2th=6\n"), F{Family::D1D2, 3, 1, 1, 1, 6.0, LumaForm::Keyed, 1, 2, 1, 4}, "second pass"},
      {fn(NoiseFilterRgb1Fixed, "ND1D2_3V_1th=4\nND1D2_3V_1th_A=9\n"),
       F{Family::D1D2, 3, 1, 1, 1, 4.0, LumaForm::RedWeighted, 1, 2, 1, 4}, "first fixed pass"},
      {fn(NoiseFilterRgb2Fixed, "ND1D2_3V_2th=6\n"), F{Family::D1D2, 3, 1, 1, 1, 6.0, LumaForm::RedWeighted, 1, 2, 1, 4}, "second fixed pass"},
  };
  // Every form this processor runs, on rows of one block of 16 and of several with a remainder.
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    const ScopedCpuLimit limit(level);
    for (unsigned seed : {1u, 2u})
      for (const auto& size : {std::pair<int, int>{23, 17}, {61, 9}}) {
        const RgbImage img = isptest::NoisyScene(size.first, size.second, seed, seed == 1 ? 6 : 14);
        for (const Case& c : cases) {
          const RgbImage expected = Reference(img, c.params);
          EXPECT_EQ(expected.bytes, c.run(img).bytes)
              << c.what << " seed " << seed << " width " << size.first << " " << CpuLevelName(level);
        }
      }
  }
}

TEST_F(NoiseFilterTest, RedWeightedLumaDiffersFromKeyedWhereRedLeads) {
  // Centre (B, G, R) = (0, 0, 200): keyed luma 50, red-weighted 100. Field (0, 200, 100): keyed
  // 125, red-weighted 100, so only the red-weighted passes blend the centre with the field.
  RgbImage img = isptest::Uniform(5, 5, 0, 200, 100);
  img.Px(2, 2)[1] = 0;
  img.Px(2, 2)[2] = 200;
  // Under keyed luma the first difference is 75 and the second 150. Both are past the cut at 16,
  // so the centre keeps its green of 0.
  EXPECT_EQ(0, RunFunction(NoiseFilterRgb1, img).Px(2, 2)[1]);
  EXPECT_EQ(0, RunFunction(NoiseFilterRgb2, img).Px(2, 2)[1]);
  // Red-weighted luma is flat here, so eight single neighbours and four pairs all weigh 255, which
  // makes 16 shares of 255 against a centre weight of 1. Green becomes 816000 / 4081, cut to 199.
  EXPECT_EQ(200 * 255 * 16 / (1 + 255 * 16), RunFunction(NoiseFilterRgb1Fixed, img).Px(2, 2)[1]);
  EXPECT_EQ(200 * 255 * 16 / (1 + 255 * 16), RunFunction(NoiseFilterRgb2Fixed, img).Px(2, 2)[1]);
}

TEST_F(NoiseFilterTest, UniformPlanesBordersAndTinyPlanesStayUnchanged) {
  for (int code : kFilterCodes) {
    const int b = BorderOf(code);
    const RgbImage flat = isptest::Uniform(11, 9, 17, 140, 231);
    EXPECT_EQ(flat.bytes, RunCode(code, flat).bytes) << "uniform, code " << code;

    const RgbImage img = isptest::NoisyScene(12, 10, code);
    const RgbImage out = RunCode(code, img);
    for (int r = 0; r < img.height; ++r)
      for (int c = 0; c < img.width; ++c)
        if (r < b || c < b || r >= img.height - b || c >= img.width - b) {
          for (int k = 0; k < 3; ++k) ASSERT_EQ(img.Px(r, c)[k], out.Px(r, c)[k]) << "border, code " << code;
        }
    // Without this check, a stage that did nothing at all would pass the border and tiny-plane
    // checks.
    EXPECT_NE(img.bytes, out.bytes) << "code " << code << " changed nothing";

    // A side of 2 x border has no pixel with a full window around it, so the plane must come back
    // as it was.
    for (const auto& size : {std::pair<int, int>{2 * b, 9}, {9, 2 * b}, {1, 1}}) {
      const RgbImage tiny = isptest::NoisyScene(size.first, size.second, 3);
      EXPECT_EQ(tiny.bytes, RunCode(code, tiny).bytes) << size.first << "x" << size.second << " code " << code;
    }
  }
}

TEST_F(NoiseFilterTest, BinomialSmoothingIsTheOneTwoOneKernel) {
  const RgbImage img = isptest::NoisyScene(9, 7, 5, 40);
  const RgbImage out = RunCode(23, img);
  const int kernel[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  for (int r = 1; r < 6; ++r)
    for (int c = 1; c < 8; ++c)
      for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) sum += kernel[dy + 1][dx + 1] * img.Px(r + dy, c + dx)[k];
        // The kernel weights sum to 16, so the shift divides by that sum and drops the fraction.
        ASSERT_EQ(sum >> 4, out.Px(r, c)[k]) << r << "," << c;
      }
}

TEST_F(NoiseFilterTest, RawLevelOffsets) {
  std::vector<uint8_t> raw(256);
  // The 16 x 16 frame holds each byte value once, at the index equal to it, so one run shows the
  // whole mapping.
  for (int i = 0; i < 256; ++i) raw[i] = static_cast<uint8_t>(i);
  struct Case { int code; const char* settings; std::function<int(int)> expected; };
  // Code 78 adds the offset and clamps: with -10, an input of 10 gives 0 and 11 gives 1. The
  // offset 2147483647 would overflow a plain 32-bit sum with the pixel.
  const Case cases[] = {
      {78, "", [](int i) { return i; }},
      {78, "NB0_A=-10\n", [](int i) { return i <= 10 ? 0 : i - 10; }},
      {78, "NB0_A=300\n", [](int) { return 255; }},
      {78, "NB0_A=2147483647\n", [](int) { return 255; }},
      {79, "NB0_A=-300\n", [](int) { return 0; }},
      {79, "NB0_A=255\n", [](int) { return 255; }},
  };
  for (const Case& c : cases) {
    stage_.Settings(c.settings);
    const std::vector<uint8_t> out = stage_.Raw(c.code, raw, 16, 16);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(c.expected(i), out[i]) << c.code << " " << c.settings << " at " << i;
  }
  stage_.Settings("");
  const std::vector<uint8_t> same = stage_.Raw(79, raw, 16, 16);
  for (int i = 0; i < 256; ++i) {
    // With no offset the square and root should cancel, but rounding can land just under the
    // integer and truncate to one less.
    EXPECT_LE(same[i], i);
    EXPECT_GE(same[i], i - 1);
  }
  // 255 x sqrt((255 x (100/255)^2 + 50) / 255), truncated.
  stage_.Settings("NB0_A=50\n");
  // The root is about 0.5915, so the input 100 becomes 150.8, cut to 150.
  EXPECT_EQ(static_cast<int>(255 * std::sqrt((255 * std::pow(100 / 255.0, 2) + 50) / 255)), stage_.Raw(79, raw, 16, 16)[100]);
}

TEST(FilterPlanes, KeyedLumasAndSplitPlanesOfEveryFormAtSizesAboutTheBlocks) {
  // Keys the lanes take (0 to 2^16) and keys they leave to the pixel loop (larger, negative); the
  // luma (A R + B G + C B) / (A + B + C) truncated and clamped, written out per pixel.
  struct Keys { int r, g, b; };
  // No set sums to zero, so the expected value below can be divided without a fallback. The last
  // two sets produce quotients outside 0..255 and so exercise the clamp.
  const Keys keySets[] = {{1, 2, 1}, {1, 5, 1}, {3, 1, 1}, {0, 0, 1}, {65536, 1, 0}, {65536, 65536, 65536},
                          {65537, 1, 1}, {-1, 4, 0}, {7, -3, 2}};
  std::mt19937 gen(61);
  // One pixel, then one below, at and above a block of 64, then five blocks with 7 pixels left
  // over.
  for (size_t pixels : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{64 * 5 + 7}}) {
    std::vector<uint8_t> bgr(pixels * 3);
    for (uint8_t& v : bgr) v = static_cast<uint8_t>(gen() % 256);
    for (const Keys& k : keySets) {
      std::vector<uint8_t> want(pixels);
      const long long sum = static_cast<long long>(k.r) + k.g + k.b;
      for (size_t i = 0; i < pixels; ++i) {
        const long long q = (static_cast<long long>(k.r) * bgr[3 * i + 2] + static_cast<long long>(k.g) * bgr[3 * i + 1] +
                             static_cast<long long>(k.b) * bgr[3 * i]) / sum;
        want[i] = static_cast<uint8_t>(q < 0 ? 0 : (q > 255 ? 255 : q));
      }
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        const ScopedCpuLimit limit(level);
        LumaKeys keys;
        keys.r = k.r;
        keys.g = k.g;
        keys.b = k.b;
        std::vector<uint8_t> luma(pixels);
        ComputeLumaPlane(bgr.data(), pixels, LumaForm::Keyed, keys, luma.data());
        EXPECT_EQ(luma, want) << pixels << " pixels, keys " << k.r << " " << k.g << " " << k.b << " "
                              << CpuLevelName(level);
      }
    }
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      const ScopedCpuLimit limit(level);
      std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(pixels), std::vector<uint8_t>(pixels),
                                        std::vector<uint8_t>(pixels)};
      // Plane c receives byte c of each pixel, so the planes come out in the order B, G, R.
      uint8_t* const out[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
      SplitPlanes(bgr.data(), pixels, out);
      for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(bgr[3 * i + c], planes[c][i]) << pixels << " " << i << " " << CpuLevelName(level);
    }
  }
}
