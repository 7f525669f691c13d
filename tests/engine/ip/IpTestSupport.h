// Helpers of the first-generation engine tests: a private temporary folder, INI files in it,
// Bayer mosaics of known images and image comparisons.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/common/IPImageInfo.h"
#include "engine/common/BayerSites.h"

class IpTempFolder {
 public:
  IpTempFolder() {
    char pattern[] = "/tmp/qn-ip-test-XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "";
    path_ += '/';
  }
  ~IpTempFolder() { RemoveTree(path_); }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary | std::ios::trunc) << text;
  }

 private:
  static void RemoveTree(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string full = dir + name;
        struct stat st;
        if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RemoveTree(full + "/");
        else unlink(full.c_str());
      }
      closedir(d);
    }
    rmdir(dir.c_str());
  }
  std::string path_;
};

inline IPImageInfo MakeInfo(int32_t width, int32_t height, int32_t phase = 0, int32_t sensorId = 1) {
  IPImageInfo info = {};
  info.Width = width;
  info.Height = height;
  info.BayerPhase = phase;
  info.SensorId = sensorId;
  return info;
}

struct RgbImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bgr;  // top row first
  const uint8_t* At(int32_t y, int32_t x) const { return &bgr[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A smooth colour image: low-frequency waves and ramps, different in each channel.
inline RgbImage SmoothTestImage(int32_t width, int32_t height) {
  RgbImage img{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = &img.bgr[(static_cast<size_t>(y) * width + x) * 3];
      p[2] = static_cast<uint8_t>(128 + 90 * std::sin(x / 11.0 + y / 17.0));
      p[1] = static_cast<uint8_t>(120 + 80 * std::cos(x / 13.0 - y / 9.0));
      p[0] = static_cast<uint8_t>(40 + 160.0 * (x + y) / (width + height));
    }
  return img;
}

// The smooth image with sharp detail on it: a coloured block and diagonal bars of period 12.
inline RgbImage DetailedTestImage(int32_t width, int32_t height) {
  RgbImage img = SmoothTestImage(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = &img.bgr[(static_cast<size_t>(y) * width + x) * 3];
      if (x > width / 4 && x < width / 2 && y > height / 4 && y < height / 2) {
        p[0] = 30; p[1] = 200; p[2] = 230;
      } else if (x > width / 2 && ((x + y) / 6) % 2 == 0) {
        p[0] = static_cast<uint8_t>(p[0] / 2); p[1] = static_cast<uint8_t>(p[1] / 2); p[2] = static_cast<uint8_t>(p[2] / 2);
      }
    }
  return img;
}

// The 14-bit Bayer plane of an image: each site keeps its own colour, scaled by 64.
inline std::vector<uint16_t> MosaicPlane(const RgbImage& img, int phase) {
  std::vector<uint16_t> plane(static_cast<size_t>(img.width) * img.height);
  for (int32_t y = 0; y < img.height; ++y)
    for (int32_t x = 0; x < img.width; ++x) {
      const uint8_t* p = img.At(y, x);
      const BayerSite s = SiteAt(phase, y, x);
      const int channel = s == kSiteR ? 2 : (s == kSiteB ? 0 : 1);
      plane[static_cast<size_t>(y) * img.width + x] = static_cast<uint16_t>(p[channel] << 6);
    }
  return plane;
}

// PSNR over all bytes of a bottom-up output against a top-down reference.
inline double PsnrBottomUp(const RgbImage& ref, const std::vector<uint8_t>& out) {
  double sum = 0;
  for (int32_t y = 0; y < ref.height; ++y)
    for (int32_t x = 0; x < ref.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = double(ref.At(y, x)[c]) - out[((size_t(ref.height) - 1 - y) * ref.width + x) * 3 + c];
        sum += d * d;
      }
  const double mse = sum / (double(ref.width) * ref.height * 3);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}
