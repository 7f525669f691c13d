#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/common/ImageResample.h"
#include "tests/engine/CpuLevels.h"

namespace {

using Image = std::vector<uint8_t>;

Image RandomImage(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  Image img(static_cast<size_t>(w) * h * 3);
  for (auto& b : img) b = static_cast<uint8_t>(rng() & 0xFF);
  return img;
}

Image FlatImage(int w, int h, uint8_t v) { return Image(static_cast<size_t>(w) * h * 3, v); }

const uint8_t* Px(const Image& img, int w, int r, int c) { return &img[(static_cast<size_t>(r) * w + c) * 3]; }

// An image whose byte b of pixel (r, c) follows a row pattern, every row alike.
Image RowPattern(const std::vector<uint8_t>& row, int h) {
  const int w = static_cast<int>(row.size());
  Image img(static_cast<size_t>(w) * h * 3);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      for (int b = 0; b < 3; ++b) img[(static_cast<size_t>(r) * w + c) * 3 + b] = row[c];
  return img;
}

}  // namespace

TEST(ImageResampleBilinear, SameSizeCopiesTheSource) {
  const Image src = RandomImage(17, 9, 1);
  Image dst(src.size(), 0xAA);
  EXPECT_EQ(0, ImageResampleBilinear(src.data(), 17, 9, dst.data(), 17, 9));
  EXPECT_EQ(src, dst);
}

TEST(ImageResampleBilinear, HalvingPicksEveryOtherPixel) {
  const Image src = RandomImage(64, 48, 2);
  Image dst(32 * 24 * 3);
  ImageResampleBilinear(src.data(), 64, 48, dst.data(), 32, 24);
  for (int i = 0; i < 24; ++i)
    for (int j = 0; j < 32; ++j)
      for (int b = 0; b < 3; ++b) ASSERT_EQ(Px(src, 64, 2 * i, 2 * j)[b], Px(dst, 32, i, j)[b]);
}

TEST(ImageResampleBilinear, QuadrupledWidthInterpolatesAndTruncates) {
  const Image src = RowPattern({10, 201}, 1);
  Image dst(8 * 3);
  ImageResampleBilinear(src.data(), 2, 1, dst.data(), 8, 1);
  // Columns 0..3 lie between the two source pixels, 4..7 beyond the last, which repeats.
  const int expected[8] = {10, 57 /* trunc(0.75*10 + 0.25*201) */, 105 /* trunc(211/2) */, 153, 201, 201, 201, 201};
  for (int j = 0; j < 8; ++j) EXPECT_EQ(expected[j], Px(dst, 8, 0, j)[0]) << "column " << j;
}

TEST(ImageResampleBilinear, EnlargementRepeatsLastRowAndColumn) {
  const Image src = RandomImage(3, 2, 3);
  Image dst(9 * 6 * 3);
  ImageResampleBilinear(src.data(), 3, 2, dst.data(), 9, 6);
  // Rows 3..5 map to source row 1 (the last), columns 6..8 to source column 2.
  for (int i = 3; i < 6; ++i)
    for (int j = 6; j < 9; ++j)
      for (int b = 0; b < 3; ++b) EXPECT_EQ(Px(src, 3, 1, 2)[b], Px(dst, 9, i, j)[b]);
}

TEST(ImageResampleBilinear, OnePixelWideAndHighImages) {
  struct Case { int sw, sh, dw, dh; };
  for (const Case& c : {Case{1, 1, 5, 3}, Case{1, 7, 1, 3}, Case{7, 1, 2, 1}, Case{1, 5, 4, 10}}) {
    const Image src = FlatImage(c.sw, c.sh, 77);
    Image dst(static_cast<size_t>(c.dw) * c.dh * 3, 0);
    EXPECT_EQ(0, ImageResampleBilinear(src.data(), c.sw, c.sh, dst.data(), c.dw, c.dh));
    EXPECT_EQ(FlatImage(c.dw, c.dh, 77), dst) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

TEST(ImageResampleBilinear, RefusedSizesWriteNothing) {
  const Image src = FlatImage(4, 4, 9);
  Image dst(4 * 4 * 3, 0xAA);
  const Image untouched = dst;
  EXPECT_EQ(0, ImageResampleBilinear(src.data(), 4, 4, dst.data(), 4, 0));
  EXPECT_EQ(-3, ImageResampleBilinear(src.data(), 4, 4, dst.data(), 4, -3));
  EXPECT_EQ(-1, ImageResampleBilinear(src.data(), 0, 4, dst.data(), 4, 4));
  EXPECT_EQ(-1, ImageResampleBilinear(src.data(), 4, 0, dst.data(), 4, 4));
  EXPECT_EQ(-1, ImageResampleBilinear(src.data(), 4, 4, dst.data(), 0, 4));
  EXPECT_EQ(-1, ImageResampleBilinear(nullptr, 4, 4, dst.data(), 4, 4));
  EXPECT_EQ(untouched, dst);
}

TEST(LanczosWeight, KnownValues) {
  struct Case { double x, expected; };
  for (const Case& c : {Case{0.0, 1.0}, Case{0.5, 0.6079}, Case{-0.5, 0.6079}, Case{1.5, -0.135095},
                        Case{2.5, 0.024317}, Case{3.0001, 0.0}, Case{-3.5, 0.0}, Case{1.0, 0.0}})
    EXPECT_NEAR(c.expected, LanczosWeight(c.x), 5e-5) << c.x;
  EXPECT_EQ(1.0, Sinc(0.0));
  EXPECT_NEAR(2 / 3.141592653589793, Sinc(0.5), 1e-15);
}

TEST(Upsample2x, FlatImagesStayFlatAtEverySize) {
  for (int w = 1; w <= 9; ++w)
    for (int h = 1; h <= 9; ++h) {
      const Image src = FlatImage(w, h, 173);
      Image dst(static_cast<size_t>(w) * h * 12, 0);
      Upsample2x(src.data(), w, h, dst.data());
      ASSERT_EQ(FlatImage(2 * w, 2 * h, 173), dst) << w << "x" << h;
    }
}

TEST(Upsample2x, EvenDestinationPixelsAreSourcePixels) {
  for (const auto& size : {std::pair{1, 1}, std::pair{2, 5}, std::pair{6, 6}, std::pair{23, 11}}) {
    const int w = size.first, h = size.second;
    const Image src = RandomImage(w, h, 4);
    Image dst(static_cast<size_t>(w) * h * 12);
    Upsample2x(src.data(), w, h, dst.data());
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        for (int b = 0; b < 3; ++b) ASSERT_EQ(Px(src, w, r, c)[b], Px(dst, 2 * w, 2 * r, 2 * c)[b]);
  }
}

TEST(Upsample2x, InteriorKernelValues) {
  // Source pixel (4, 4) of a 10 x 10 image is interior; its half-pixel neighbours use the kernels.
  struct Case {
    const char* what;
    std::vector<uint8_t> row;  // source columns 0..9, every row alike
    int column;
    int expected;  // destination (8, 2 * column + 1)
  };
  const Case cases[] = {
      {"centre pair saturates (311 before limiting)", {0, 0, 0, 0, 255, 255, 0, 0, 0, 0}, 4, 255},
      {"negative lobes limit to 0", {0, 0, 255, 255, 0, 0, 255, 255, 0, 0}, 4, 0},
      {"one side bright", {0, 0, 0, 0, 0, 255, 0, 0, 0, 0}, 4, 155 /* 640447*255 >> 20 */},
  };
  for (const Case& c : cases) {
    const Image src = RowPattern(c.row, 10);
    Image dst(20 * 20 * 3);
    Upsample2x(src.data(), 10, 10, dst.data());
    EXPECT_EQ(c.expected, Px(dst, 20, 8, 2 * c.column + 1)[0]) << c.what;
  }

  // A single bright pixel: the diagonal half-pixel takes the centre weight of the 2-D kernel,
  // the vertical one the centre weight of the 1-D kernel, the outer lobes are negative.
  Image src = FlatImage(10, 10, 0);
  for (int b = 0; b < 3; ++b) src[(4 * 10 + 4) * 3 + b] = 255;
  Image dst(20 * 20 * 3);
  Upsample2x(src.data(), 10, 10, dst.data());
  EXPECT_EQ(94, Px(dst, 20, 9, 9)[1]);  // 390507 * 255 >> 20
  EXPECT_EQ(155, Px(dst, 20, 9, 8)[2]);
  EXPECT_EQ(0, Px(dst, 20, 11, 8)[0]);  // -141657 * 255 >> 20 is negative
  EXPECT_EQ(255, Px(dst, 20, 8, 8)[0]);
}

TEST(Upsample2x, BorderBlocksAverage) {
  const Image src = RowPattern({10, 21, 40, 60, 80, 100, 120, 140}, 8);
  Image dst(16 * 16 * 3);
  Upsample2x(src.data(), 8, 8, dst.data());
  EXPECT_EQ(15, Px(dst, 16, 0, 1)[0]);    // row 0 averages: (10 + 21) >> 1
  EXPECT_EQ(21, Px(dst, 16, 4, 2)[0]);    // column 1 of interior rows copies S(r, 1)
  EXPECT_EQ(21, Px(dst, 16, 4, 3)[0]);
  EXPECT_EQ(140, Px(dst, 16, 4, 15)[0]);  // last column repeats
  EXPECT_EQ(130, Px(dst, 16, 15, 13)[0]); // last row: (120 + 140) >> 1 on both rows
  EXPECT_EQ(130, Px(dst, 16, 14, 13)[0]);
}

TEST(ImageResample, ExactDoublingTakesTheFixedPointPathOtherSizesBilinear) {
  const Image src = RandomImage(32, 24, 5);
  Image viaDispatch(64 * 48 * 3), direct(64 * 48 * 3);
  ImageResample(src.data(), 32, 24, viaDispatch.data(), 64, 48);
  Upsample2x(src.data(), 32, 24, direct.data());
  EXPECT_EQ(direct, viaDispatch);

  Image odd(64 * 49 * 3), bilinear(64 * 49 * 3);
  ImageResample(src.data(), 32, 24, odd.data(), 64, 49);
  ImageResampleBilinear(src.data(), 32, 24, bilinear.data(), 64, 49);
  EXPECT_EQ(bilinear, odd);

  Image lanczos(64 * 48 * 3);
  ImageResampleLanczos(src.data(), 32, 24, lanczos.data(), 64, 48);
  EXPECT_EQ(direct, lanczos);
}

TEST(ImageResample, RefusedSizesWriteNothing) {
  const Image src = FlatImage(4, 4, 9);
  Image dst(16 * 16 * 3, 0xAA);
  const Image untouched = dst;
  ImageResample(src.data(), 0, 4, dst.data(), 8, 8);
  ImageResample(src.data(), 4, 4, dst.data(), 0, 0);
  ImageResample(src.data(), -4, -4, dst.data(), -8, -8);
  ImageResampleLanczos(src.data(), 4, 0, dst.data(), 8, 8);
  ResampleLanczos3(src.data(), 4, 4, dst.data(), 3, 0);
  Upsample2x(src.data(), 0, 4, dst.data());
  EXPECT_EQ(untouched, dst);
}

TEST(ResampleLanczos3, WholeTapsReproduceTheSourceAndFlatStaysNearFlat) {
  const Image src = RandomImage(10, 10, 6);
  Image dst(7 * 7 * 3);
  ResampleLanczos3(src.data(), 10, 10, dst.data(), 7, 7);
  for (int b = 0; b < 3; ++b) EXPECT_NEAR(Px(src, 10, 0, 0)[b], Px(dst, 7, 0, 0)[b], 1);

  // Unnormalised: a flat image scales by the sum of the 49 weights at each position.
  const Image flat = FlatImage(10, 10, 100);
  ResampleLanczos3(flat.data(), 10, 10, dst.data(), 7, 7);
  for (uint8_t v : dst) EXPECT_NEAR(100, v, 10);
  EXPECT_NEAR(100, Px(dst, 7, 0, 0)[0], 1);

  // Shrinking a 1-pixel image and enlarging to 1 x N stay inside the buffers.
  const Image one = FlatImage(1, 1, 50);
  Image wide(1 * 9 * 3);
  ResampleLanczos3(one.data(), 1, 1, wide.data(), 9, 1);
  for (uint8_t v : wide) EXPECT_NEAR(50, v, 10);
}

TEST(ImageEnlargeBilinear, MatchesTheReferenceByteForByte) {
  // Enlargements by a little (a frame of 3 cut off each side and enlarged back), by odd factors
  // and by large ones, widths about the 4- and 16-pixel blocks (the last one overlapping), one
  // direction only, the same size, a single pixel; and sizes it leaves to the reference (narrower
  // than a block, shrinking either way).
  const struct {
    int sw, sh, dw, dh;
  } sizes[] = {{10, 7, 16, 13},  {11, 5, 17, 11},  {26, 20, 32, 26},  {41, 30, 47, 36},   {58, 9, 64, 15},
               {59, 9, 65, 15},  {634, 12, 640, 18}, {9, 4, 47, 13},  {5, 3, 100, 7},     {33, 5, 33, 17},
               {16, 3, 16, 3},   {1, 1, 16, 2},    {31, 6, 31, 6},    {7, 7, 15, 9},      {40, 9, 32, 12},
               {20, 12, 24, 10}, {2, 2, 3, 3},     {3, 2, 4, 3},      {4, 4, 5, 6},       {2, 3, 7, 3},
               {5, 5, 9, 5},     {1, 4, 4, 4}};
  for (const auto& s : sizes) {
    const Image src = RandomImage(s.sw, s.sh, unsigned(s.sw * 31 + s.dw));
    Image expected(size_t(s.dw) * s.dh * 3, 0xAA);
    ASSERT_EQ(0, ImageResampleBilinear(src.data(), s.sw, s.sh, expected.data(), s.dw, s.dh));
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      ScopedCpuLimit limit(level);
      Image dst(expected.size(), 0x55);
      ASSERT_EQ(0, ImageEnlargeBilinear(src.data(), s.sw, s.sh, dst.data(), s.dw, s.dh));
      ASSERT_EQ(dst, expected) << CpuLevelName(level) << " " << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh;
    }
  }
}
