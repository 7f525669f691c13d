// The colour stages through the real libQNISP.so: a script of the demosaic and one stage, run
// on raw frames of every Bayer phase, with the library's own INI files in a private folder.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/isp/IspTestSupport.h"
#include "engine/isp/QNISP.h"
#include "VynTestPaths.h"

namespace {

class ColourExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    const std::string library = folder_.File("libQNISP.so");
    std::ifstream in(std::string(VYN_PROGRAM_DIR) + "/libQNISP.so", std::ios::binary);
    std::ofstream(library, std::ios::binary) << in.rdbuf();
    folder_.Write("QNISP.INI", "[SensorType]\n1=Colour.INI\n");
    handle_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, handle_) << dlerror();
    pRgb_ = reinterpret_cast<IP_pRGB24_Ex_t>(dlsym(handle_, "IP_pRGB24_Ex"));
    ASSERT_NE(nullptr, pRgb_);
  }
  void TearDown() override {
    if (handle_) dlclose(handle_);
  }

  // The finished image (bottom-up B, G, R) of `raw` through the section's script.
  std::vector<uint8_t> Process(const std::string& section, std::vector<uint8_t> raw, int width, int height,
                               int phase) {
    folder_.Write("Colour.INI", "[48]\nCI=1\n" + section);
    IPImageInfo info{};
    info.Width = width;
    info.Height = height;
    info.BayerPhase = phase;
    info.SensorId = 1;
    info.ExposureIndex = 48;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 0xAA);
    EXPECT_EQ(1, pRgb_(nullptr, &info, raw.data(), rgb.data(), 0));
    return rgb;
  }

  isptest::TempFolder folder_;
  isptest::TempFolder runtime_;
  void* handle_ = nullptr;
  IP_pRGB24_Ex_t pRgb_ = nullptr;
};

}  // namespace

TEST_F(ColourExportsTest, EachStageOnAFlatFrameInEveryPhase) {
  // -1: the stage keeps the frame flat and grey, at a level of its own.
  struct Case { const char* script; int out; };
  const Case cases[] = {
      {"f0=6\nf1=8\n", 128},  {"f0=6\nf1=9\n", 128},  {"f0=6\nf1=14\n", 128}, {"f0=6\nf1=17\n", 0},
      {"f0=6\nf1=28\n", 128}, {"f0=6\nf1=29\n", 82},  {"f0=6\nf1=42\n", 128}, {"f0=6\nf1=54\n", 67},
      {"f0=6\nf1=56\n", 127}, {"f0=6\nf1=61\n", 106}, {"f0=6\nf1=64\n", 127}, {"f0=6\nf1=67\n", 128},
      {"f0=6\nf1=46\n", 128}, {"f0=6\nf1=51\n", 128}, {"f0=6\nf1=53\n", -1},  {"f0=6\nf1=60\n", -1},
      {"f0=4\nf1=6\n", 128},  {"f0=5\nf1=6\n", 180},  {"f0=6\nf1=43\n", -1},  {"f0=6\nf1=49\n", -1},
  };
  for (const Case& c : cases)
    for (int phase = 0; phase < 4; ++phase) {
      const std::vector<uint8_t> out = Process(c.script, std::vector<uint8_t>(16 * 12, 128), 16, 12, phase);
      for (uint8_t b : out) ASSERT_EQ(c.out < 0 ? out[0] : c.out, b) << c.script << " phase " << phase;
    }
}

TEST_F(ColourExportsTest, WhiteBalanceStagesRemoveTheLightsCast) {
  // Flat colour (b 83, g 100, r 77): grey lit by red gain 1.3 and blue gain 1.2.
  for (const char* script : {"f0=6\nf1=9\nL0_A=1.3\nL0_B=1.2\n", "f0=6\nf1=28\nL0_A=1.3\nL0_B=1.2\n",
                             "f0=6\nf1=46\nL0_A=1.3\nL1_A=1.2\n", "f0=4\nf1=6\nL0_A=1.3\nL0_B=1.2\n"})
    for (int phase = 0; phase < 4; ++phase) {
      isptest::RgbImage scene{16, 12, {}};
      for (int i = 0; i < 16 * 12; ++i) scene.bytes.insert(scene.bytes.end(), {83, 100, 77});
      const std::vector<uint8_t> out = Process(script, isptest::Mosaic(scene, phase), 16, 12, phase);
      for (size_t i = 0; i < out.size(); i += 3) {
        ASSERT_LE(std::abs(out[i] - out[i + 1]), 2) << script << " phase " << phase;
        ASSERT_LE(std::abs(out[i + 2] - out[i + 1]), 2) << script << " phase " << phase;
      }
    }
}
