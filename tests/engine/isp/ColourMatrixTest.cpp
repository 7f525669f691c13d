#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "tests/engine/CpuLevels.h"
#include "tests/engine/isp/ColourStageFixture.h"

#ifdef VYN_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using isptest::RgbImage;

namespace {

class ColourMatrixTest : public isptest::ColourStageTest {};

// OpenCV's value of a matrix row, truncated and clamped, against the stage's byte. Where the exact
// value is a whole number the last bit of the sum decides the truncation, and OpenCV adds its
// terms in an order of its own: there either neighbour is right.
::testing::AssertionResult SameByte(double v, int byte) {
  const auto q = [](double x) { return x <= 0 ? 0 : (x >= 255 ? 255 : static_cast<int>(x)); };
  const double whole = std::nearbyint(v);
  if (std::fabs(v - whole) < 1e-9 && (byte == q(whole) || byte == q(whole - 1)))
    return ::testing::AssertionSuccess();
  if (byte == q(v)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "OpenCV " << v << ", stage " << byte;
}

uint8_t Quantise(double x) { return static_cast<uint8_t>(!(x > 0) ? 0 : (x >= 255 ? 255 : static_cast<int>(x))); }

// The bytes of stage 8 (saturation s, each row its own channel first) or of a matrix p (14, 67),
// summed per pixel in double.
void MatrixBytes(int code, double s, const double (*p)[3], const RgbImage& input, RgbImage& want) {
  const double f = (1 - s) / 2;
  for (size_t i = 0; i < want.bytes.size(); i += 3) {
    const int b = input.bytes[i], g = input.bytes[i + 1], r = input.bytes[i + 2];
    uint8_t* out = &want.bytes[i];
    if (code == 8) {
      out[2] = Quantise(s * r + f * g + f * b);
      out[1] = Quantise(s * g + f * r + f * b);
      out[0] = Quantise(s * b + f * r + f * g);
    } else {
      for (int row = 0; row < 3; ++row) out[2 - row] = Quantise(p[row][0] * r + p[row][1] * g + p[row][2] * b);
    }
  }
}

}  // namespace

TEST_F(ColourMatrixTest, DefaultsLeaveThePixelsAndSquareLawLosesALevel) {
  RgbImage ramp{256, 1, {}};
  for (int v = 0; v < 256; ++v)
    for (int k = 0; k < 3; ++k) ramp.bytes.push_back(static_cast<uint8_t>(k == 1 ? 255 - v : v));
  for (int code : {8, 14, 67}) {
    RgbImage img = ramp;
    Run(code, img);
    EXPECT_EQ(ramp.bytes, img.bytes) << code;
  }
  RgbImage img = ramp;
  Run(56, img);
  const int expected[][2] = {{10, 0}, {16, 15}, {64, 63}, {128, 127}, {200, 199}, {255, 255}};
  for (const auto& e : expected) {
    EXPECT_EQ(e[1], img.Px(0, e[0])[0]) << e[0];
    EXPECT_EQ(e[1], img.Px(0, e[0])[2]) << e[0];
  }
}

TEST_F(ColourMatrixTest, SaturationThirdTurnsPixelsToTheirMeanGreyAndClampsBothEnds) {
  UseSettings("C0_A=0.3333333333333333\n");
  RgbImage img = isptest::Flat(1, 1, 30, 60, 90);
  Run(8, img);
  EXPECT_EQ(60, img.bytes[0]);  // the mean
  EXPECT_EQ(img.bytes[0], img.bytes[1]);
  EXPECT_EQ(img.bytes[0], img.bytes[2]);

  UseSettings("C0_A=3\n");
  img = isptest::Flat(1, 1, 10, 128, 250);
  Run(8, img);  // red 750 - 138 above 255, green 384 - 260, blue 30 - 378 below 0
  EXPECT_EQ((std::vector<uint8_t>{0, 124, 255}), img.bytes);
}

TEST_F(ColourMatrixTest, CommonMatrixWithTheStageSaturation) {
  // Stage 67 takes the colour matrix from "common" and C0_A from the stage section.
  UseSettings("C0_A=1\nC1_A=0\nC1_C=1\nC1_G=1\nC1_I=0\n", "C1_A=0\nC1_B=1\nC1_E=0\nC1_D=1\nC0_A=9\n");
  RgbImage img = isptest::Flat(1, 1, 30, 60, 90);
  Run(67, img);  // red and green exchanged
  EXPECT_EQ((std::vector<uint8_t>{30, 90, 60}), img.bytes);
  img = isptest::Flat(1, 1, 30, 60, 90);
  Run(14, img);  // red and blue exchanged
  EXPECT_EQ((std::vector<uint8_t>{90, 60, 30}), img.bytes);
}

#ifdef VYN_HAVE_OPENCV
TEST_F(ColourMatrixTest, MatricesEqualOpenCvTransformInDouble) {
  const std::string matrix =
      "C0_A=1.35\nC1_A=1.52\nC1_B=-0.31\nC1_C=-0.21\nC1_D=-0.18\nC1_E=1.41\nC1_F=-0.23\n"
      "C1_G=0.05\nC1_H=-0.62\nC1_I=1.57\n";
  struct Case { int code; std::string stage, common; };
  const Case cases[] = {
      {8, "C0_A=1.35\n", ""},
      {14, matrix, ""},
      {67, "C0_A=1.35\n", matrix.substr(10)},
  };
  const RgbImage input = isptest::Noise(97, 31, 5);
  // Every form this processor runs; rows of 97 leave a tail after the blocks of 16.
  for (CpuLevel level : CpuLevelsThisProcessorRuns())
    for (const Case& c : cases) {
      const ScopedCpuLimit limit(level);
      UseSettings(c.stage, c.common);
      // The same matrix in OpenCV's terms: rows and columns red, green, blue.
      const double s = 1.35, f = (1 - s) / 2;
      cv::Matx33d sat(s, f, f, f, s, f, f, f, s);
      cv::Matx33d col = cv::Matx33d::eye();
      if (c.code != 8) col = cv::Matx33d(1.52, -0.31, -0.21, -0.18, 1.41, -0.23, 0.05, -0.62, 1.57);
      const cv::Matx33d p = sat * col;
      cv::Mat bgr(input.height, input.width, CV_8UC3, const_cast<uint8_t*>(input.bytes.data()));
      cv::Mat rgb, rgbD, outD;
      cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
      rgb.convertTo(rgbD, CV_64FC3);
      RgbImage img = input;
      Run(c.code, img);
      if (c.code == 8) {
        // Stage 8 sums its own channel first, so each output row gets the channels in its order:
        // row red: c r + f g + f b; row green: c g + f r + f b; row blue: c b + f r + f g.
        const int order[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
        for (int out = 0; out < 3; ++out) {
          std::vector<int> from(order[out], order[out] + 3);
          cv::Mat permuted;
          cv::Mat channels[3];
          cv::split(rgbD, channels);
          cv::Mat ordered[3] = {channels[from[0]], channels[from[1]], channels[from[2]]};
          cv::merge(ordered, 3, permuted);
          cv::Mat one;
          cv::transform(permuted, one, cv::Mat(sat));  // its first row: c, f, f
          for (int r = 0; r < input.height; ++r)
            for (int x = 0; x < input.width; ++x) {
              ASSERT_TRUE(SameByte(one.at<cv::Vec3d>(r, x)[0], img.Px(r, x)[2 - out]))
                  << "stage 8 channel " << out << " at " << r << "," << x;
            }
        }
        continue;
      }
      cv::transform(rgbD, outD, cv::Mat(p));
      for (int r = 0; r < input.height; ++r)
        for (int x = 0; x < input.width; ++x) {
          const cv::Vec3d v = outD.at<cv::Vec3d>(r, x);
          for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(SameByte(v[k], img.Px(r, x)[2 - k]))
                << "stage " << c.code << " channel " << k << " at " << r << "," << x << " " << CpuLevelName(level);
        }
    }
}
#endif

TEST_F(ColourMatrixTest, EveryFormTruncatesAsTheDoubleSums) {
  // Matrices of few decimals put many exact sums on whole numbers, where the last bit of the
  // double sum decides the byte. Rows of 64 x 5 + 13 pixels leave a tail after the blocks.
  const double s = 1.3, f = (1 - s) / 2;
  const double col[3][3] = {{1.2, -0.1, -0.1}, {-0.2, 1.5, -0.3}, {0.05, -0.25, 1.2}};
  double p[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double si[3] = {i == 0 ? s : f, i == 1 ? s : f, i == 2 ? s : f};
      p[i][j] = si[0] * col[0][j] + si[1] * col[1][j] + si[2] * col[2][j];
    }
  const std::string matrix = "C0_A=1.3\nC1_A=1.2\nC1_B=-0.1\nC1_C=-0.1\nC1_D=-0.2\nC1_E=1.5\nC1_F=-0.3\n"
                             "C1_G=0.05\nC1_H=-0.25\nC1_I=1.2\n";
  const auto q = Quantise;
  const auto linear = [](int v) { return 255 * ((v / 255.0) * (v / 255.0)); };
  const auto root = [&](double x) { return q(255 * std::pow(q(x) / 255.0, 0.5)); };
  for (int code : {8, 14, 56}) {
    UseSettings(code == 8 ? "C0_A=1.3\n" : matrix);
    const RgbImage input = isptest::Noise(64 * 5 + 13, 3, 17);
    RgbImage want = input;
    if (code != 56) MatrixBytes(code, s, p, input, want);
    for (size_t i = 0; code == 56 && i < want.bytes.size(); i += 3) {
      const int b = input.bytes[i], g = input.bytes[i + 1], r = input.bytes[i + 2];
      for (int row = 0; row < 3; ++row)
        want.bytes[i + 2 - row] = root(p[row][0] * linear(r) + p[row][1] * linear(g) + p[row][2] * linear(b));
    }
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      const ScopedCpuLimit limit(level);
      RgbImage img = input;
      Run(code, img);
      EXPECT_EQ(img.bytes, want.bytes) << "stage " << code << " " << CpuLevelName(level);
    }
  }
}

TEST_F(ColourMatrixTest, FastFormsMatchThePixelLoopAtWidthsAboutTheBlocks) {
  // A matrix of few decimals (many whole sums: the double form runs), one of quarters whose sums
  // run far below 0 and above 255 (the double form's limits), and one of long fractions (few
  // whole sums: the float form with its exact lanes), each at widths about the blocks of 64.
  struct Matrix { double sat; double col[3][3]; };
  const Matrix matrices[] = {
      {1.3, {{1.2, -0.1, -0.1}, {-0.2, 1.5, -0.3}, {0.05, -0.25, 1.2}}},
      {3.0, {{1.5, -0.5, 0.25}, {-0.75, 2.0, -0.5}, {0.5, -1.0, 1.75}}},
      {1.2718281828, {{1.1415926535, -0.0772156649, -0.0643749581}, {-0.1618033988, 1.2236067977, -0.0618033988},
                      {0.0314159265, -0.1732050807, 1.1414213562}}},
  };
  for (const Matrix& mat : matrices) {
    const double s = mat.sat, f = (1 - s) / 2;
    double p[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double si[3] = {i == 0 ? s : f, i == 1 ? s : f, i == 2 ? s : f};
        p[i][j] = si[0] * mat.col[0][j] + si[1] * mat.col[1][j] + si[2] * mat.col[2][j];
      }
    std::ostringstream keys;
    keys.precision(17);
    keys << "C0_A=" << s << "\n";
    for (int i = 0; i < 9; ++i) keys << "C1_" << static_cast<char>('A' + i) << "=" << mat.col[i / 3][i % 3] << "\n";
    for (int width : {1, 63, 64, 65, 127, 128, 129, 191, 1025}) {
      const RgbImage input = isptest::Noise(width, 7, static_cast<unsigned>(width));
      for (int code : {8, 14, 67}) {
        const std::string all = keys.str(), saturation = all.substr(0, all.find('\n') + 1);
        if (code == 67)
          UseSettings(saturation, all);  // the colour matrix from "common"
        else
          UseSettings(code == 8 ? saturation : all);
        RgbImage want = input;
        MatrixBytes(code, s, p, input, want);
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          const ScopedCpuLimit limit(level);
          RgbImage img = input;
          Run(code, img);
          EXPECT_EQ(img.bytes, want.bytes) << "stage " << code << " width " << width << " " << CpuLevelName(level)
                                           << " saturation " << s;
        }
      }
    }
  }
}

TEST_F(ColourMatrixTest, FloatFormDecidesSumsNextToWholeNumbersAsTheDoubleSums) {
  // Pixels whose exact sum of some row lies within 3e-6 of a whole number inside 1-254, where a
  // float sum may fall on the other side: for the square law every pixel is one (it has no other
  // form), for a matrix of long fractions one pixel in each twentieth block of 16, few enough
  // that the float form runs. Each against the pixel loop's double sums on every form.
  const double s = 1.2718281828, f = (1 - s) / 2;
  const double col[3][3] = {{1.1415926535, -0.0772156649, -0.0643749581},
                            {-0.1618033988, 1.2236067977, -0.0618033988},
                            {0.0314159265, -0.1732050807, 1.1414213562}};
  double p[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double si[3] = {i == 0 ? s : f, i == 1 ? s : f, i == 2 ? s : f};
      p[i][j] = si[0] * col[0][j] + si[1] * col[1][j] + si[2] * col[2][j];
    }
  std::ostringstream keys;
  keys.precision(17);
  keys << "C0_A=" << s << "\n";
  for (int i = 0; i < 9; ++i) keys << "C1_" << static_cast<char>('A' + i) << "=" << col[i / 3][i % 3] << "\n";
  const auto linear = [](int v) { return 255 * ((v / 255.0) * (v / 255.0)); };
  const auto root = [](double x) { return Quantise(255 * std::pow(Quantise(x) / 255.0, 0.5)); };
  const auto sums = [&](bool squareLaw, int r, int g, int b, double out[3]) {
    const double x[3] = {squareLaw ? linear(r) : r, squareLaw ? linear(g) : g, squareLaw ? linear(b) : b};
    for (int row = 0; row < 3; ++row) out[row] = p[row][0] * x[0] + p[row][1] * x[1] + p[row][2] * x[2];
  };
  for (bool squareLaw : {true, false}) {
    std::mt19937 rng(squareLaw ? 3 : 4);
    std::vector<uint8_t> near;  // b, g, r of pixels with a sum next to a whole number
    while (near.size() < 3 * 40) {
      const int b = static_cast<int>(rng() & 255), g = static_cast<int>(rng() & 255), r = static_cast<int>(rng() & 255);
      double v[3];
      sums(squareLaw, r, g, b, v);
      for (double x : v)
        if (x > 1 && x < 254 && std::fabs(x - std::nearbyint(x)) < 3e-6) {
          near.insert(near.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
          break;
        }
    }
    RgbImage input = isptest::Noise(64 * 5 + 13, 63, 23);
    const size_t pixels = input.bytes.size() / 3;
    for (size_t px = 0, k = 0; px < pixels; ++px)
      if (squareLaw || px % 320 == 5) {
        std::copy_n(&near[3 * (k % 40)], 3, &input.bytes[3 * px]);
        ++k;
      }
    RgbImage want = input;
    for (size_t i = 0; i < want.bytes.size(); i += 3) {
      double v[3];
      sums(squareLaw, input.bytes[i + 2], input.bytes[i + 1], input.bytes[i], v);
      for (int row = 0; row < 3; ++row) want.bytes[i + 2 - row] = squareLaw ? root(v[row]) : Quantise(v[row]);
    }
    UseSettings(keys.str());
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      const ScopedCpuLimit limit(level);
      RgbImage img = input;
      Run(squareLaw ? 56 : 14, img);
      EXPECT_EQ(img.bytes, want.bytes) << (squareLaw ? "stage 56 " : "stage 14 ") << CpuLevelName(level);
    }
  }
}
