// The colour group through the real library: white-balance methods on a gray chart, a series of
// shots, each PH_SensorCorrection bit, PH_DefectClass and PH_RetinexDomain value, and settings
// that are out of any useful range.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/engine/ip/EngineLibrary.h"

namespace {

// The 8-bit Bayer frame of a top-down image (each site its own channel).
std::vector<uint8_t> Mosaic8(const RgbImage& img, int phase) {
  std::vector<uint8_t> raw(size_t(img.width) * img.height);
  for (int32_t y = 0; y < img.height; ++y)
    for (int32_t x = 0; x < img.width; ++x) {
      const BayerSite s = SiteAt(phase, y, x);
      raw[size_t(y) * img.width + x] = img.At(y, x)[s == kSiteR ? 2 : (s == kSiteB ? 0 : 1)];
    }
  return raw;
}

// Vertical bars of gray from 70 to 190, seen under a light that scales red and blue.
RgbImage GrayChart(int32_t w, int32_t h, double red, double blue) {
  RgbImage img{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int v = 70 + (x * 8 / w) * 17;
      uint8_t* p = &img.bgr[(size_t(y) * w + x) * 3];
      p[0] = uint8_t(std::lround(v * blue));
      p[1] = uint8_t(v);
      p[2] = uint8_t(std::lround(v * red));
    }
  return img;
}

// Largest |R - G| or |B - G| of the bar means of a gray chart's output (rows bottom-up, which
// does not matter for vertical bars); the demosaic's fringes at the bar edges are left out.
int GraySpread(const std::vector<uint8_t>& rgb, int32_t w, int32_t h) {
  double worst = 0;
  for (int bar = 0; bar < 8; ++bar) {
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int32_t y = 4; y < h - 4; ++y)
      for (int32_t x = bar * w / 8 + 2; x < (bar + 1) * w / 8 - 2; ++x, ++n)
        for (int c = 0; c < 3; ++c) sum[c] += rgb[(size_t(y) * w + x) * 3 + c];
    worst = std::max({worst, std::fabs(sum[2] - sum[1]) / n, std::fabs(sum[0] - sum[1]) / n});
  }
  return int(std::lround(worst));
}

double StoredGain(const std::string& text, const char* key) {
  const size_t at = text.find(std::string(key) + "=");
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + std::string(key).size() + 1);
}

// Lights for the fixed-light methods and the raw white balance, one of them (CWF) the chart's.
const std::string kLights =
    "PH_A_M_RG=0.7\nPH_A_M_BG=1.4\nPH_A_M_GR=300\nPH_D_M_GR=300\nPH_C_M_RG=0.87\nPH_C_M_BG=1.14\n"
    "PH_C_M_GR=300\nPH_T_M_RG=1.2\nPH_T_M_BG=0.8\nPH_T_M_GR=300\nPH_U_M_RG=1.4\nPH_U_M_BG=0.7\nPH_U_M_GR=300\n"
    "CSP_a_S=128\nCSP_a_I=256\nCSP_a_s=0\nPH_FCS=0\n";
// A light table whose light 0 is the chart's, with room for the gains.
const std::string kLightTable =
    "[AWB]\nstyle=1\nL0_RG=0.87\nL0_BG=1.14\nL0_GR=900\nL0_MinRG=0.6\nL0_MaxRG=1.4\nL0_MinBG=0.6\nL0_MaxBG=1.4\n";

}  // namespace

TEST_F(EngineLibrary, EveryWhiteBalanceMethodNeutralisesAGrayChart) {
  const int32_t w = 64, h = 48;
  const std::vector<uint8_t> raw = Mosaic8(GrayChart(w, h, 1.15, 0.88), 0);
  const IPImageInfo info = MakeInfo(w, h);
  // Identity level curves: the levels step would turn the light's factors into offsets (its black
  // point is common to the channels), which no white-balance gain undoes.
  SetDebugFlags(kDebugIdentityCurves);
  // The methods balance it.
  for (int am = 0; am <= 15; ++am) {
    const std::string keys = kLights + "PH_AM=" + std::to_string(am) + "\n" + (am == 13 ? "CSP_a_S=0\n" : "");
    const std::vector<uint8_t> out = Run(keys, info, raw, kLightTable);
    EXPECT_LE(GraySpread(out, w, h), 4) << "PH_AM " << am;
  }
  // Bit 0x80000: the white balance of the raw frame instead of the image's.
  const std::vector<uint8_t> rawBalanced = Run(kLights + "PH_SensorCorrection=524288\n", info, raw);
  EXPECT_LE(GraySpread(rawBalanced, w, h), 4);
  // The white balance switched off by the debug flags leaves the cast.
  SetDebugFlags(kDebugIdentityCurves | kDebugSkipWhiteBalance);
  EXPECT_GT(GraySpread(Run(kLights, info, raw), w, h), 10);
  SetDebugFlags(0);
}

TEST_F(EngineLibrary, ASeriesMovesEachGainAtMostTheConvergenceStep) {
  const int32_t w = 64, h = 48;
  IPImageInfo info = MakeInfo(w, h);
  const std::string keys = kLights + "PH_AM=1\nfConverge=0.05\nPH_AwbMinRGain=50\nPH_AwbMaxBGain=160\n";
  const std::string stateFile = folder.File("state/qn7310/white-balance.ini");
  auto stored = [&](const char* key) {
    std::stringstream s;
    s << std::ifstream(stateFile).rdbuf();
    return StoredGain(s.str(), key);
  };
  SetDebugFlags(kDebugIdentityCurves);  // the light's factors reach the white balance as they are
  info.ContinueAwb = 17;  // first shot: its gains are stored
  Run(keys, info, Mosaic8(GrayChart(w, h, 1.0, 1.0), 0));
  const double r0 = stored("r_gain"), b0 = stored("b_gain");
  EXPECT_NEAR(r0, 1.0, 0.03);
  EXPECT_NEAR(b0, 1.0, 0.03);
  info.ContinueAwb = 1;  // the light changes: each shot moves 0.05 at most
  double r = r0, b = b0;
  for (int shot = 0; shot < 4; ++shot) {
    Run(keys, info, Mosaic8(GrayChart(w, h, 1.15, 0.88), 0));
    if (shot == 0) {  // 0.13 and 0.14 away: a full step each
      EXPECT_NEAR(stored("r_gain"), r - 0.05, 1e-6);
      EXPECT_NEAR(stored("b_gain"), b + 0.05, 1e-6);
    }
    EXPECT_LE(std::fabs(stored("r_gain") - r), 0.05 + 1e-6) << shot;
    EXPECT_LE(std::fabs(stored("b_gain") - b), 0.05 + 1e-6) << shot;
    r = stored("r_gain");
    b = stored("b_gain");
  }
  EXPECT_NEAR(r, 1 / 1.15, 0.03);  // converged on the new light
  EXPECT_NEAR(b, 1 / 0.88, 0.03);
  // Nothing was written into the sensor INI in the program folder.
  std::stringstream ini;
  ini << std::ifstream(folder.File("QN7310.ini")).rdbuf();
  EXPECT_EQ(ini.str().find("r_gain"), std::string::npos);
}

TEST_F(EngineLibrary, EachColourCorrectionBitHasItsEffect) {
  const int32_t w = 64, h = 48;
  const IPImageInfo info = MakeInfo(w, h);
  std::vector<uint8_t> frames[3];
  frames[0] = Mosaic8(DetailedTestImage(w, h), 0);
  for (size_t i = 0; i < frames[0].size(); i += 7) frames[0][i] = uint8_t(frames[0][i] ^ 0x3C);  // defects
  frames[1] = frames[0];  // greens of the blue rows 60 above those of the red rows
  for (int32_t y = 1; y < h; y += 2)
    for (int32_t x = 0; x < w; x += 2) frames[1][size_t(y) * w + x] = uint8_t(std::min(255, frames[1][size_t(y) * w + x] + 60));
  RgbImage cast = GrayChart(w, h, 0.4, 0.91);  // green 2.5 x red, 1.1 x blue
  frames[2] = Mosaic8(cast, 0);
  const std::string base = "PH_DefectClass=3\nPH_FCS=0\n";
  SetDebugFlags(kDebugIdentityCurves);  // so that the green cast reaches the image as it is
  std::vector<uint8_t> off[3];
  for (int f = 0; f < 3; ++f) off[f] = Run(base, info, frames[f]);
  const struct {
    uint32_t bit;
    const char* keys;
    int frame = 0;
  } cases[] = {
      {0x1, "CSP_a_r=2\n"},
      {0x2, ""},
      {0x4, "CSP_a_gr=2\n"},
      {0x8, ""},
      {0x10, ""},
      {0x20, ""},
      {0x40, ""},
      {0x100, "CSP_b_r=0.01\n"},
      {0x200, "", 1},
      {0x400, ""},
      {0x1000, "PH_LSCO_B=30\n"},
      {0x2000, "PH_R_Gain=1.5\n"},
      {0x4000, ""},
      {0x8000, ""},
      {0x10000, "Lens_b=0.01\nLens_d=-0.0001\n"},
      {0x20000, ""},
      {0x40000, "", 2},
      {0x80000, "PH_D_M_GR=100000\n"},
      {0x100000, "CSP_a_r=2\n"},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> on =
        Run(base + "PH_SensorCorrection=" + std::to_string(c.bit) + "\n" + c.keys, info, frames[c.frame]);
    EXPECT_TRUE(on != off[c.frame]) << std::hex << "bit 0x" << c.bit;
  }
  // With every step off (no defect class, no bits) a flat gray frame stays gray.
  const std::vector<uint8_t> flat = Run(base, info, std::vector<uint8_t>(size_t(w) * h, 120));
  for (size_t i = 0; i < flat.size(); i += 3) {
    ASSERT_EQ(flat[i], flat[i + 1]) << i;
    ASSERT_EQ(flat[i + 2], flat[i + 1]) << i;
  }
}

TEST_F(EngineLibrary, DefectClassesAndSaturationDomains) {
  const int32_t w = 32, h = 32;
  const IPImageInfo info = MakeInfo(w, h);
  std::vector<uint8_t> raw(size_t(w) * h, 100);
  raw[size_t(16) * w + 16] = 250;  // a hot red sample
  std::vector<uint8_t> results[4];
  for (int cls = 0; cls < 4; ++cls)
    results[cls] = Run("PH_DefectClass=" + std::to_string(cls) + "\nPH_FCS=0\n", info, raw);
  const std::vector<uint8_t> flat = Run("PH_FCS=0\n", info, std::vector<uint8_t>(size_t(w) * h, 100));
  for (int cls = 0; cls < 3; ++cls) EXPECT_EQ(results[cls], flat) << "class " << cls;
  EXPECT_NE(results[3], flat);

  const std::vector<uint8_t> colour = Mosaic8(DetailedTestImage(48, 36), 0);
  const IPImageInfo ci = MakeInfo(48, 36);
  const std::vector<uint8_t> none = Run("PH_RetinexDomain=7\nPH_Saturation=1.5\nPH_FCS=0\n", ci, colour);
  std::set<std::vector<uint8_t>> distinct;
  for (int d = 0; d <= 6; ++d) {
    const std::vector<uint8_t> out =
        Run("PH_RetinexDomain=" + std::to_string(d) + "\nPH_Saturation=1.5\nPH_Saturation_R=1.5\n"
            "PH_Saturation_B=1.5\nC00=1.2\nC11=0.9\nPH_FCS=0\n", ci, colour);
    EXPECT_NE(out, none) << "domain " << d;
    distinct.insert(out);
  }
  EXPECT_GE(distinct.size(), 5u);  // 3 and 4 agree when the three saturations are equal
}

TEST_F(EngineLibrary, OutOfRangeSettingsGiveDefinedPictures) {
  const char* const families[] = {"PH_GGNA", "NL", "PG", "PH_AutoOB", "PH_AwbMinRGain", "PH_AwbMaxBGain",
                                  "PH_VD_iterate", "PH_MaxACEGain", "PH_MaxACEOffset", "Lens_d", "CSP_d_r",
                                  "CSP_a_I", "PH_D_M_GR", "PH_BadPixel_Thresold", "PH_Saturation"};
  const char* const values[] = {"0", "-5", "2147483647", "nan", "1e400"};
  const int32_t sizes[][2] = {{2, 2}, {3, 5}, {6, 6}, {10, 10}};
  const int32_t phases[] = {0, 4, -1};
  int am = 0;
  for (const char* key : families)
    for (const char* value : values) {
      // Every raw-chain bit but the raw white balance, so that the image white balance runs too.
      const int pass = am++;
      const std::string keys = "PH_SensorCorrection=1572863\nPH_AM=" + std::to_string(pass % 16) + "\nstyle=" +
                               std::to_string(pass % 7) + "\n" + key + "=" + value + "\n";
      const std::string table = std::string("[AWB]\n") + key + "=" + value + "\n";
      for (const auto& s : sizes)
        for (int32_t phase : phases) {
          SCOPED_TRACE(testing::Message() << key << "=" << value << " " << s[0] << "x" << s[1] << " phase " << phase);
          IPImageInfo info = MakeInfo(s[0], s[1], phase);
          info.ContinueAwb = 1;
          std::vector<uint8_t> raw(size_t(s[0]) * s[1]);
          for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 53 + 20);
          // Two runs into differently filled buffers: every byte written, and the same bytes.
          ASSERT_EQ(Run(keys, info, raw, table, 0x00), Run(keys, info, raw, table, 0xFF));
        }
    }
  // Nothing was written outside the state folder (no dump files without QN_DUMP_DIR).
  std::set<std::string> names;
  if (DIR* d = opendir(folder.Path().c_str())) {
    while (dirent* e = readdir(d)) names.insert(e->d_name);
    closedir(d);
  }
  for (const std::string& n : names)
    EXPECT_TRUE(n == "." || n == ".." || n == "QN7310.ini" || n == "QN7310.ini.lock" || n == "libQN7310_IP.so" ||
                n == "registry" || n == "state")
        << n;
}
