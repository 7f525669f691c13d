// The demosaic methods on mosaicked ImageMagick built-in images and a zone plate, beside
// OpenCV's bilinear, variable-number-of-gradients and edge-aware demosaicing of the same mosaic.
#include <Magick++.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "engine/isp/DemosaicStage.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "tests/engine/isp/IspTestSupport.h"

using isptest::RgbImage;

namespace {

// Rows and columns within six pixels of an edge stay out of the comparison.
constexpr int kMargin = 6;  // PSNR over the interior: borders follow each tool's own rules

// Clearing the low bit of each dimension makes it even, so the mosaic is built of whole 2x2 tiles:
// a width of 71 becomes 70, and the last column is left out by the write. Channels go out in BGR
// order, as OpenCV's demosaicing gives them.
RgbImage FromMagick(const char* name) {
  Magick::Image img(name);
  RgbImage out{static_cast<int>(img.columns()) & ~1, static_cast<int>(img.rows()) & ~1, {}};
  out.bytes.resize(static_cast<size_t>(out.width) * out.height * 3);
  img.write(0, 0, out.width, out.height, "BGR", Magick::CharPixel, out.bytes.data());
  return out;
}

// The pattern gets finer with distance from the centre: along an axis its frequency is x / (2 *
// size) cycles per pixel, reaching 0.25 at the edge. That is the limit for a colour sampled at
// every second pixel, so interpolation errors show most there.
RgbImage ZonePlate(int size) {
  RgbImage img{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 3)};
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      const double x = c - size / 2.0, y = r - size / 2.0;
      // The value stays within 0.5 to 254.5, so the cast to a byte below cannot overflow, the
      // largest channel factor being 1.0.
      const double v = 127.5 + 127.0 * std::cos(M_PI * (x * x + y * y) / (2.0 * size));
      for (int k = 0; k < 3; ++k) img.Px(r, c)[k] = static_cast<uint8_t>(v * (0.8 + 0.1 * k));
    }
  return img;
}

// The far bounds come from the first image alone, so both must have the same size.
double Psnr(const RgbImage& a, const RgbImage& b) {
  return isptest::Psnr(a, b, kMargin, a.height - 1 - kMargin, a.width - 1 - kMargin);
}

RgbImage Ours(const RgbImage& scene, int phase, int method, isptest::TempFolder& folder) {
  // The method number reaches the stage only through these settings, so they must be in place
  // before it runs.
  SetCurrentSettings(folder.Write("s.ini", "[48]\nCI=" + std::to_string(method) + "\n"), "48");
  std::vector<uint8_t> raw = isptest::Mosaic(scene, phase);
  IPImageInfo info{};
  info.Width = scene.width;
  info.Height = scene.height;
  info.BayerPhase = phase;
  // Starting from zeros, a pixel the stage leaves unwritten counts as black and lowers the score.
  RgbImage out{scene.width, scene.height, std::vector<uint8_t>(scene.bytes.size(), 0)};
  ISPContext ctx = MakeIspContext(&info, raw.data(), out.bytes.data());
  DemosaicStage(ctx, 0);
  return out;
}

RgbImage Theirs(const RgbImage& scene, int phase, int code) {
  std::vector<uint8_t> raw = isptest::Mosaic(scene, phase);
  // The matrix wraps the mosaic without copying it, so the vector must outlive the conversion.
  cv::Mat in(scene.height, scene.width, CV_8UC1, raw.data()), out;
  cv::demosaicing(in, out, code);
  // total() counts pixels, hence the factor of three; the copy keeps the result after the matrix
  // frees its memory.
  RgbImage img{scene.width, scene.height, std::vector<uint8_t>(out.data, out.data + out.total() * 3)};
  return img;
}

// OpenCV names its patterns by a later tile than ours, and not alike for its three methods:
// find, for each phase and method, the code that reproduces a smooth scene best.
struct CvCodes { int bilinear, vng, ea; };
CvCodes CodesFor(int phase) {
  const int bilinear[4] = {cv::COLOR_BayerBG2BGR, cv::COLOR_BayerGB2BGR, cv::COLOR_BayerRG2BGR, cv::COLOR_BayerGR2BGR};
  const int vng[4] = {cv::COLOR_BayerBG2BGR_VNG, cv::COLOR_BayerGB2BGR_VNG, cv::COLOR_BayerRG2BGR_VNG, cv::COLOR_BayerGR2BGR_VNG};
  const int ea[4] = {cv::COLOR_BayerBG2BGR_EA, cv::COLOR_BayerGB2BGR_EA, cv::COLOR_BayerRG2BGR_EA, cv::COLOR_BayerGR2BGR_EA};
  const RgbImage probe = isptest::SmoothScene(40, 30);
  auto best = [&](const int* codes) {
    int chosen = codes[0];
    // PSNR of byte images is not negative, so the first code replaces this start value; on a tie
    // the earlier code stays.
    double top = -1;
    for (int i = 0; i < 4; ++i) {
      const double p = Psnr(probe, Theirs(probe, phase, codes[i]));
      if (p > top) top = p, chosen = codes[i];
    }
    return chosen;
  };
  return {best(bilinear), best(vng), best(ea)};
}

class DemosaicOracleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Magick::InitializeMagick(nullptr); }
  isptest::TempFolder folder_;
};

}  // namespace

TEST_F(DemosaicOracleTest, BilinearMethodMatchesOpenCvInside) {
  const RgbImage scene = FromMagick("rose:");
  for (int phase = 0; phase < 4; ++phase) {
    const RgbImage ours = Ours(scene, phase, 3, folder_);
    const RgbImage theirs = Theirs(scene, phase, CodesFor(phase).bilinear);
    int worst = 0;
    for (int r = 2; r < scene.height - 2; ++r)
      for (int c = 2; c < scene.width - 2; ++c)
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(ours.Px(r, c)[k] - theirs.Px(r, c)[k]));
    // Four neighbours summing to 43 have a mean of 10.75, which gives 11 rounded and 10 truncated.
    EXPECT_LE(worst, 1) << "phase " << phase;  // OpenCV rounds its means, ours truncate
  }
}

TEST_F(DemosaicOracleTest, BinomialSmoothingIsTheIntegerKernel) {
  RgbImage img = FromMagick("rose:");
  cv::Mat in(img.height, img.width, CV_8UC3, img.bytes.data()), sum;
  // The weights add up to 16 and the sum is left undivided, so shifting it right by four gives the
  // truncated mean: 1615 becomes 100. Sums reach at most 4080, which a float holds exactly.
  const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, 2, 1, 2, 4, 2, 1, 2, 1);
  cv::filter2D(in, sum, CV_32F, kernel);
  IPImageInfo info{};
  info.Width = img.width;
  info.Height = img.height;
  ISPContext ctx = MakeIspContext(&info, nullptr, nullptr);
  RgbImage out = img;
  ctx.Rgb = out.bytes.data();
  SmoothBinomial3x3(ctx);
  // Only pixels with a full 3x3 neighbourhood are compared, since filter2D makes up values beyond
  // the border.
  for (int r = 1; r < img.height - 1; ++r)
    for (int c = 1; c < img.width - 1; ++c)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(static_cast<int>(sum.at<cv::Vec3f>(r, c)[k]) >> 4, out.Px(r, c)[k]) << r << "," << c;
}

TEST_F(DemosaicOracleTest, PsnrFloorsBesideOpenCv) {
  struct Scene { const char* name; RgbImage image; };
  // The order must match the rows of the floors table, whose columns are method numbers:
  // floors[2][3], 17.5 dB, belongs to method 3 on the zone plate.
  const Scene scenes[] = {{"rose", FromMagick("rose:")}, {"logo", FromMagick("logo:")}, {"zone", ZonePlate(256)}};
  // Lowest PSNR measured per method and scene over the four phases, less 0.5 dB.
  const double floors[3][10] = {
      {27.1, 26.7, 25.4, 26.0, 26.7, 26.3, 27.1, 27.4, 27.1, 27.3},
      {31.0, 29.4, 31.1, 27.2, 32.0, 30.1, 30.5, 30.5, 30.6, 30.4},
      {25.7, 28.5, 30.7, 17.5, 29.9, 21.0, 26.7, 26.6, 26.7, 26.6},
  };
  for (int s = 0; s < 3; ++s) {
    const RgbImage& scene = scenes[s].image;
    double cvLow[3] = {99, 99, 99};
    for (int phase = 0; phase < 4; ++phase) {
      const CvCodes codes = CodesFor(phase);
      cvLow[0] = std::min(cvLow[0], Psnr(scene, Theirs(scene, phase, codes.bilinear)));
      cvLow[1] = std::min(cvLow[1], Psnr(scene, Theirs(scene, phase, codes.vng)));
      cvLow[2] = std::min(cvLow[2], Psnr(scene, Theirs(scene, phase, codes.ea)));
    }
    // OpenCV's figures are printed for comparison only; the test passes or fails on the floors
    // alone.
    std::printf("%-5s OpenCV bilinear %.2f VNG %.2f EA %.2f\n", scenes[s].name, cvLow[0], cvLow[1], cvLow[2]);
    for (int method = 0; method < 10; ++method) {
      // The worst phase decides, so a method that fails on a single Bayer phase cannot hide behind
      // the other three.
      double low = 99;
      for (int phase = 0; phase < 4; ++phase) low = std::min(low, Psnr(scene, Ours(scene, phase, method, folder_)));
      std::printf("%-5s method %d %.2f dB\n", scenes[s].name, method, low);
      EXPECT_GE(low, floors[s][method]) << scenes[s].name << " method " << method;
    }
  }
}
