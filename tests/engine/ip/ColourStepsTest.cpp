// Colour conversions, saturation, the curve steps and the RGB tone curve of the image.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <random>

#include "engine/common/ByteTable.h"
#include "engine/ip/RgbToneCurve.h"
#include "engine/ip/colour/ColourConversions.h"
#include "engine/ip/colour/SaturationAndCurves.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/IpStepContext.h"

namespace {

std::vector<uint8_t> RandomPixels(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(n * 3);
  for (auto& v : px) v = uint8_t(rng());
  return px;
}

// One pixel through AdjustSaturation with the given keys.
std::array<int, 3> Saturate(const std::string& keys, int r, int g, int b) {
  IpStepContext s(1, 1, {0}, keys);
  s.Set(0, uint8_t(r), uint8_t(g), uint8_t(b));
  AdjustSaturation(s.ctx);
  return {s.rgb[2], s.rgb[1], s.rgb[0]};
}

}  // namespace

TEST(ColourConversions, AgreeWithOpenCvFullRangeFloat) {
  const std::vector<uint8_t> px = RandomPixels(4000, 7);
  cv::Mat bgr(1, 4000, CV_32FC3);
  for (int i = 0; i < 4000; ++i)
    bgr.at<cv::Vec3f>(0, i) = cv::Vec3f(px[i * 3] / 255.f, px[i * 3 + 1] / 255.f, px[i * 3 + 2] / 255.f);
  cv::Mat hsv, hls;
  cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV_FULL);
  cv::cvtColor(bgr, hls, cv::COLOR_BGR2HLS_FULL);
  for (int i = 0; i < 4000; ++i) {
    const uint8_t* p = &px[i * 3];
    const ColourTriple v = RgbToHsv(PackPixel(p));
    const cv::Vec3f o = hsv.at<cv::Vec3f>(0, i);
    if (v.saturation > 0.01) {
      const double dh = std::fabs(v.hue - o[0]);
      EXPECT_LT(std::min(dh, 360 - dh), 0.01) << i;
    }
    EXPECT_NEAR(v.saturation, o[1], 1e-5);
    EXPECT_NEAR(v.third, o[2], 1e-5);
    const ColourTriple l = RgbToHsl(PackPixel(p));
    const cv::Vec3f q = hls.at<cv::Vec3f>(0, i);
    if (l.saturation > 0.01) {
      const double dh = std::fabs(l.hue * 360 - q[0]);
      EXPECT_LT(std::min(dh, 360 - dh), 0.01) << i;
    }
    EXPECT_NEAR(l.third, q[1], 1e-5);
    EXPECT_NEAR(l.saturation, q[2], 1e-5);
  }
}

TEST(ColourConversions, RoundTripsWithinOne) {
  const std::vector<uint8_t> px = RandomPixels(20000, 11);
  for (size_t i = 0; i < 20000; ++i) {
    const uint8_t* p = &px[i * 3];
    uint8_t back[3][3];
    ColourTriple c = RgbToHsl(PackPixel(p));
    HslToRgb(c.hue, c.saturation, c.third, back[0]);
    c = RgbToHsv(PackPixel(p));
    HsvToRgb(c.hue, c.saturation, c.third, back[1]);
    c = RgbToHsi(PackPixel(p));
    HsiToRgb(c.hue, c.saturation, c.third, back[2]);
    for (int k = 0; k < 3; ++k)
      for (int ch = 0; ch < 3; ++ch) ASSERT_LE(std::abs(back[k][ch] - p[ch]), 1) << "space " << k << " pixel " << i;
  }
}

TEST(AdjustSaturation, WorkedValuesByDomain) {
  struct Case {
    const char* keys;
    int in[3], out[3];
  } cases[] = {
      {"PH_RetinexDomain=3\nPH_Saturation=1.5\n", {100, 50, 50}, {126, 38, 38}},
      {"PH_RetinexDomain=0\n", {33, 33, 33}, {32, 32, 32}},
      {"PH_RetinexDomain=1\n", {33, 33, 33}, {32, 32, 32}},
      {"PH_RetinexDomain=9\n", {33, 33, 33}, {32, 32, 32}},   // above 7: HSV
      {"PH_RetinexDomain=-1\n", {33, 33, 33}, {32, 32, 32}},  // negative reads as above 7
      {"PH_RetinexDomain=7\nPH_Saturation=3\n", {200, 100, 50}, {200, 100, 50}},
      {"PH_RetinexDomain=3\n", {200, 100, 50}, {200, 100, 50}},
      {"PH_RetinexDomain=4\n", {200, 100, 50}, {200, 100, 50}},
      {"PH_RetinexDomain=5\n", {200, 100, 50}, {200, 100, 50}},
      {"PH_RetinexDomain=6\n", {200, 100, 50}, {200, 100, 50}},  // no C keys: the identity
      {"PH_RetinexDomain=6\nC00=1.6\nC01=-0.4\nC02=-0.2\n", {100, 50, 50}, {160 - 20 - 10, 50, 50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Saturate(c.keys, c.in[0], c.in[1], c.in[2]), (std::array<int, 3>{c.out[0], c.out[1], c.out[2]}))
        << c.keys;
  }
  // HSL with s = 2: saturation 0.6 x 2 is capped at 0.99999; hue and lightness are kept.
  const std::array<int, 3> hsl = Saturate("PH_RetinexDomain=0\nPH_Saturation=2\n", 200, 100, 50);
  uint8_t p[3] = {uint8_t(hsl[2]), uint8_t(hsl[1]), uint8_t(hsl[0])};
  const ColourTriple t = RgbToHsl(PackPixel(p));
  EXPECT_NEAR(t.saturation, 1.0, 0.01);
  EXPECT_NEAR(t.third, 125 / 255.0, 0.005);
  // Gray stays gray in the three colour spaces whatever s is.
  for (int domain : {0, 1, 2})
    for (double s : {0.0, 0.5, 3.0}) {
      const std::array<int, 3> g = Saturate("PH_RetinexDomain=" + std::to_string(domain) +
                                                "\nPH_Saturation=" + std::to_string(s) + "\n",
                                            140, 140, 140);
      EXPECT_EQ(g[0], g[1]);
      EXPECT_EQ(g[1], g[2]);
    }
}

TEST(AdjustSaturation, MatrixMatchesItsReference) {
  // Pixel counts about the blocks of 8 and 16; matrices with whole products (1.5, -0.25), with
  // products just beside whole numbers (0.1 x 3 is not 0.3; 3 x 0.333333333333 truncates to 0 in
  // doubles, to 1 in singles, so those two take double lanes), clamping both ways, and entries
  // too large or not numbers for the lanes (those take the tables, which must still agree).
  const ColourMatrix matrices[] = {
      {{{1.5, -0.25, -0.25}, {-0.25, 1.5, -0.25}, {-0.25, -0.25, 1.5}}},
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {{{1.3, -0.17, -0.13}, {-0.3, 1.6, -0.3}, {0.1 * 3, 0.7, 0.1}}},
      {{{3.99, -2.5, 0.001}, {-7.25, 8.5, 0.75}, {0.333333333333, 0.333333333333, 0.333333333333}}},
      {{{1e7, 0, 0}, {0, -1e12, 0}, {0, 0, 1}}},
      {{{std::nan(""), 1, 0}, {0, 1, 0}, {0, 0, HUGE_VAL}}},
  };
  std::vector<uint8_t> extremes;
  for (int v : {0, 255, 1, 254, 128, 127})
    for (int k = 0; k < 3; ++k) extremes.push_back(uint8_t(v)), extremes.push_back(uint8_t(255 - v));
  for (int32_t n : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 49, 257})
    for (const ColourMatrix& m : matrices)
      for (bool keepSum : {false, true}) {
        IpStepContext s(n, 1, std::vector<uint8_t>(size_t(n)));
        std::vector<uint8_t> image = RandomPixels(size_t(n), uint32_t(n));
        std::copy(extremes.begin(), extremes.begin() + std::min(extremes.size(), image.size()), image.begin());
        const auto reference = [&](IPContext& ctx) { ApplyMatrixTablesReference(ctx, m, keepSum); };
        const auto fast = [&](IPContext& ctx) { ApplyMatrixTables(ctx, m, keepSum); };
        ASSERT_EQ(s.ImageLevelDiffering(image, reference, fast), "")
            << n << " pixels, matrix " << (&m - matrices) << (keepSum ? ", sum kept" : "");
      }
}

TEST(AdjustSaturation, ColourSpacesMatchTheirPerPixelForms) {
  // HSL (0) and HSV (1): every one of the 2^24 colours at two factors, then random colours and
  // the ends of the range at factors that zero, cap, overflow or are not numbers (those take the
  // per-pixel form), and pixel counts about the blocks of 16.
  const auto check = [](int domain, double factor, int32_t w, int32_t h, const std::vector<uint8_t>& image) {
    char keys[96];
    std::snprintf(keys, sizeof keys, "PH_RetinexDomain=%d\n", domain);
    IpStepContext s(w, h, std::vector<uint8_t>(size_t(w) * h), keys);
    s.ctx.PH_Saturation = factor;
    ASSERT_EQ(s.ImageLevelDiffering(image, AdjustSaturationReference, AdjustSaturation), "")
        << "domain " << domain << " factor " << factor << " " << w << "x" << h;
  };
  std::vector<uint8_t> all((size_t(1) << 24) * 3);
  for (uint32_t c = 0; c < (1u << 24); ++c) all[c * 3] = uint8_t(c), all[c * 3 + 1] = uint8_t(c >> 8), all[c * 3 + 2] = uint8_t(c >> 16);
  std::vector<uint8_t> sample = RandomPixels(40000, 5);
  const uint8_t ends[] = {0, 255, 1, 254, 0, 0, 255, 255, 0, 128, 128, 128, 0, 0, 1, 255, 255, 254};
  std::copy(std::begin(ends), std::end(ends), sample.begin());
  for (int domain : {0, 1}) {
    for (double factor : {1.3, -0.7}) check(domain, factor, 4096, 4096, all);
    for (double factor : {0.0, -0.0, 1.0, 0.5, 2.5, 1e300, -1e300, 1e-320, std::nan(""), HUGE_VAL, -HUGE_VAL})
      check(domain, factor, 200, 200, sample);
    for (int32_t n : {1, 7, 15, 16, 17, 21, 22, 23, 31, 32, 33})
      check(domain, 1.3, n, 1, std::vector<uint8_t>(sample.begin(), sample.begin() + 3 * n));
  }
}

TEST(CurveSteps, ByteTablesMatchTheirReference) {
  // The table steps' whole-image look-up: lengths about the blocks of 64, every byte value, and
  // tables that reverse, hash and keep the bytes.
  std::vector<uint8_t> tables[3] = {std::vector<uint8_t>(256), std::vector<uint8_t>(256), std::vector<uint8_t>(256)};
  for (int i = 0; i < 256; ++i) tables[0][i] = uint8_t(255 - i), tables[1][i] = uint8_t(i * 167 + 13), tables[2][i] = uint8_t(i);
  const std::vector<uint8_t> bytes = RandomPixels(400, 3);
  for (const auto& table : tables)
    for (size_t n : {size_t(0), size_t(1), size_t(63), size_t(64), size_t(65), size_t(127), size_t(128), size_t(129), size_t(1200)}) {
      std::vector<uint8_t> expected(bytes.begin(), bytes.begin() + n);
      for (size_t i = 0; i < n && i < 256; ++i) expected[i] = uint8_t(i);  // every value once
      const std::vector<uint8_t> input = expected;
      MapBytesReference(table.data(), expected.data(), n);
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        ScopedCpuLimit limit(level);
        std::vector<uint8_t> got(input);
        got.push_back(77);  // the byte after the data stays
        MapBytes(table.data(), got.data(), n);
        ASSERT_EQ(got.back(), 77) << CpuLevelName(level) << " " << n;
        got.pop_back();
        ASSERT_EQ(got, expected) << CpuLevelName(level) << " " << n;
      }
    }
}

TEST(CurveSteps, GainAndToneCurveAndHighlightShadowColour) {
  IpStepContext s(3, 1, {0, 0, 0});
  s.Set(0, 0, 0, 0);
  s.Set(1, 255, 255, 255);
  s.Set(2, 4, 4, 4);
  GainAndToneCurveRgb(s.ctx);
  EXPECT_EQ(s.rgb, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 18, 18, 18}));

  const std::vector<uint8_t> px = RandomPixels(64, 3);
  IpStepContext off(8, 8, std::vector<uint8_t>(64), "PH_HSCG_R=2\nPH_LSCO_G=40\n");
  off.rgb = px;
  off.ctx.Rgb = off.rgb.data();
  HighlightShadowColour(off.ctx);  // bit 0x1000 clear
  EXPECT_EQ(off.rgb, px);
  IpStepContext neutral(8, 8, std::vector<uint8_t>(64), "PH_SensorCorrection=4096\n");
  neutral.rgb = px;
  neutral.ctx.Rgb = neutral.rgb.data();
  HighlightShadowColour(neutral.ctx);
  EXPECT_EQ(neutral.rgb, px);
  IpStepContext lifted(1, 1, {0}, "PH_SensorCorrection=4096\nPH_LSCO_B=30\n");
  lifted.Set(0, 100, 100, 100);
  HighlightShadowColour(lifted.ctx);  // blue +30, the sum kept: every channel -10
  EXPECT_EQ(lifted.rgb, (std::vector<uint8_t>{120, 90, 90}));
}

TEST(RgbToneCurve, VariantsAndStretch) {
  // Variant 0, mid-tone 0, ratios 0: the BT.709 curve scaled by 255 / 254.
  IpStepContext s(16, 16, std::vector<uint8_t>(256));
  for (size_t i = 0; i < 256; ++i) s.Set(i, uint8_t(i), uint8_t(i), uint8_t(i));
  RgbToneCurve(s.ctx);
  for (int j : {0, 4, 64, 128, 200}) {
    const double x = j * 0.00392156862745098;
    const double o = 255 * (x <= 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099);
    EXPECT_EQ(s.rgb[size_t(j) * 3], std::min(255, int(o * (255.0 / 254)))) << j;
  }
  EXPECT_DOUBLE_EQ(s.ctx.PH_SmoothSigma, 3.0);

  // Bypassed by the sensor section.
  IpStepContext bypass(4, 4, std::vector<uint8_t>(16), "PH_BYPASS_GA=1\n");
  bypass.FillRgb(50, 60, 70);
  const std::vector<uint8_t> before = bypass.rgb;
  RgbToneCurve(bypass.ctx);
  EXPECT_EQ(bypass.rgb, before);

  // Variant 1 with a middle luminance of 64: g = ln 0.5 / ln(64 / 255 + 0.00001), about 0.5014;
  // the power table then maps 64 to 255 x (64 / 255)^g.
  IpStepContext v1(16, 16, std::vector<uint8_t>(256));
  v1.info.SceneVariant = 1;
  v1.FillRgb(64, 64, 64);
  v1.Set(0, 0, 0, 0);  // lo = 0
  RgbToneCurve(v1.ctx);
  const double g = std::log(0.5) / std::log(64 * 0.00392156862745098 + 0.00001);
  EXPECT_NEAR(g, 0.5014, 0.0001);
  EXPECT_EQ(v1.ctx.PH_MaxACEOffset, 45);  // 30 x 1.5, kept for later steps
  const int mapped = int(255 * std::pow(64 * 0.00392156862745098, g));
  EXPECT_NEAR(v1.rgb[3], mapped, 1 + mapped * 0.31);  // then stretched by at most PH_MaxACEGain
  EXPECT_GT(v1.rgb[3], 120);

  // One gray value: lo = hi, so m = 128 and g = ln 0.5 / ln(128 / 255) is limited to 1.0.
  IpStepContext flat(8, 8, std::vector<uint8_t>(64));
  flat.info.SceneVariant = 1;
  flat.FillRgb(90, 90, 90);
  RgbToneCurve(flat.ctx);
  EXPECT_EQ(flat.rgb[0], flat.rgb[1]);
}
