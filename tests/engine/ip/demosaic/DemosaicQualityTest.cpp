// Picture quality: mosaics of ImageMagick's built-in "rose:" and "logo:" and of a zone plate come
// back from every method and phase above a PSNR floor, printed beside OpenCV's bilinear, VNG and
// edge-aware demosaics of the same mosaic.
#include <gtest/gtest.h>

#include <Magick++.h>

#include <cmath>
#include <cstdio>
#include <array>
#include <map>
#include <string>

#include <opencv2/imgproc.hpp>

#include "tests/engine/ip/demosaic/DemosaicFamilies.h"

namespace {

struct Picture {
  std::string name;
  int32_t w, h;
  std::vector<uint8_t> bgr;  // top row first
};

Picture FromMagick(const std::string& spec, const std::string& crop) {
  Magick::Image image(spec);
  if (!crop.empty()) image.crop(Magick::Geometry(crop));
  Picture p{spec, int32_t(image.columns()) & ~1, int32_t(image.rows()) & ~1, {}};
  p.bgr.resize(size_t(p.w) * p.h * 3);
  image.write(0, 0, p.w, p.h, "BGR", Magick::CharPixel, p.bgr.data());
  return p;
}

// Rings whose frequency rises toward the corners; red and blue shifted against green.
Picture ZonePlate(int32_t n) {
  Picture p{"zone plate", n, n, std::vector<uint8_t>(size_t(n) * n * 3)};
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) {
      const double dx = x - n / 2.0, dy = y - n / 2.0, r2 = dx * dx + dy * dy;
      uint8_t* o = &p.bgr[(size_t(y) * n + x) * 3];
      for (int c = 0; c < 3; ++c) o[c] = uint8_t(128 + 110 * std::cos(M_PI * r2 / (2.0 * n) + c * 0.4));
    }
  return p;
}

const std::vector<Picture>& Pictures() {
  static const std::vector<Picture> pictures = [] {
    Magick::InitializeMagick(nullptr);
    return std::vector<Picture>{FromMagick("rose:", ""), FromMagick("logo:", "320x240+160+120"), ZonePlate(128)};
  }();
  return pictures;
}

// Channel (B, G, R index) that each site of a phase keeps.
int SiteChannel(int phase, int32_t y, int32_t x) {
  const BayerSite s = SiteAt(phase, y, x);
  return s == kSiteR ? 2 : (s == kSiteB ? 0 : 1);
}

double Psnr(const Picture& ref, const uint8_t* topDown) {
  double sum = 0;
  for (size_t i = 0; i < ref.bgr.size(); ++i) {
    const double d = double(ref.bgr[i]) - topDown[i];
    sum += d * d;
  }
  const double mse = sum / double(ref.bgr.size());
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

double OurPsnr(DemosaicRoutine routine, const Picture& pic, int phase) {
  std::vector<uint16_t> plane(size_t(pic.w) * pic.h);
  for (int32_t y = 0; y < pic.h; ++y)
    for (int32_t x = 0; x < pic.w; ++x)
      plane[size_t(y) * pic.w + x] = uint16_t(pic.bgr[(size_t(y) * pic.w + x) * 3 + SiteChannel(phase, y, x)] << 6);
  return Psnr(pic, RunDemosaic(routine, plane, pic.w, pic.h).data());
}

double OpenCvPsnr(const Picture& pic, int phase, int kind) {
  static const int kCodes[3][4] = {
      {cv::COLOR_BayerBG2BGR, cv::COLOR_BayerGB2BGR, cv::COLOR_BayerRG2BGR, cv::COLOR_BayerGR2BGR},
      {cv::COLOR_BayerBG2BGR_VNG, cv::COLOR_BayerGB2BGR_VNG, cv::COLOR_BayerRG2BGR_VNG, cv::COLOR_BayerGR2BGR_VNG},
      {cv::COLOR_BayerBG2BGR_EA, cv::COLOR_BayerGB2BGR_EA, cv::COLOR_BayerRG2BGR_EA, cv::COLOR_BayerGR2BGR_EA},
  };
  cv::Mat mosaic(pic.h, pic.w, CV_8UC1);
  for (int32_t y = 0; y < pic.h; ++y)
    for (int32_t x = 0; x < pic.w; ++x)
      mosaic.at<uint8_t>(y, x) = pic.bgr[(size_t(y) * pic.w + x) * 3 + SiteChannel(phase, y, x)];
  cv::Mat out;
  cv::demosaicing(mosaic, out, kCodes[kind][phase]);
  return Psnr(pic, out.ptr<uint8_t>(0));
}

// Floors in dB per method and picture (rose, logo, zone plate), a little below the lowest phase
// measured. OpenCV's bilinear gives about 27.0, 24.5 and 17.1, its edge-aware 27.0, 24.7 and
// 17.4 (its VNG output is shifted by a pixel or two and scores far lower).
const std::map<int, std::array<double, 3>> kFloors = {
    {0, {28.5, 27.6, 20.9}},  {1, {28.1, 27.8, 18.5}}, {2, {26.5, 26.4, 18.3}}, {3, {26.6, 26.5, 16.6}},
    {5, {27.5, 24.9, 18.1}},  {6, {26.7, 24.0, 17.0}}, {7, {24.4, 23.5, 17.0}}, {8, {27.1, 25.4, 17.6}},
    {9, {26.1, 26.1, 16.4}},  {10, {24.9, 24.0, 15.3}}, {11, {27.7, 27.1, 19.2}}, {12, {26.4, 26.4, 18.3}}, {13, {26.7, 24.8, 16.5}},
};

// Every method stays within this many dB of OpenCV's bilinear demosaic of the same mosaic.
constexpr double kClassMargin = 3.0;

}  // namespace

TEST(DemosaicQuality, EveryMethodAndPhaseStaysAboveItsFloorBesideOpenCv) {
  SetDefaultDemosaicParams();
  cv::setNumThreads(1);
  const auto& pictures = Pictures();
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& pic = pictures[i];
    double bilinear[4];
    for (int phase = 0; phase < 4; ++phase) {
      bilinear[phase] = OpenCvPsnr(pic, phase, 0);
      std::printf("%-10s phase %d  OpenCV bilinear %.2f  VNG %.2f  EA %.2f\n", pic.name.c_str(), phase,
                  bilinear[phase], OpenCvPsnr(pic, phase, 1), OpenCvPsnr(pic, phase, 2));
    }
    for (const DemosaicFamily& f : NewFamilies())
      for (int phase = 0; phase < 4; ++phase) {
        const double psnr = OurPsnr(f.routines[phase], pic, phase);
        std::printf("%-10s phase %d  method %2d %.2f\n", pic.name.c_str(), phase, f.method, psnr);
        EXPECT_GE(psnr, kFloors.at(f.method)[i]) << pic.name << " method " << f.method << " phase " << phase;
        EXPECT_GE(psnr, bilinear[phase] - kClassMargin) << pic.name << " method " << f.method << " phase " << phase;
      }
  }
}
