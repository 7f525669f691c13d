// Fixture of the colour-stage tests: a sensor INI of the test's own with one tuning section,
// a private scratch folder, and images run through one stage code.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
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
  void Run(int code, RgbImage& img, std::vector<uint8_t>* raw = nullptr) {
    std::vector<uint8_t> noRaw(static_cast<size_t>(img.width) * img.height, 0);
    ISPContext ctx = ContextFor(img, raw ? raw->data() : noRaw.data());
    RunStage(ctx, code, 0, 0);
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

  IPImageInfo info_{};
  int32_t brightness_ = 0;  // the caller's adjustments as the export passes them
  double contrast_ = 1.0;
  TempFolder folder_;
  TempFolder runtime_;
};

}  // namespace isptest
