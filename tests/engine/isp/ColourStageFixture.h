// Fixture of the colour-stage tests: a sensor INI of the test's own with one tuning section,
// a private scratch folder, and images run through one stage code.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/isp/IspContext.h"
#include "engine/isp/IspSettings.h"
#include "tests/engine/isp/IspTestSupport.h"
#include "engine/isp/StageScript.h"
#include "platform/profile/PrivateProfile.h"

namespace isptest {

inline RgbImage Flat(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  RgbImage img{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (size_t i = 0; i < img.bytes.size(); i += 3) {
    img.bytes[i] = b;
    img.bytes[i + 1] = g;
    img.bytes[i + 2] = r;
  }
  return img;
}

// Random bytes from a seeded generator.
inline RgbImage Noise(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  RgbImage img{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (auto& v : img.bytes) v = static_cast<uint8_t>(rng() & 0xFF);
  return img;
}

// Largest distance of red or blue from green over the image's pixels.
inline int WorstCast(const RgbImage& img) {
  int worst = 0;
  for (size_t i = 0; i < img.bytes.size(); i += 3) {
    worst = std::max(worst, std::abs(img.bytes[i] - img.bytes[i + 1]));
    worst = std::max(worst, std::abs(img.bytes[i + 2] - img.bytes[i + 1]));
  }
  return worst;
}

// Grey pixels of the given levels, `count` of each, in one row after the other.
inline RgbImage GreyLevels(const std::vector<std::pair<uint8_t, int>>& levels) {
  int n = 0;
  for (const auto& l : levels) n += l.second;
  RgbImage img{n, 1, {}};
  for (const auto& l : levels)
    for (int i = 0; i < l.second; ++i)
      for (int k = 0; k < 3; ++k) img.bytes.push_back(l.first);
  return img;
}

// Which planes a stage reads and writes: the raw frame, the colour plane, or the colour plane
// into the raw frame (re-mosaic) and the raw frame into a colour plane it writes whole (demosaic).
enum class Plane { Raw, Rgb, RgbToRaw, RawToRgb };
struct StageKeys {
  int code;
  Plane plane;
  std::vector<const char*> keys;
  std::string base = "";  // settings every run of the stage has besides the key under test
};

class ColourStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    UseSettings("");
  }

  // The tuning section "48" holds `stage`; section "common" holds `common`.
  void UseSettings(const std::string& stage, const std::string& common = "") {
    SetCurrentSettings(folder_.Write("sensor.ini", "[common]\n" + common + "\n[48]\n" + stage), "48");
  }

  // The record a stage gets for `img`, with the record's words and adjustments as given.
  ISPContext ContextFor(RgbImage& img, uint8_t* raw) {
    info_.Width = img.width;
    info_.Height = img.height;
    ISPContext ctx;
    ctx.Info = &info_;
    ctx.Width = img.width;
    ctx.Height = img.height;
    ctx.Rgb = img.bytes.data();
    ctx.Brightness = brightness_;
    ctx.Contrast = contrast_;
    ctx.Raw = raw;
    return ctx;
  }

  // Runs stage `code` on `img` in place.
  void Run(int code, RgbImage& img, std::vector<uint8_t>* raw = nullptr, int quality = 0) {
    std::vector<uint8_t> noRaw(static_cast<size_t>(img.width) * img.height, 0);
    ISPContext ctx = ContextFor(img, raw ? raw->data() : noRaw.data());
    RunStage(ctx, code, quality, 0);
  }

  // Runs a raw-plane stage on `raw` of the given size.
  void RunRaw(int code, std::vector<uint8_t>& raw, int width, int height) {
    RgbImage unused = Flat(width, height, 0, 0, 0);
    info_.Width = width;
    info_.Height = height;
    ISPContext ctx;
    ctx.Info = &info_;
    ctx.Width = width;
    ctx.Height = height;
    ctx.Rgb = unused.bytes.data();
    ctx.Raw = raw.data();
    RunStage(ctx, code, 0, 0);
  }

  // What each code 0-255 becomes when `stage` runs on `img` (a stage code, or any step given as
  // a function): one probe pixel of each grey code joins the image, too few to move its levels,
  // and the whole goes into one row, since only the histogram counts.
  std::vector<int> ProbeCodes(RgbImage img, int stage, void (*step)(ISPContext&) = nullptr) {
    for (int v = 0; v < 256; ++v)
      for (int k = 0; k < 3; ++k) img.bytes.push_back(static_cast<uint8_t>(v));
    img.width = static_cast<int>(img.bytes.size() / 3);
    img.height = 1;
    if (step) {
      ISPContext ctx = ContextFor(img, nullptr);
      step(ctx);
    } else {
      Run(stage, img);
    }
    std::vector<int> out(256);
    for (int v = 0; v < 256; ++v) {
      const uint8_t* p = img.Px(0, img.width - 256 + v);
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "grey stays grey, code " << v;
      out[v] = p[1];
    }
    return out;
  }

  // A series gain as the scratch file holds it; -1 when it holds none.
  double Stored(const char* key) const {
    char text[64] = {};
    GetPrivateProfileStringA("common", key, "", text, sizeof text, ScratchFile().c_str());
    return text[0] ? std::atof(text) : -1.0;
  }

  std::string ScratchFile() const { return runtime_.Path() + "qn7310/QN.TXT"; }

  // Each stage with each of its keys at each of `values` (in its tuning section and in "common"
  // alike), on frames of 2 x 2 to 10 x 10 taken in turn and random adjustments, series flags,
  // phases and qualities: two runs from the same input and scratch state give the same bytes, a
  // demosaic into a differently filled plane too. Under the sanitizers, no read or write outside.
  void CheckSettingsAreSafeAndRepeatable(const std::vector<StageKeys>& stages, const std::vector<const char*>& values) {
    const double kContrasts[] = {1.0, 0.8, 0.0, -3.0, 1e300, std::nan("")};
    const int32_t kBrightness[] = {0, -128, 2147483647, -2147483647 - 1};
    const int32_t kFlags[] = {0, 1, 17};
    const int kQualities[] = {0, 50, 90, 255, -1, 1000};
    struct Size { int width, height; };
    const Size sizes[] = {{2, 2}, {3, 5}, {5, 3}, {7, 7}, {10, 10}};
    std::mt19937 rng(3);
    size_t turn = 0;
    for (const StageKeys& stage : stages) {
      std::vector<std::string> settings = {""};
      for (const char* key : stage.keys)
        for (const char* value : values) settings.push_back(std::string(key) + "=" + value + "\n");
      for (const std::string& setting : settings) {
        UseSettings(stage.base + setting, setting);
        // One frame size a setting, the sizes taken in turn: every key meets each of them.
        const Size& s = sizes[turn++ % (sizeof sizes / sizeof sizes[0])];
        contrast_ = kContrasts[rng() % 6];
        brightness_ = kBrightness[rng() % 4];
        info_.ContinueAwb = kFlags[rng() % 3];
        info_.BayerPhase = static_cast<int>(rng() % 4);
        info_.SceneVariant = static_cast<int>(rng() % 3);
        info_.ExposureIndex = rng() % 2 ? 61 : 0;
        const int quality = kQualities[rng() % 6];
        info_.SensorId = rng() % 2 ? 6 : 1;  // 6 takes the crop-stretch steps
        RgbImage img{s.width, s.height, std::vector<uint8_t>(static_cast<size_t>(s.width) * s.height * 3)};
        for (auto& b : img.bytes) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> raw(static_cast<size_t>(s.width) * s.height);
        for (auto& b : raw) b = static_cast<uint8_t>(rng());
        RgbImage img2 = img;
        if (stage.plane == Plane::RawToRgb)
          for (auto& b : img2.bytes) b = static_cast<uint8_t>(~b);
        std::vector<uint8_t> raw2 = raw;
        // Each run starts from the same scratch state: a series' stored gains would differ.
        const auto fresh = [&] { unlink(ScratchFile().c_str()); };
        if (stage.plane == Plane::Raw) {
          fresh();
          RunRaw(stage.code, raw, s.width, s.height);
          fresh();
          RunRaw(stage.code, raw2, s.width, s.height);
        } else {
          fresh();
          Run(stage.code, img, &raw, quality);
          fresh();
          Run(stage.code, img2, &raw2, quality);
        }
        ASSERT_EQ(raw, raw2) << "stage " << stage.code << " " << setting;
        if (stage.plane != Plane::Raw) {
          ASSERT_EQ(img.bytes, img2.bytes) << "stage " << stage.code << " " << setting;
        }
      }
    }
  }

  IPImageInfo info_{};
  int32_t brightness_ = 0;  // the caller's adjustments as the export passes them
  double contrast_ = 1.0;
  TempFolder folder_;
  TempFolder runtime_;
};

}  // namespace isptest
