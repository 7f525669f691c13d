// Every edge type: what it leaves alone, its display, the curves, the limited add-back and the
// settings that would otherwise make no number.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "engine/ip/filters/EnhanceEdges.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "tests/engine/ip/filters/FilterImage.h"

namespace {

std::vector<uint8_t> RunType(int type, const std::string& keys, uint32_t debug = 0, int w = 16, int h = 12,
                             uint32_t seed = 5) {
  FilterImage img(w, h, "PH_EdgeEnhanceType=" + std::to_string(type) + "\n" + keys);
  img.ctx.DebugFlags = debug;
  img.Noisy(seed, 30);
  for (int i = 0; i < 256; ++i) img.ctx.LevelsCurve[i] = uint8_t(std::min(255, i + 20));
  EnhanceEdges(img.ctx);
  return img.Bytes();
}

std::vector<uint8_t> Original(int w = 16, int h = 12, uint32_t seed = 5) {
  FilterImage img(w, h);
  img.Noisy(seed, 30);
  return img.Bytes();
}

}  // namespace

TEST(EnhanceEdges, EdgeCurves) {
  uint8_t a[256], b[256];
  BuildEdgeCurve(1.0, false, a);
  BuildEdgeCurve(1.0, true, b);
  EXPECT_EQ(a[128], 128);
  EXPECT_EQ(a[127], 127);
  EXPECT_EQ(b[127], 128);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[255], 255);
  // An exponent of 0 or below gives the straight curve, not t[128] = 255.
  uint8_t z[256], neg[256];
  BuildEdgeCurve(0, true, z);
  BuildEdgeCurve(-2, true, neg);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(z[i], b[i]);
    EXPECT_EQ(neg[i], b[i]);
  }
}

TEST(EnhanceEdges, TypeZeroAndTheDefaultRoutine) {
  EXPECT_EQ(RunType(0, ""), Original());
  const auto one = RunType(1, "");
  EXPECT_NE(one, Original());
  EXPECT_EQ(RunType(22, ""), one);
  EXPECT_EQ(RunType(-1, ""), one);
  EXPECT_EQ(RunType(2147483647, ""), one);
}

TEST(EnhanceEdges, NoEdgeGainLeavesTheMapTypesAlone) {
  for (int type : {5, 6, 7, 8, 9, 10, 11, 14, 15, 17, 18, 19, 20, 21})
    EXPECT_EQ(RunType(type, "PH_Edge=0\n"), Original()) << type;
  // The luma types still pass the image through luma and colour differences.
  EXPECT_NE(RunType(12, "PH_Edge=0\n"), Original());
  // A limited add-back of 0 adds nothing.
  for (int type : {9, 15, 16, 17, 18, 19, 20, 21}) {
    const auto out = RunType(type, "PH_MaxEdgeAddIn=0\n");
    if (type == 16) continue;  // the variance smoothing still runs afterwards
    EXPECT_EQ(out, Original()) << type;
  }
}

TEST(EnhanceEdges, DisplayShowsTheMapForTheTypesThatHaveOne) {
  for (int type = 5; type <= 21; ++type) {
    const auto out = RunType(type, "PH_Edge=200\n", kDebugEdgeDiagnostic);
    bool grey = true;
    for (size_t i = 0; i < out.size(); i += 3) grey = grey && out[i] == out[i + 1] && out[i + 1] == out[i + 2];
    const bool shows = !(type == 5 || type == 6 || type == 7 || type == 14 || type == 16);
    if (type == 16) continue;  // the map is shown, then smoothed by the variance filter: still grey
    EXPECT_EQ(grey, shows) << type;
  }
}

TEST(EnhanceEdges, InteriorTypesKeepTheOutermostFrame) {
  const auto before = Original();
  for (int type : {6, 15, 16, 20, 21}) {
    const auto out = RunType(type, "PH_Edge=200\n");
    const int w = 16, h = 12;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (x > 0 && y > 0 && x < w - 1 && y < h - 1) continue;
        for (int c = 0; c < 3; ++c) ASSERT_EQ(out[(y * w + x) * 3 + c], before[(y * w + x) * 3 + c]) << type;
      }
    EXPECT_NE(out, before) << type;
  }
}

TEST(EnhanceEdges, DirectSharpeningSteepensAStep) {
  // g = 0.1: beside the step 100 | 150 the Laplacian gives 85 and 165, which the median keeps.
  FilterImage img(6, 5, "PH_EdgeEnhanceType=4\nPH_Edge=9\n");
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) img.Set(x, y, x < 3 ? 100 : 150, x < 3 ? 100 : 150, x < 3 ? 100 : 150);
  EnhanceEdges(img.ctx);
  EXPECT_EQ(img.Rgb(2, 2), (std::vector<int>{100, 85, 100})) << "green only";
  EXPECT_EQ(img.Rgb(3, 2), (std::vector<int>{150, 165, 150}));
}

TEST(EnhanceEdges, TypeFiveIsTheSquaresLaplacianAtEveryRadius) {
  // The square's Laplacian at reflected positions, curve A with gamma 1.5, the median of each
  // channel's map, then the plain add-back: each written out here. Radii up to 8 and beyond,
  // squares that reach past both sides of the frame.
  int t[256];
  for (int i = 128; i < 256; ++i) {
    const double v = 127 * std::pow((i - 128) * 0.007874015748031496, 1.5) + 128;
    t[i] = v >= 255 ? 255 : int(v);
  }
  for (int j = 0; j < 128; ++j) t[j] = 255 - t[255 - j];
  auto reflect = [](int32_t c, int32_t n) { return c < 0 ? -c : (c >= n ? 2 * n - c - 2 : c); };
  const struct {
    const char* radius;
    int32_t rho, w, h;
  } cases[] = {{"0", 0, 9, 7},       {"1", 1, 3, 3},         {"2", 2, 24, 22},     {"3", 3, 5, 40},
               {"8", 8, 24, 22},      {"9", 9, 24, 22},       {"12.5", 12, 17, 30}, {"1e9", 21, 24, 22}};
  for (const auto& z : cases) {
    const std::vector<uint8_t> in = Original(z.w, z.h, 8);
    const double gain = 400.0 / ((20.0 * z.rho + 10) * (2 * z.rho + 1));
    FilterImage map(z.w, z.h);
    for (int32_t y = 0; y < z.h; ++y)
      for (int32_t x = 0; x < z.w; ++x)
        for (int c = 0; c < 3; ++c) {
          int64_t others = 0;
          for (int32_t dy = -z.rho; dy <= z.rho; ++dy)
            for (int32_t dx = -z.rho; dx <= z.rho; ++dx)
              if (dx != 0 || dy != 0) others += in[(size_t(reflect(y + dy, z.h)) * z.w + reflect(x + dx, z.w)) * 3 + c];
          const int64_t n = int64_t(2 * z.rho + 1) * (2 * z.rho + 1);
          const double v = gain * double((n - 1) * in[(size_t(y) * z.w + x) * 3 + c] - others) + 128;
          map.Px(x, y)[c] = uint8_t(t[v <= 0 ? 0 : (v >= 255 ? 255 : int(v))]);
        }
    MedianRGBCentre5(map.ctx);
    std::vector<uint8_t> want(in.size());
    for (size_t i = 0; i < in.size(); ++i) want[i] = uint8_t(std::clamp(in[i] + map.Bytes()[i] - 128, 0, 255));
    EXPECT_EQ(RunType(5, std::string("PH_SmoothRadius=") + z.radius + "\nPH_Edge=400\n", 0, z.w, z.h, 8), want)
        << z.radius;
  }
}

TEST(EnhanceEdges, SettingsThatMakeNoNumberStayDefined) {
  // Type 3 with a green width of exactly 1 (gain 2) or 0: that channel keeps its values and only
  // the median runs on it.
  for (double gain : {2.0, 0.0, -1.0, 1e300}) {
    FilterImage img(9, 7, "PH_EdgeEnhanceType=3\n");
    img.Noisy(6);
    FilterImage ref(9, 7);
    ref.Bytes() = img.Bytes();
    MedianRGBCentre3(ref.ctx);
    img.ctx.StretchGains[0] = img.ctx.StretchGains[2] = 1.0;
    img.ctx.StretchGains[1] = gain;
    EnhanceEdges(img.ctx);
    if (gain == 2.0 || gain == 0.0) {
      for (size_t i = 1; i < img.Bytes().size(); i += 3) ASSERT_EQ(img.Bytes()[i], ref.Bytes()[i]) << gain;
    }
  }
  // Type 5's square: radius 0 (or below) has no neighbours; a radius past the frame is bounded
  // so that one reflection stays inside (3 on a 5 x 4 frame).
  for (const char* radius : {"-4", "0"})
    EXPECT_EQ(RunType(5, std::string("PH_SmoothRadius=") + radius + "\nPH_Edge=50\n", 0, 5, 4, 9), Original(5, 4, 9));
  EXPECT_EQ(RunType(5, "PH_SmoothRadius=1e9\nPH_Edge=50\n", 0, 5, 4, 9),
            RunType(5, "PH_SmoothRadius=3\nPH_Edge=50\n", 0, 5, 4, 9));
  EXPECT_NE(RunType(5, "PH_SmoothRadius=3\nPH_Edge=50\n", 0, 5, 4, 9), Original(5, 4, 9));
  for (const char* level : {"0", "-128", "2147483647"})
    EXPECT_EQ(RunType(9, std::string("PH_ESLevel=") + level + "\nPH_Edge=0\n"), Original()) << level;
}
