// Automatic white balance: the shared blocks, the stored gains of a series, the fixed-light and
// light-table methods and their colour stages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/ip/awb/AutoWhiteBalance.h"
#include "engine/ip/awb/AwbBlocks.h"
#include "engine/ip/awb/AwbLightCounts.h"
#include "engine/ip/awb/AwbLinearMatrix.h"
#include "engine/ip/awb/AwbLightTable.h"
#include "engine/ip/awb/AwbState.h"
#include "tests/engine/ip/IpStepContext.h"

namespace {

// Per-user state in a folder of the test.
class StateHome {
 public:
  StateHome() { setenv("XDG_STATE_HOME", folder.Path().c_str(), 1); }
  ~StateHome() { unsetenv("XDG_STATE_HOME"); }
  std::string Text() const {
    std::stringstream s;
    s << std::ifstream(folder.File("qn7310/white-balance.ini")).rdbuf();
    return s.str();
  }
  bool Exists() const {
    struct stat st;
    return stat(folder.File("qn7310/white-balance.ini").c_str(), &st) == 0;
  }
  IpTempFolder folder;
};

// A gray chart (levels 60 to 200) seen under a light that scales red and blue.
void GrayChart(IpStepContext& s, double red, double blue) {
  const size_t n = s.rgb.size() / 3;
  for (size_t i = 0; i < n; ++i) {
    const int v = 60 + int(i * 140 / n);
    s.Set(i, uint8_t(std::min(255.0, v * red)), uint8_t(v), uint8_t(std::min(255.0, v * blue)));
  }
}

// Largest channel spread of the pixels whose green lies in 80..180.
int GraySpread(const IpStepContext& s) {
  int worst = 0;
  for (size_t i = 0; i < s.rgb.size() / 3; ++i) {
    const uint8_t* p = &s.rgb[i * 3];
    if (p[1] < 80 || p[1] > 180) continue;
    worst = std::max({worst, std::abs(p[2] - p[1]), std::abs(p[0] - p[1])});
  }
  return worst;
}

}  // namespace

TEST(AwbBlocks, ClampingAndNormalisation) {
  EXPECT_EQ(ClampGain(1.2, 0.6, 1.4), 1.2);
  EXPECT_EQ(ClampGain(0.5, 0.6, 1.4), 0.6);
  EXPECT_EQ(ClampGain(2.0, 0.6, 1.4), 1.4);
  EXPECT_EQ(ClampGain(1.0, 1.5, 1.2), 1.2);  // a lower limit above the upper gives the upper
  const ChannelGains g = NormaliseGains(0.8, 1.25);
  EXPECT_DOUBLE_EQ(g.r, 1.0);
  EXPECT_DOUBLE_EQ(g.g, 1.25);
  EXPECT_DOUBLE_EQ(g.b, 1.5625);
  EXPECT_EQ(GrayRadius(899), 30);
  EXPECT_EQ(GrayRadius(0), 1);
}

TEST(AwbBlocks, SumKeepingMatchesItsReference) {
  // Every colour under two sets of gains; then a sample, with black pixels (kept as they are) and
  // the ends of the range, under gains that zero, clip or are not numbers; pixel counts about the
  // blocks of 16.
  const auto check = [](const ChannelGains& g, int32_t w, int32_t h, const std::vector<uint8_t>& image) {
    IpStepContext s(w, h, std::vector<uint8_t>(size_t(w) * h));
    const auto reference = [&g](IPContext& ctx) { ApplySumKeepingRealReference(ctx, g); };
    const auto fast = [&g](IPContext& ctx) { ApplySumKeepingReal(ctx, g); };
    ASSERT_EQ(s.ImageLevelDiffering(image, reference, fast), "") << "gains " << g.r << " " << g.g << " " << g.b << " "
                                                                  << w << "x" << h;
  };
  std::vector<uint8_t> all((size_t(1) << 24) * 3);
  for (uint32_t c = 0; c < (1u << 24); ++c) all[c * 3] = uint8_t(c), all[c * 3 + 1] = uint8_t(c >> 8), all[c * 3 + 2] = uint8_t(c >> 16);
  check({1.3, 1.0, 1.7}, 4096, 4096, all);
  check({1.0, 1.2857142857142858, 3.1}, 4096, 4096, all);
  std::vector<uint8_t> sample(3 * 40000);
  uint32_t seed = 99;
  for (auto& v : sample) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  const uint8_t ends[] = {0, 0, 0, 255, 255, 255, 0, 0, 1, 1, 0, 0, 254, 255, 0, 0, 0, 0};
  std::copy(std::begin(ends), std::end(ends), sample.begin());
  const ChannelGains gains[] = {{0.0, 0.0, 0.0}, {0.004, 0.003, 0.002}, {300.0, 1.0, 1e-9},
                                {-1.0, 2.0, 1.0}, {std::nan(""), 1.0, HUGE_VAL}, {1e300, 1.0, 1.0}};
  for (const ChannelGains& g : gains) check(g, 200, 200, sample);
  for (int32_t n : {1, 7, 15, 16, 17, 21, 22, 23, 31, 32, 33})
    check({1.3, 1.0, 1.7}, n, 1, std::vector<uint8_t>(sample.begin(), sample.begin() + 3 * n));
}

TEST(FixedLights, CountingAndSumsMatchTheirReference) {
  // Five lights' tables (gains that zero, clip and pass), windows with a negative low end, limits
  // negative, zero, small and huge, both distances, one to five lights, with and without a green
  // and a window table, pixel counts about the block of 16 and the 21 pixels of the last whole
  // register.
  std::vector<uint8_t> image(3 * 5000);
  uint32_t seed = 7;
  for (auto& v : image) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  for (size_t i = 0; i < 300; ++i) image[3 * i] = image[3 * i + 1] = image[3 * i + 2] = uint8_t(i);  // grays
  const double gains[kFixedLights][2] = {{1.2, 0.8}, {0.0, 300.0}, {1.0, 1.0}, {0.37, 2.9}, {1.05, 0.95}};
  GainTable red[kFixedLights], blue[kFixedLights];
  for (int l = 0; l < kFixedLights; ++l) red[l] = MakeGainTable(gains[l][0]), blue[l] = MakeGainTable(gains[l][1]);
  const int32_t limits[][kFixedLights] = {{900, 30, 200000, 0, -5}, {2147483647, 1, 64, 400, 5000}};
  const int32_t windows[][2] = {{195, 705}, {-10, 900}, {0, 1}, {300, 200}};
  const GainTable linear = MakeGainTable(0.6);
  for (int lights : {5, 1, 3})
  for (const GainTable* other : {static_cast<const GainTable*>(nullptr), &linear})
  for (bool absolute : {false, true})
    for (const auto& limit : limits)
      for (const auto& window : windows)
        for (size_t n : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(21), size_t(22),
                         size_t(37), size_t(38), size_t(5000)}) {
          FixedLightTables t;
          t.lights = lights;
          t.absolute = absolute;
          t.green = other;
          t.window = lights == 3 ? nullptr : other;
          for (int l = 0; l < kFixedLights; ++l) t.red[l] = &red[l], t.blue[l] = &blue[l], t.limit[l] = limit[l];
          int64_t expected[kFixedLights] = {0, 0, 0, 0, 0};
          CountFixedLightMatchesReference(image.data(), n, t, window[0], window[1], expected);
          for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
            ScopedCpuLimit scoped(level);
            int64_t got[kFixedLights] = {0, 0, 0, 0, 0};
            CountFixedLightMatches(image.data(), n, t, window[0], window[1], got);
            for (int l = 0; l < kFixedLights; ++l)
              ASSERT_EQ(got[l], expected[l]) << CpuLevelName(level) << " light " << l << " n " << n << " window "
                                             << window[0] << ".." << window[1] << (absolute ? " absolute" : "");
            // Light 0's candidates summed, as they are and through the other table.
            CandidateSums want, sum;
            SumLightCandidatesReference(image.data(), n, t, window[0], window[1], other, want);
            SumLightCandidates(image.data(), n, t, window[0], window[1], other, sum);
            ASSERT_TRUE(sum.r == want.r && sum.g == want.g && sum.b == want.b)
                << CpuLevelName(level) << " sums, n " << n << " window " << window[0] << ".." << window[1];
          }
        }
}

TEST(LightTable, LinearMatrixMatchesItsReference) {
  // Linear values by a power and by noise (with the cap of 1023), matrices that keep, mix, go
  // negative, overflow the index range and are not numbers, an output table of noise; every colour
  // under the first, a sample under the rest, pixel counts about the block of 16.
  LinearMatrixTables t = {};
  uint32_t seed = 3;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (auto& v : t.out) v = uint8_t(next());
  const double matrices[][3][3] = {{{1.4, -0.3, -0.1}, {-0.2, 1.3, -0.1}, {-0.1, -0.4, 1.5}},
                                   {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                   {{-1, 0.5, 0.5}, {3, 3, 3}, {0.333333333333, 0.333333333333, 0.333333333334}},
                                   {{std::nan(""), 1, 0}, {0, HUGE_VAL, 0}, {0, 0, -HUGE_VAL}}};
  std::vector<uint8_t> all((size_t(1) << 24) * 3);
  for (uint32_t c = 0; c < (1u << 24); ++c) all[c * 3] = uint8_t(c), all[c * 3 + 1] = uint8_t(c >> 8), all[c * 3 + 2] = uint8_t(c >> 16);
  const std::vector<uint8_t> sample(all.begin() + 3 * 1234567, all.begin() + 3 * (1234567 + 3000));
  for (int pass = 0; pass < 2; ++pass)
    for (size_t m = 0; m < sizeof matrices / sizeof matrices[0]; ++m) {
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 256; ++k) {
          const double v = pass == 0 ? std::pow(k / 255.0, 0.5) * (0.8 + 0.2 * j) * 1023 : double(next() % 1400);
          t.linear[j][k] = v < 1023 ? v : 1023;
        }
      std::memcpy(t.m, matrices[m], sizeof t.m);
      const auto check = [&t](const std::vector<uint8_t>& image, size_t n) {
        std::vector<uint8_t> expected(image.begin(), image.begin() + 3 * n);
        ApplyLinearMatrixReference(expected.data(), n, t);
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          ScopedCpuLimit scoped(level);
          std::vector<uint8_t> got(image.begin(), image.begin() + 3 * n);
          ApplyLinearMatrix(got.data(), n, t);
          if (got != expected) return CpuLevelName(level) + " " + std::to_string(n) + " pixels";
        }
        return std::string();
      };
      if (pass == 0 && m == 0) {
        ASSERT_EQ(check(all, size_t(1) << 24), "");
      }
      for (size_t n : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(21), size_t(22), size_t(3000)})
        ASSERT_EQ(check(sample, n), "") << "pass " << pass << " matrix " << m;
    }
}

TEST(AwbState, SeriesAreStoredPerUserAndBlended) {
  StateHome home;
  struct Step {
    int continueAwb;
    const char* keys;
    double r;
    double expectR;
    bool written;
  } steps[] = {
      {1, "fConverge=0.005\n", 1.20, 1.20, false},  // below 0.01: no blending, nothing stored
      {17, "", 1.00, 1.00, true},                    // a new series: stored without reading
      {1, "fConverge=0.05\n", 1.20, 1.05, true},     // at most fConverge away, and stored
      {1, "fConverge=0.05\n", 0.90, 1.00, true},
      {5, "fConverge=0.05\n", 0.50, 0.50, false},    // other modes leave the state alone
  };
  // One sensor INI for the whole series: the state is kept per sensor INI and section.
  IpStepContext s(4, 4, std::vector<uint8_t>(16));
  std::string last;
  for (const Step& st : steps) {
    s.folder.Write("QN7310.INI", std::string("[1]\n") + st.keys);
    s.info.ContinueAwb = st.continueAwb;
    double r = st.r, b = 1.0;
    ContinueFromStoredGains(s.ctx, r, b);
    EXPECT_DOUBLE_EQ(r, st.expectR) << st.continueAwb << " " << st.keys;
    const std::string text = home.Exists() ? home.Text() : "";
    EXPECT_EQ(text != last, st.written) << text;
    last = text;
  }
  EXPECT_NE(last.find("r_gain=1.000000"), std::string::npos) << last;
  // The sensor INI itself is never written.
  IpStepContext check(4, 4, std::vector<uint8_t>(16));
  std::stringstream ini;
  ini << std::ifstream(check.SensorIni()).rdbuf();
  EXPECT_EQ(ini.str().find("r_gain"), std::string::npos);
}

TEST(AwbState, TheStoredGainOfTheFirstStepIsWrittenAsSixDecimals) {
  StateHome home;
  IpStepContext s(4, 4, std::vector<uint8_t>(16), "fConverge=0.05\nr_gain=1.00\n");
  s.info.ContinueAwb = 1;
  double r = 1.2, b = 1.0;
  ContinueFromStoredGains(s.ctx, r, b);
  EXPECT_NE(home.Text().find("r_gain=1.050000"), std::string::npos) << home.Text();
}

TEST(AutoWhiteBalance, DefaultMethodNeutralisesAGrayChart) {
  for (int am : {0, 16, -1}) {
    IpStepContext s(64, 48, std::vector<uint8_t>(64 * 48, 128), "PH_AM=" + std::to_string(am) + "\n");
    GrayChart(s, 1.15, 0.88);
    EXPECT_GT(GraySpread(s), 10);
    AutoWhiteBalance(s.ctx);
    EXPECT_LE(GraySpread(s), 2) << am;
  }
}

TEST(AutoWhiteBalance, OffBitTooFewCandidatesAndTheALightRule) {
  StateHome home;
  IpStepContext off(32, 32, std::vector<uint8_t>(1024, 128), "PH_SensorCorrection=524288\n");
  off.info.ContinueAwb = 17;
  GrayChart(off, 1.15, 0.88);
  const std::vector<uint8_t> before = off.rgb;
  AutoWhiteBalance(off.ctx);
  EXPECT_EQ(off.rgb, before);
  EXPECT_FALSE(home.Exists());

  // Dark pixels only: the sums stay below 1000.
  IpStepContext dark(32, 32, std::vector<uint8_t>(1024, 128), "PH_MinAWBLight=0\n");
  dark.FillRgb(0, 0, 0);
  dark.Set(0, 100, 100, 100);
  AutoWhiteBalance(dark.ctx);
  EXPECT_EQ(dark.ctx.NarrowHistogram, 1);
  EXPECT_EQ(dark.ctx.NearGray, 0);
  EXPECT_EQ(dark.rgb[0], 100);

  // A reddish dark frame with the A-light check: the saturation values become 1.5. A frame mean
  // below PH_LowLight takes its tuning keys from section "1.x".
  IpStepContext a(32, 32, std::vector<uint8_t>(1024, 10), "PH_LowLight=50\n", 0, "[1.x]\nALightCheck=1\n");
  a.FillRgb(200, 90, 60);
  AutoWhiteBalance(a.ctx);
  EXPECT_EQ(a.ctx.PH_Saturation, 1.5);
  EXPECT_EQ(a.ctx.PH_Saturation_B, 1.5);
  EXPECT_DOUBLE_EQ(a.ctx.PH_AwbMaxRGain, 1.4 * 0.8);
}

TEST(FixedLights, TheLightWithMostGrayPixelsAndItsTies) {
  // Pixel kinds gray under exactly one light each (red x m_r = G = blue x m_b = 100).
  struct Kind {
    int r, g, b, count;
  } kinds[] = {{50, 100, 200, 10}, {100, 100, 100, 40}, {200, 100, 50, 40}, {80, 100, 125, 5}, {125, 100, 80, 40}};
  const std::string lights = "PH_A_M_RG=2\nPH_A_M_BG=0.5\nPH_A_M_GR=10\nPH_D_M_GR=10\nPH_C_M_RG=0.5\nPH_C_M_BG=2\n"
                             "PH_C_M_GR=10\nPH_T_M_RG=1.25\nPH_T_M_BG=0.8\nPH_T_M_GR=10\nPH_U_M_RG=0.8\n"
                             "PH_U_M_BG=1.25\nPH_U_M_GR=10\nPH_AWBWhiteRange=0\n";
  for (int method : {1, 4}) {
    IpStepContext s(20, 10, std::vector<uint8_t>(200, 128), lights + "PH_AM=" + std::to_string(method) + "\n");
    s.FillRgb(0, 0, 0);
    size_t i = 0;
    for (const Kind& k : kinds)
      for (int c = 0; c < k.count; ++c) s.Set(i++, uint8_t(k.r), uint8_t(k.g), uint8_t(k.b));
    AutoWhiteBalance(s.ctx);
    const uint8_t* day = s.Px(10);
    if (method == 1) {
      // UV wins the tie: gains 0.8 and 1.25, normalised to 1, 1.25, 1.5625, the sum kept.
      EXPECT_EQ(day[1], int(125 * 300.0 / (100 + 125 + 156)));
    } else {
      // Day wins the tie: gains 1, the image as it was.
      EXPECT_EQ(day[0], 100);
      EXPECT_EQ(day[1], 100);
      EXPECT_EQ(day[2], 100);
    }
  }
}

TEST(FixedLights, EveryMethodBalancesAChartUnderItsLight) {
  // Five lights that differ; the chart is seen under the CWF one.
  const std::string lights = "PH_A_M_RG=0.7\nPH_A_M_BG=1.4\nPH_A_M_GR=300\nPH_D_M_GR=300\nPH_C_M_RG=0.87\n"
                             "PH_C_M_BG=1.14\nPH_C_M_GR=300\nPH_T_M_RG=1.2\nPH_T_M_BG=0.8\nPH_T_M_GR=300\n"
                             "PH_U_M_RG=1.4\nPH_U_M_BG=0.7\nPH_U_M_GR=300\nCSP_a_S=128\nCSP_a_I=256\n";
  for (int method = 1; method <= 6; ++method) {
    IpStepContext s(64, 48, std::vector<uint8_t>(64 * 48, 128), lights + "PH_AM=" + std::to_string(method) + "\n");
    GrayChart(s, 1.15, 0.88);
    AutoWhiteBalance(s.ctx);
    EXPECT_LE(GraySpread(s), 3) << "method " << method;
    EXPECT_EQ(s.ctx.NarrowHistogram, 0) << method;
  }
}

TEST(LightTable, SectionsFollowRefAndTheSession) {
  IpStepContext s(4, 4, std::vector<uint8_t>(16), "", 0,
                  "[3.12]\nRef=3.x\n[3.x]\nAWB_Session=Lights\n[Lights]\nstyle=2\n");
  s.info.SensorId = 3;
  s.info.ExposureIndex = 12;
  const AwbSections sec = ReadAwbSections(s.ctx);
  EXPECT_EQ(sec.whiteBalance, "3.x");
  EXPECT_EQ(sec.lightTable, "Lights");
  s.info.ExposureIndex = 13;
  EXPECT_EQ(ReadAwbSections(s.ctx).lightTable, "AWB");
}

TEST(LightTable, MethodsOnAGrayImage) {
  // A gray image of 128: every light table estimate finds gains 1 (default lights).
  struct Case {
    int method;
    std::string keys;
    int r, g, b;  // the pixel after the step
  } cases[] = {
      // Red pre-curve 128 -> 193; no pixel is then gray, and light 0 (multipliers 1) changes no more.
      {7, "[AWB]\nstyle=5\n", 193, 128, 128},
      {9, "", 0, 0, 0},                        // default polynomials: a black image
      {9, "[1]\nCSP_a_I=256\n", 128, 128, 128},
      {10, "[1]\nCSP_a_I=256\n", 128, 128, 128},
      {11, "[AWB]\nstyle=1\n", 128, 128, 128},  // per-light limits 1.0: gains 1
      {13, "[1]\nCSP_a_S=0\nCSP_a_I=256\n", 128, 128, 128},
      {13, "[1]\nCSP_a_S=255\nCSP_a_I=256\n", 128, 128, 128},
      {14, "", 125, 125, 125},
      {15, "[1]\nCSP_a_o=128\nCSP_a_s=0\n", 128, 128, 128},
      {15, "[1]\nCSP_a_o=100\nCSP_a_s=0\n", 128, 100, 128},  // green 28 lower, no coring
  };
  for (const Case& c : cases) {
    IpStepContext s(32, 32, std::vector<uint8_t>(1024, 128), "PH_AM=" + std::to_string(c.method) + "\n", 0,
                    c.keys);
    s.FillRgb(128, 128, 128);
    AutoWhiteBalance(s.ctx);
    EXPECT_EQ((std::array<int, 3>{s.rgb[2], s.rgb[1], s.rgb[0]}), (std::array<int, 3>{c.r, c.g, c.b}))
        << "method " << c.method << " " << c.keys;
  }
}

TEST(LightTable, ColourStagesOnAColouredPixel) {
  // Method 13 with the strongest coring turns a pixel gray at its luminance.
  IpStepContext s(32, 32, std::vector<uint8_t>(1024, 128), "PH_AM=13\nCSP_a_S=255\nCSP_a_I=256\n");
  s.FillRgb(128, 128, 128);
  s.Set(5, 200, 100, 60);
  AutoWhiteBalance(s.ctx);
  const int y = (60 + 2 * 100 + 200) >> 2;
  EXPECT_EQ((std::array<int, 3>{s.Px(5)[2], s.Px(5)[1], s.Px(5)[0]}), (std::array<int, 3>{y, y, y}));

  // Method 10 keeps the luminance above MLS and uses the intensity polynomial at or below it.
  for (int ei : {50, 51}) {
    IpStepContext m(32, 32, std::vector<uint8_t>(1024, 128), "PH_AM=10\nCSP_a_I=512\n");
    m.info.ExposureIndex = ei;
    m.FillRgb(128, 128, 128);
    AutoWhiteBalance(m.ctx);
    EXPECT_EQ(m.rgb[1], ei == 50 ? 255 : 128) << ei;
  }
}

TEST(LightTable, AFailedEstimateStillCorrectsWithLightZero) {
  IpStepContext s(16, 16, std::vector<uint8_t>(256, 10), "PH_AM=7\n", 0, "[AWB]\nL0_RG=1.5\nL0_BG=0.5\n");
  s.FillRgb(10, 10, 10);
  AutoWhiteBalance(s.ctx);
  EXPECT_EQ(s.rgb[2], 15);
  EXPECT_EQ(s.rgb[1], 10);
  EXPECT_EQ(s.rgb[0], 5);
  EXPECT_EQ(s.ctx.NarrowHistogram, 1);
  EXPECT_EQ(s.ctx.NearGray, 0);
}

TEST(LightTable, OddLightCountsAndPowers) {
  for (const char* keys : {"[AWB]\nNL=0\n", "[AWB]\nNL=-4\n", "[AWB]\nNL=9\n", "[1]\nPG=0\n", "[1]\nPG=-2\n",
                           "[1]\nPG=nan\n"})
    for (int method : {8, 11, 14}) {
      IpStepContext s(16, 16, std::vector<uint8_t>(256, 128), "PH_AM=" + std::to_string(method) + "\n", 0, keys);
      GrayChart(s, 1.1, 0.9);
      AutoWhiteBalance(s.ctx);  // defined and inside the buffers (checked under ASan)
    }
}
