// The wavelet filter: a flat luma loses one count, noise is reduced, hue changes pass, and frames
// that do not halve evenly four times are rebuilt to their last row and column.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "engine/ip/filters/NoiseFilters.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/filters/FilterImage.h"

namespace {
double MeanAbsoluteError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / a.size();
}
}  // namespace

TEST(WaveletFilter, FlatLumaComesBackOneCountLower) {
  for (const auto& size : {std::pair<int, int>{32, 32}, {160, 120}, {37, 21}}) {
    FilterImage img(size.first, size.second);
    img.Grey(100);
    WaveletFilterLuma(img.ctx);
    for (int32_t y = 0; y < img.h; ++y)
      for (int32_t x = 0; x < img.w; ++x)
        ASSERT_EQ(img.Rgb(x, y), (std::vector<int>{99, 99, 99})) << size.first << " at " << x << "," << y;
  }
}

TEST(WaveletFilter, NoiseShrinksEverywhereAndHueChangesPass) {
  for (const auto& size : {std::pair<int, int>{64, 48}, {160, 120}}) {
    const int w = size.first, h = size.second;
    std::vector<uint8_t> clean(size_t(w) * h), noisy(clean.size()), out(clean.size());
    std::mt19937 gen(3);
    std::normal_distribution<double> noise(0, 6);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        clean[size_t(y) * w + x] = uint8_t(80 + 60 * std::sin(x / 9.0) * std::cos(y / 13.0));
        noisy[size_t(y) * w + x] =
            uint8_t(std::lround(std::min(255.0, std::max(0.0, clean[size_t(y) * w + x] + noise(gen)))));
      }
    WaveletDenoise(w, h, 4, noisy.data(), out.data());
    EXPECT_LT(MeanAbsoluteError(out, clean), 0.7 * MeanAbsoluteError(noisy, clean)) << w;
    // The last rows and columns are rebuilt as well as the rest.
    std::vector<uint8_t> edgeOut, edgeClean;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x >= w - 8 || y >= h - 8) {
          edgeOut.push_back(out[size_t(y) * w + x]);
          edgeClean.push_back(clean[size_t(y) * w + x]);
        }
    EXPECT_LT(MeanAbsoluteError(edgeOut, edgeClean), 4.0) << w;
  }
  // Red against blue at constant luma: the colour differences pass unfiltered.
  FilterImage img(32, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) img.Set(x, y, (x / 4) % 2 ? 130 : 100, 100, (x / 4) % 2 ? 100 : 181);
  WaveletFilterLuma(img.ctx);
  EXPECT_NEAR(img.Px(13, 9)[2] - img.Px(9, 9)[2], 30, 2);
}

TEST(WaveletFilter, SmallAndOddFramesStayDefined) {
  for (const auto& size : {std::pair<int, int>{1, 1}, {2, 2}, {3, 10}, {17, 5}}) {
    FilterImage img(size.first, size.second);
    img.Grey(50);
    WaveletFilterLuma(img.ctx);
    EXPECT_NEAR(img.Px(0, 0)[0], 50, 1) << size.first << "x" << size.second;
  }
}

// The row stream, the line steps in lanes (under every CPU level) and the banded shrink give the
// reference's bytes at every level count, on frames whose sides are and are not multiples of
// 2^levels, noisy and wholly random, called again on a smaller frame after a larger one, and on
// frames tall enough that every level's rings wrap round (the stream's rows lag by some 450 input
// rows from the first level's forward step to its inverse).
TEST(WaveletFilter, FastFormGivesTheReferenceBytes) {
  const std::pair<int, int> sizes[] = {{1, 1},    {3, 10},   {17, 5},  {64, 48}, {101, 67},
                                       {200, 136}, {33, 190}, {21, 1500}, {40, 1203}, {700, 40}};
  for (const auto& size : sizes)
    for (int levels = 1; levels <= 4; ++levels)
      for (int amplitude : {12, 0}) {
        const int w = size.first, h = size.second;
        std::mt19937 gen(uint32_t(w * 31 + h + levels));
        std::vector<uint8_t> in(size_t(w) * h), fast(in.size(), 0xA5), reference(in.size(), 0x5A);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const int v =
                amplitude ? 90 + (3 * x + 2 * y) % 80 + int(gen() % (2 * amplitude + 1)) - amplitude : int(gen() % 256);
            in[size_t(y) * w + x] = uint8_t(v);
          }
        WaveletDenoiseReference(w, h, levels, in.data(), reference.data());
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          ScopedCpuLimit limit(level);
          WaveletDenoise(w, h, levels, in.data(), fast.data());
          ASSERT_EQ(fast, reference) << CpuLevelName(level) << " " << w << "x" << h << " levels " << levels
                                     << " amplitude " << amplitude;
        }
      }
}
