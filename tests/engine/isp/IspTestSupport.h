// Shared fixtures of the engine tests: a private temporary folder with INI files, Bayer mosaics
// of known colour images, and image comparison.
#pragma once
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace isptest {

// A folder made with mkdtemp and removed with its files when the object goes.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/qnisp-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? std::string(made) + "/" : std::string();
  }
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
    return File(name);
  }

 private:
  static void RemoveTree(const std::string& folder) {
    if (folder.empty()) return;
    if (DIR* dir = opendir(folder.c_str())) {
      while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = folder + name;
        struct stat st;
        if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
          RemoveTree(full + "/");
        else
          unlink(full.c_str());
      }
      closedir(dir);
    }
    rmdir(folder.c_str());
  }
  std::string path_;
};

// B, G, R image, top row first, rows of 3 x width bytes.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  uint8_t* Px(int r, int c) { return &bytes[(static_cast<size_t>(r) * width + c) * 3]; }
  const uint8_t* Px(int r, int c) const { return &bytes[(static_cast<size_t>(r) * width + c) * 3]; }
};

// Byte index (0 B, 1 G, 2 R) of the colour sampled at (r, c) for a Bayer phase 0..3.
inline int BayerChannel(int phase, int r, int c) {
  static const int kChannel[4][4] = {{2, 1, 1, 0}, {1, 2, 0, 1}, {0, 1, 1, 2}, {1, 0, 2, 1}};
  return kChannel[phase][(r & 1) * 2 + (c & 1)];
}

inline std::vector<uint8_t> Mosaic(const RgbImage& img, int phase) {
  std::vector<uint8_t> raw(static_cast<size_t>(img.width) * img.height);
  for (int r = 0; r < img.height; ++r)
    for (int c = 0; c < img.width; ++c)
      raw[static_cast<size_t>(r) * img.width + c] = img.Px(r, c)[BayerChannel(phase, r, c)];
  return raw;
}

// A smooth colour scene: soft gradients and blobs, the kind of content a demosaic should
// reproduce well.
inline RgbImage SmoothScene(int width, int height) {
  RgbImage img{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const double x = c / static_cast<double>(width), y = r / static_cast<double>(height);
      const double red = 128 + 90 * std::sin(6.0 * x + 1.0) * std::cos(4.0 * y);
      const double green = 120 + 80 * std::cos(5.0 * x - 3.0 * y);
      const double blue = 110 + 70 * std::sin(7.0 * y + 2.0 * x);
      uint8_t* p = img.Px(r, c);
      p[0] = static_cast<uint8_t>(blue);
      p[1] = static_cast<uint8_t>(green);
      p[2] = static_cast<uint8_t>(red);
    }
  return img;
}

// Colour PSNR over rows and columns first..last of both images.
inline double Psnr(const RgbImage& a, const RgbImage& b, int first, int lastRow, int lastColumn) {
  double sum = 0;
  size_t n = 0;
  for (int r = first; r <= lastRow; ++r)
    for (int c = first; c <= lastColumn; ++c)
      for (int k = 0; k < 3; ++k) {
        const double d = double(a.Px(r, c)[k]) - double(b.Px(r, c)[k]);
        sum += d * d;
        ++n;
      }
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / n));
}

}  // namespace isptest
