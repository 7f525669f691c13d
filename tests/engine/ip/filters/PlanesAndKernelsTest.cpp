// The plane conversions every filter stands on, the fixed 3 x 3 kernels beside cv::filter2D (their
// row forms under every CPU level this processor runs) and the false-colour step beside cv::boxFilter.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>

#include "engine/common/DemosaicRows.h"
#include "engine/ip/filters/FalseColour.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/filters/FilterImage.h"

namespace {
using Filter = void (*)(IPContext&);
using Rgb = std::vector<int>;
}  // namespace

// A grey's luma can fall one below the grey because the weighted sum is cut, not rounded, and the
// forms do not lose it at the same values: 23 gives 22 only in the split form, 128 gives 127 only
// in ComputeLuma. Swapping one form for another therefore changes bytes.
TEST(FilterPlanes, LumaFormsRoundAsTheirSumsDo) {
  const struct {
    uint8_t grey;
    // Here l1 is the result expected of ComputeLuma, l2 the luma of SplitLumaColourDiff, and
    // quarter the result of ComputeLumaApprox.
    int l1, l2, quarter;
  } cases[] = {{1, 0, 1, 1},         {2, 1, 2, 2},         {3, 3, 3, 3},        {23, 23, 22, 23},
               {100, 100, 100, 100}, {128, 127, 128, 128}, {255, 255, 255, 255}};
  for (const auto& c : cases) {
    const uint8_t px[3] = {c.grey, c.grey, c.grey};
    uint8_t l1, q, l2;
    int16_t dr, db;
    ComputeLuma(px, 1, &l1);
    ComputeLumaApprox(px, 1, &q);
    SplitLumaColourDiff(1, 1, px, &l2, &dr, &db);
    EXPECT_EQ(l1, c.l1) << int(c.grey);
    EXPECT_EQ(l2, c.l2) << int(c.grey);
    EXPECT_EQ(q, c.quarter) << int(c.grey);
    // The difference is taken from the cut luma, so it carries what the cut lost: grey 23 has luma
    // 22 and difference 1, and 22 + 1 restores 23.
    EXPECT_EQ(dr, c.grey - c.l2);
  }
  uint8_t out[3] = {9, 9, 9};
  const uint8_t y100 = 100, y200 = 200;
  const int16_t zero = 0, big = 300;
  MergeLumaColourDiff(1, 1, out, &y100, &zero, &zero);
  EXPECT_EQ(Rgb(out, out + 3), (Rgb{100, 100, 100}));
  // Bytes lie blue, green, red. Red would be 200 + 300 = 500 and is limited to 255 before green is
  // worked out; with 500 in the formula green would come to 47 instead of 172.
  MergeLumaColourDiff(1, 1, out, &y200, &big, &zero);
  EXPECT_EQ(out[2], 255);
  EXPECT_EQ(out[1], 172) << "green from the limited red: (200 - 0.11 * 200 - 0.30 * 255) / 0.59";
  // The buffer still holds the red of 255 from the call before; a pixel written from luma 100
  // would replace it with 100.
  MergeLumaColourDiff(0, 1, out, &y100, &zero, &zero);
  EXPECT_EQ(out[2], 255) << "a count of 0 writes nothing";
}

// The lane form from split planes against the pixel form from the packed image, on every level and
// at counts around the block of 8, with grey at 255 (a sum at the limit) and random pixels.
TEST(FilterPlanes, LumaFromPlanesMatchesThePackedForm) {
  // One fixed seed repeats the same bytes on every run. The generator runs on across levels and
  // counts, so the levels see different pixels, which is harmless because both forms read the same
  // image.
  std::mt19937 gen(7);
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    ScopedCpuLimit limit(level);
    for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 31, 64, 100}) {
      std::vector<uint8_t> img(3 * n), red(n), green(n), blue(n);
      for (uint8_t& b : img) b = uint8_t(gen());
      // Fills the second pixel, bytes 3 to 5. Counts 0 and 1 have no second pixel, and the guard
      // keeps the fill inside their buffers.
      if (n > 3) std::fill(img.begin() + 3, img.begin() + 6, 255);
      // The planes come from the reference split, so a mismatch below points at the luma and not
      // at a faster split.
      SplitRGBPlanesReference(img.data(), n, red.data(), green.data(), blue.data());
      std::vector<uint8_t> packed(n), planes(n);
      ComputeLuma(img.data(), n, packed.data());
      ComputeLumaFromPlanes(red.data(), green.data(), blue.data(), n, planes.data());
      ASSERT_EQ(planes, packed) << CpuLevelName(level) << " n " << n;
    }
  }
}

TEST(FilterPlanes, PaddedLumaMirrorsWithoutRepeatingTheEdge) {
  std::vector<uint8_t> img(5 * 4 * 3);
  // Greys 3, 13, ... 193 give each of the 20 pixels its own luma, so a value in the padded plane
  // tells which pixel it was taken from.
  for (size_t i = 0; i < 20; ++i) img[i * 3] = img[i * 3 + 1] = img[i * 3 + 2] = uint8_t(10 * i + 3);
  // A border of 2 on each side turns 5 x 4 into 9 x 8, so image pixel (x, y) lies at (y + 2) * 9 +
  // x + 2.
  std::vector<uint8_t> plain(20), padded0(20), padded2(9 * 8);
  ComputeLuma(img.data(), 20, plain.data());
  ComputeLumaPadded(img.data(), 5, 4, 0, padded0.data());
  EXPECT_EQ(padded0, plain);
  ComputeLumaPadded(img.data(), 5, 4, 2, padded2.data());
  EXPECT_EQ(padded2[0], plain[2 * 5 + 2]) << "corner holds image pixel (2, 2)";
  EXPECT_EQ(padded2[1], plain[2 * 5 + 1]);
  EXPECT_EQ(padded2[2 * 9 + 2], plain[0]);
  EXPECT_EQ(padded2[7 * 9 + 8], plain[1 * 5 + 2]) << "bottom-right: row 2 (4 - 1) - 1, column 2 (5 - 1) - 2";
}

TEST(FixedKernels, ChannelFiltersEqualFilter2DWithReflection) {
  const struct {
    Filter f;
    int weights[9];
    int divisor;  // 16: the shift
    bool greenOnly;
  } cases[] = {
      {PeakFilterRgb, {1, 4, 1, 4, 16, 4, 1, 4, 1}, 36, false},
      {BoxFilterRgb, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, false},
      {BinomialFilterGreen, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, true},
  };
  for (const auto& c : cases)
    for (const auto& size : {std::pair<int, int>{2, 2}, {9, 7}, {64, 40}}) {
      FilterImage img(size.first, size.second);
      img.Random(size.first + c.divisor);
      const auto before = img.Bytes();
      // This Mat wraps the image's own bytes without copying. The float sums must be complete
      // before the filter runs, since it overwrites those bytes in place.
      cv::Mat src(img.h, img.w, CV_8UC3, img.Bytes().data()), f32, sums;
      src.convertTo(f32, CV_32F);
      cv::Mat kernel(3, 3, CV_32F);
      for (int i = 0; i < 9; ++i) kernel.at<float>(i / 3, i % 3) = float(c.weights[i]);
      cv::filter2D(f32, sums, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
      c.f(img.ctx);
      for (int32_t y = 0; y < img.h; ++y)
        for (int32_t x = 0; x < img.w; ++x)
          for (int ch = 0; ch < 3; ++ch) {
            // The sums are whole numbers of at most 36 * 255 = 9180, which a float holds exactly,
            // so the cast loses nothing and the integer division or shift below does the only
            // rounding.
            const int s = int(sums.at<cv::Vec3f>(y, x)[ch]);
            const int expected = (c.greenOnly && ch != 1) ? before[(size_t(y) * img.w + x) * 3 + ch]
                                                          : (c.divisor == 16 ? s >> 4 : s / c.divisor);
            ASSERT_EQ(img.Px(x, y)[ch], expected) << c.divisor << " " << x << "," << y;
          }
    }
}

TEST(FixedKernels, BinomialFilterRgbIsFilter2DInsideItsFrame) {
  // Inner widths about the row forms' 16- and 32-pixel blocks (the last block overlapping) and
  // below one block; noise and white noise. Inside the frame the sum is cv::filter2D's, shifted;
  // the frame keeps its bytes.
  const int32_t widths[] = {3, 15, 17, 18, 19, 31, 33, 34, 35, 49, 50, 51, 65, 66, 67, 97, 130};
  // The filter leaves one pixel on each side alone, so width 18 has 16 inner pixels, 34 has 32,
  // and 3 has a single one.
  for (int32_t w : widths)
    for (int scene = 0; scene < 2; ++scene) {
      const int32_t h = 3 + w % 5;
      FilterImage fast(w, h), reference(w, h);
      if (scene == 0) fast.Noisy(uint32_t(w));
      if (scene == 1) fast.Random(uint32_t(2 * w + 1));
      const std::vector<uint8_t> input = fast.Bytes();
      // The Mat constructor wants a mutable pointer, but src is only read; input must stay intact
      // because every level starts from it again.
      cv::Mat src(h, w, CV_8UC3, const_cast<uint8_t*>(input.data())), f32, sums;
      src.convertTo(f32, CV_32F);
      const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, 2, 1, 2, 4, 2, 1, 2, 1);
      cv::filter2D(f32, sums, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
      // Starting from the input leaves the outer rows and columns as they should come out; the
      // loops below replace inner pixels only.
      std::vector<uint8_t> expected = input;
      for (int32_t y = 1; y + 1 < h; ++y)
        for (int32_t x = 1; x + 1 < w; ++x)
          for (int ch = 0; ch < 3; ++ch)
            expected[(size_t(y) * w + x) * 3 + ch] = uint8_t(int(sums.at<cv::Vec3f>(y, x)[ch]) >> 4);
      reference.Bytes() = input;
      // The plain form is first proved against OpenCV. Its scratch planes then serve as the
      // standard for the row forms further down.
      BinomialFilterRgbReference(reference.ctx);
      ASSERT_EQ(reference.Bytes(), expected) << "reference " << w << "x" << h << " scene " << scene;
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        ScopedCpuLimit limit(level);
        // The filter works in place, so without this reset the second level would smooth an image
        // already smoothed.
        fast.Bytes() = input;
        // The scratch planes end up as the plain form leaves them, the input split whole, whatever
        // they held before.
        const auto planes = {&IPContext::ScratchRed, &IPContext::ScratchGreen, &IPContext::ScratchBlue};
        // Without the fill, planes left by the previous level would still be right, and a level
        // that wrote none of them would pass.
        for (uint8_t* IPContext::*plane : planes) std::fill(fast.ctx.*plane, fast.ctx.*plane + size_t(w) * h, 0x5A);
        BinomialFilterRgb(fast.ctx);
        ASSERT_EQ(fast.Bytes(), expected) << CpuLevelName(level) << " " << w << "x" << h << " scene " << scene;
        for (uint8_t* IPContext::*plane : planes)
          ASSERT_TRUE(std::equal(fast.ctx.*plane, fast.ctx.*plane + size_t(w) * h, reference.ctx.*plane))
              << CpuLevelName(level) << " " << w << "x" << h;
      }
    }
}

TEST(FixedKernels, WorkedCases) {
  FilterImage box(3, 3);
  box.Grey(255);
  // 8 * 255 + 254 = 2294, and 2294 / 9 = 254.9, so the expected 254 shows that the mean is cut;
  // rounding would give 255.
  box.Set(1, 1, 254, 254, 254);  // the window sums to 2294
  BoxFilterRgb(box.ctx);
  EXPECT_EQ(box.Px(1, 1)[0], 254);
  // The binomial filter of the colour channels keeps its frame; the luma ones change a flat 101.
  FilterImage bin(6, 5);
  bin.Random(9);
  const auto before = bin.Bytes();
  BinomialFilterRgb(bin.ctx);
  for (int32_t x = 0; x < bin.w; ++x) {
    EXPECT_EQ(bin.Rgb(x, 0), (Rgb{before[x * 3 + 2], before[x * 3 + 1], before[x * 3]}));
    const size_t last = (size_t(bin.h - 1) * bin.w + x) * 3;
    EXPECT_EQ(bin.Rgb(x, bin.h - 1), (Rgb{before[last + 2], before[last + 1], before[last]}));
  }
  const Filter lumas[] = {BinomialFilterLuma, PeakFilterLuma, BoxFilterLuma, BinomialFilterLumaChroma};
  for (Filter f : lumas) {
    FilterImage img(4, 4);
    img.Grey(101);
    f(img.ctx);
    // With luma 100 and differences of 1, red and blue return to 101, while green is (100 - 0.11 *
    // 101 - 0.30 * 101) / 0.59 = 99.3, cut to 99. Flat areas may thus shift slightly in green.
    EXPECT_EQ(img.Rgb(0, 3), (Rgb{101, 99, 101}));
  }
  // A difference sum of -1 shifts to -1: R = Y - 1 where the red differences sum to -16.
  FilterImage chroma(3, 3);
  chroma.Grey(100);
  chroma.Set(1, 1, 99, 100, 100);
  BinomialFilterLumaChroma(chroma.ctx);
  EXPECT_EQ(chroma.Px(0, 0)[2], 99) << "(-1 * 1) >> 4 is -1";
}

TEST(FalseColour, GreyRoundTripsAndTheRedDot) {
  const struct {
    uint8_t grey;
    // Grey does not survive exactly, as each luma product is cut on its own: for 100 the products
    // 29, 58 and 11 add up to 98, the green expected here.
    Rgb out;
  } greys[] = {{0, {0, 0, 0}}, {100, {100, 98, 99}}, {128, {128, 127, 128}}, {255, {254, 254, 254}}};
  for (const auto& g : greys) {
    FilterImage img(4, 3);
    img.Grey(g.grey);
    SuppressFalseColour(img.ctx);
    EXPECT_EQ(img.Rgb(2, 1), g.out) << int(g.grey);
  }
  FilterImage dot(5, 5);
  dot.Grey(128);
  // In a 5 x 5 frame the window at (2, 2) or (3, 2) meets the dot once, but at the corner columns
  // and rows run 2, 1, 0, 1, 2 and meet it four times. Hence red exceeds green by 41 at (0, 0) and
  // by only 11 at the other two.
  dot.Set(2, 2, 255, 0, 0);
  SuppressFalseColour(dot.ctx);
  EXPECT_EQ(dot.Rgb(2, 2), (Rgb{84, 73, 75}));
  EXPECT_EQ(dot.Rgb(3, 2), (Rgb{135, 124, 126}));
  EXPECT_EQ(dot.Rgb(0, 0), (Rgb{156, 115, 117}));
  // The window reaches two pixels out, and mirroring column -2 needs a column 2, which a width of
  // 2 lacks.
  FilterImage tiny(2, 5);
  tiny.Random(1);
  const auto before = tiny.Bytes();
  SuppressFalseColour(tiny.ctx);
  EXPECT_EQ(tiny.Bytes(), before) << "too small for the mirrored window";
}

TEST(FalseColour, ChromaMeanIsTheMirroredBoxSum) {
  // 3 x 3 is the smallest size whose two-pixel mirror stays inside the image.
  for (const auto& size : {std::pair<int, int>{3, 3}, {4, 7}, {37, 23}}) {
    std::mt19937 gen(size.first);
    std::vector<uint8_t> in(size_t(size.first) * size.second), out(in.size());
    for (uint8_t& v : in) v = uint8_t(gen());
    ChromaMean5x5(size.first, size.second, in.data(), out.data());
    cv::Mat src(size.second, size.first, CV_8U, in.data()), f32, sums;
    src.convertTo(f32, CV_32F);
    // The false argument turns normalising off, so boxFilter returns the raw sum, at most 25 * 255
    // = 6375 and exact in float. The cut division by 25 is then done on integers.
    cv::boxFilter(f32, sums, CV_32F, cv::Size(5, 5), cv::Point(-1, -1), false, cv::BORDER_REFLECT_101);
    for (int y = 0; y < size.second; ++y)
      for (int x = 0; x < size.first; ++x)
        ASSERT_EQ(out[size_t(y) * size.first + x], int(sums.at<float>(y, x)) / 25) << x << "," << y;
  }
}

// The row forms give the reference's image and scratch planes, at and around the narrowest
// frame they take and at widths that leave every remainder after whole blocks, on noise, on
// ramps and on saturated colours that reach every clamp.
TEST(FalseColour, RowFormsMatchTheReference) {
  const std::pair<int, int> sizes[] = {{3, 3},  {19, 4},  {20, 3},  {21, 5},  {23, 4},
                                       {28, 6}, {35, 7},  {36, 9},  {37, 23}, {131, 9}};
  std::vector<FilterForm> forms = {FilterForm::kBaseline};
  // The AVX2 form is tried only where the processor has it; elsewhere its instructions could not
  // run.
  if (HasAvx2()) forms.push_back(FilterForm::kAvx2);
  for (const auto& size : sizes)
    for (int scene = 0; scene < 3; ++scene) {
      // Each call paints a fresh image from the same seeds, because the filter changes its image
      // in place and every form must start from equal pixels.
      auto make = [&] {
        auto img = std::make_unique<FilterImage>(size.first, size.second);
        if (scene == 0) img->Random(uint32_t(size.first * 7 + size.second));
        if (scene == 1) img->Noisy(uint32_t(size.first), 40);
        if (scene == 2) {
          std::mt19937 gen(uint32_t(size.second));
          for (uint8_t& b : img->Bytes()) b = (gen() & 1) ? 255 : 0;
        }
        return img;
      };
      const auto reference = make();
      SuppressFalseColour(reference->ctx, FilterForm::kReference);
      for (const FilterForm form : forms) {
        const auto img = make();
        SuppressFalseColour(img->ctx, form);
        const std::string where = std::to_string(size.first) + "x" + std::to_string(size.second) + " scene " +
                                  std::to_string(scene) + " form " + std::to_string(int(form));
        ASSERT_EQ(img->Bytes(), reference->Bytes()) << where;
        // Comparing the scratch planes too reveals a difference that later rounding or clamping
        // would hide in the image.
        ASSERT_EQ(img->step.plane, reference->step.plane) << where;
        ASSERT_EQ(img->step.raw, reference->step.raw) << where;
      }
    }
}

// The row form's multiplications give the tables' products over the tables' whole range, and its
// division by 25 the quotient of every sum of 25 samples.
TEST(FalseColour, RowFormProductsMatchTheTables) {
  const double factors[10] = {0.2989, 0.5866, 0.1145, 0.7132, 0.5647, 1.4022, 1.771, 1.7047, 0.1952, 0.5096};
  for (int which = 0; which < 10; ++which)
    for (int i = 0; i < 256; ++i) {
      // Entries 5 and 6 take a signed offset from 128, so their products run below zero: 1.4022 *
      // -128 is cut towards zero to -179. Entry 7 reaches 1.7047 * 255 = 434, too large for a
      // byte. The remaining factors are below 1 and fit one.
      const bool centred = which == 5 || which == 6, wide = which == 7;
      const int want = centred ? int(int16_t(factors[which] * (i - 128)))
                               : (wide ? int(int16_t(factors[which] * i)) : int(uint8_t(factors[which] * i)));
      ASSERT_EQ(FalseColourRowProduct(which, i), want) << "table " << which << " index " << i;
    }
  // Index 10 selects the division instead of a table; 6375 is the largest sum 25 bytes can reach.
  for (int s = 0; s <= 25 * 255; ++s) ASSERT_EQ(FalseColourRowProduct(10, s), s / 25) << s;
}
