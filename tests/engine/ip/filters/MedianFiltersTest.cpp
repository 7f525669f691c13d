// The medians: worked windows, the row forms against the selection routines the filters are
// defined by, and cv::medianBlur, which computes the same exact medians on the interior.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <opencv2/imgproc.hpp>

#include "engine/common/Median13.h"
#include "engine/ip/NoiseFilterFrame.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "tests/engine/ip/filters/FilterImage.h"

namespace {

using Filter = void (*)(IPContext&);

// The weighted window of one channel as the selection routines take it.
int32_t ReferenceMedian(const std::vector<uint8_t>& img, int32_t w, int32_t x, int32_t y, int c, int centreWeight) {
  // Room for the nine cells and four extra copies of the centre. The weight has to be 1, 3 or 5:
  // another value ends in the sort of 13 with a count of samples that does not fit. The position
  // must be an interior one, since the neighbours are read without a bounds check.
  int32_t v[13];
  int k = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int32_t s = img[(size_t(y + dy) * w + x + dx) * 3 + c];
      v[k++] = s;
      if (dx == 0 && dy == 0)
        for (int extra = 1; extra < centreWeight; ++extra) v[k++] = s;
    }
  // With 9, 11 and 13 samples the median is the sample of rank 5, 6 and 7, which after sorting is
  // index 5 for eleven and index 6 for thirteen.
  if (centreWeight == 1) return Median9(v);
  if (centreWeight == 3) {
    MedianSort11(v);
    return v[5];
  }
  MedianSort13(v);
  return v[6];
}

// The order of the samples is part of the definition here: nine cells row by row, then four more
// copies of the centre at the end. Median13 does not return the true median for each arrangement,
// so copies placed beside the centre, as in ReferenceMedian, could give another result.
uint8_t ReferenceNetwork(const std::vector<uint8_t>& img, int32_t w, int32_t x, int32_t y, int c) {
  uint8_t s[13];
  int k = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) s[k++] = img[(size_t(y + dy) * w + x + dx) * 3 + c];
  for (int i = 0; i < 4; ++i) s[k++] = img[(size_t(y) * w + x) * 3 + c];
  return Median13(s);
}

// One row per filter: weight is how many times the centre counts and picks the reference routine,
// and channel says which bytes of a pixel the filter may change. The index of channel is the byte
// offset in the image.
struct ChannelMedian {
  const char* name;
  Filter filter;
  int weight;       // 0: the rank network
  bool channel[3];  // B, G, R
};
const ChannelMedian kChannelMedians[] = {
    {"MedianRGB", MedianRGB, 1, {true, true, true}},
    {"MedianRGBCentre3", MedianRGBCentre3, 3, {true, true, true}},
    {"MedianRGBCentre5", MedianRGBCentre5, 5, {true, true, true}},
    {"MedianRedBlue", MedianRedBlue, 1, {true, false, true}},
    {"MedianGreenCentre3", MedianGreenCentre3, 3, {false, true, false}},
    {"MedianGreenCentre5", MedianGreenCentre5, 0, {false, true, false}},
};

}  // namespace

TEST(MedianFilters, SelectionRoutinesReturnTrueMedians) {
  int32_t a9[9] = {9, 1, 8, 2, 7, 3, 6, 4, 5};
  EXPECT_EQ(Median9(a9), 5);
  int32_t a11[11] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  MedianSort11(a11);
  EXPECT_EQ(a11[5], 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a11[i], i + 1) << "the first sweeps leave the smallest in order";
  int32_t a13[13] = {13, 1, 12, 2, 11, 3, 10, 4, 9, 5, 8, 6, 7};
  MedianSort13(a13);
  EXPECT_EQ(a13[6], 7);
  int32_t a25[25];
  // As 7 and 25 have no common factor, this places each number from 0 to 24 exactly once, and
  // their median is 12.
  for (int i = 0; i < 25; ++i) a25[i] = (i * 7) % 25;
  EXPECT_EQ(Median25(a25), 12);
}

TEST(MedianFilters, RowFormsEqualTheSelectionRoutinesOnEveryPixel) {
  for (const auto& m : kChannelMedians)
    for (const auto& size : {std::pair<int, int>{3, 3}, {17, 11}, {64, 48}}) {
      FilterImage img(size.first, size.second);
      img.Random(size.first * 31 + m.weight);
      // Runs of equal values make ties, where the placing of the centre copies matters.
      for (size_t i = 0; i < img.Bytes().size(); i += 5) img.Bytes()[i] = 100;
      // The expected values come from this copy of the input, because the filters overwrite the
      // image. Taking neighbours from the filtered image would mix in results.
      const std::vector<uint8_t> before = img.Bytes();
      m.filter(img.ctx);
      for (int32_t y = 0; y < img.h; ++y)
        for (int32_t x = 0; x < img.w; ++x)
          for (int c = 0; c < 3; ++c) {
            // Border pixels and the channels a filter does not list are expected to keep their
            // input byte, so the test also catches a filter that writes where it should not.
            const bool border = x == 0 || y == 0 || x == img.w - 1 || y == img.h - 1;
            int expected = before[(size_t(y) * img.w + x) * 3 + c];
            if (!border && m.channel[c])
              expected = m.weight ? ReferenceMedian(before, img.w, x, y, c, m.weight)
                                  : ReferenceNetwork(before, img.w, x, y, c);
            ASSERT_EQ(img.Px(x, y)[c], expected) << m.name << " at " << x << "," << y << " byte " << c;
          }
    }
}

TEST(MedianFilters, ExactMediansMatchOpenCvOnTheInterior) {
  const struct {
    Filter filter;
    int window;
  } cases[] = {{MedianRGB, 3}, {MedianRGB5x5, 5}};
  for (const auto& c : cases) {
    FilterImage img(80, 60);
    img.Random(7 + c.window);
    // This header shares the image's memory instead of copying it, so medianBlur has to run before
    // the filter does. Once c.filter has written its result, src shows the filtered pixels.
    cv::Mat src(img.h, img.w, CV_8UC3, img.Bytes().data());
    cv::Mat expected;
    cv::medianBlur(src.clone(), expected, c.window);
    c.filter(img.ctx);
    // OpenCV repeats the edge pixels and filters the frame up to its border, while these filters
    // leave a border of half a window alone. The two can be compared only from b inwards.
    const int b = c.window / 2;
    for (int32_t y = b; y < img.h - b; ++y)
      for (int32_t x = b; x < img.w - b; ++x)
        for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(img.Px(x, y)[ch], expected.at<cv::Vec3b>(y, x)[ch]) << x << "," << y;
  }
}

TEST(MedianFilters, BrightDotGoesAndBordersStay) {
  const Filter filters[] = {MedianRGB, MedianRGBCentre3, MedianRGBCentre5, MedianRGB5x5};
  for (Filter f : filters) {
    FilterImage img(7, 7);
    img.Grey(10);
    img.Set(3, 3, 200, 200, 200);
    img.Set(0, 0, 90, 90, 90);
    f(img.ctx);
    EXPECT_EQ(img.Rgb(3, 3), (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(img.Rgb(0, 0), (std::vector<int>{90, 90, 90})) << "border pixel unchanged";
  }
  // Bright neighbours needed for the centre to survive: weight 5 two, 3 three, 1 four.
  const struct {
    Filter f;
    int needed;
  } survive[] = {{MedianRGBCentre5, 2}, {MedianRGBCentre3, 3}, {MedianRGB, 4}};
  // The centre survives when bright samples hold the majority: 5 + 2 = 7 of 13, 3 + 3 = 6 of 11, 1
  // + 4 = 5 of 9. Each filter is run with one neighbour too few and with just enough.
  for (const auto& s : survive)
    for (int bright = s.needed - 1; bright <= s.needed; ++bright) {
      FilterImage img(3, 3);
      img.Grey(10);
      img.Set(1, 1, 200, 200, 200);
      // The first three bright neighbours fill the top row and the fourth goes to (0, 2), so none
      // of them lands on the centre.
      for (int k = 0; k < bright; ++k) img.Set(k % 3, k / 3 * 2, 200, 200, 200);
      s.f(img.ctx);
      EXPECT_EQ(img.Px(1, 1)[1], bright >= s.needed ? 200 : 10) << s.needed << " " << bright;
    }
}

TEST(MedianFilters, TheRankNetworkKeepsACentreWithItsBottomLeftNeighbour) {
  FilterImage img(3, 3);
  img.Grey(10);
  img.Set(1, 1, 30, 30, 30);
  img.Set(0, 2, 30, 30, 30);
  // The centre counts five times and its neighbour once, so six of the 13 samples are 30. A true
  // median needs seven and gives 10, as the check of MedianRGBCentre5 at the end shows.
  MedianGreenCentre5(img.ctx);
  EXPECT_EQ(img.Rgb(1, 1), (std::vector<int>{30, 30, 30})) << "network gives 30 where the true median is 10";
  // In this 3 x 3 plane index 4 is the centre and index 6 the bottom-left cell, the same
  // arrangement as in the image above, so the plane form must follow the network too.
  std::vector<uint8_t> plane = {10, 10, 10, 10, 30, 10, 30, 10, 10};
  MedianPlaneCentre5(plane.data(), 3, 3);
  EXPECT_EQ(plane[4], 30);
  img.Set(1, 1, 30, 30, 30);
  img.Set(0, 2, 30, 30, 30);
  MedianRGBCentre5(img.ctx);
  EXPECT_EQ(img.Px(1, 1)[1], 10) << "the exact median";
}

TEST(MedianFilters, LumaMediansKeepColourDifferencesAndRebuildTheBorder) {
  const Filter filters[] = {MedianLuma, MedianLumaCentre3, MedianLumaCentre5};
  for (Filter f : filters) {
    FilterImage img(5, 5);
    // A single grey has the same luma all over, so the median itself changes nothing. The step of
    // green from 101 to 99 comes from the conversion to luma and back alone, which is why the
    // three filters share the result.
    img.Grey(101);
    f(img.ctx);
    // Luma 100 of grey 101: red and blue come back, green is recomputed, border included.
    EXPECT_EQ(img.Rgb(0, 0), (std::vector<int>{101, 99, 101}));
    EXPECT_EQ(img.Rgb(2, 2), (std::vector<int>{101, 99, 101}));
    FilterImage dot(5, 5);
    dot.Grey(10);
    dot.Set(2, 2, 200, 200, 200);
    f(dot.ctx);
    EXPECT_EQ(dot.Rgb(2, 2), (std::vector<int>{10, 10, 10})) << "its luma is the background's";
  }
}

TEST(MedianFilters, TinyFramesAreLeftAlone) {
  for (const auto& m : kChannelMedians) {
    FilterImage img(2, 2);
    img.Random(3);
    const auto before = img.Bytes();
    m.filter(img.ctx);
    EXPECT_EQ(img.Bytes(), before) << m.name;
  }
  FilterImage img(4, 4);
  img.Random(4);
  const auto before = img.Bytes();
  MedianRGB5x5(img.ctx);
  EXPECT_EQ(img.Bytes(), before);
}

// The 5 x 5 median's row form gives the reference's bytes at widths around its narrowest and
// with every remainder after whole blocks, on noise, on few levels (many ties) and on extremes.
TEST(MedianFilters, Median5x5RowFormMatchesTheReference) {
  const std::pair<int, int> sizes[] = {{5, 5}, {19, 6}, {20, 7}, {21, 5}, {35, 9}, {36, 8}, {37, 23}, {131, 9}};
  for (const auto& size : sizes)
    for (int scene = 0; scene < 3; ++scene) {
      // Both calls seed the generator alike and so return equal images. They are held by pointer
      // because a FilterImage has a reference to the context inside itself and scratch pointers
      // into its own buffers; a copy would still refer to the first object.
      auto make = [&] {
        auto img = std::make_unique<FilterImage>(size.first, size.second);
        std::mt19937 gen(uint32_t(size.first * 31 + size.second + scene));
        for (uint8_t& b : img->Bytes()) {
          const uint32_t r = gen();
          b = scene == 0 ? uint8_t(r) : (scene == 1 ? uint8_t(100 + (r % 4) * 3) : ((r & 1) ? 255 : 0));
        }
        return img;
      };
      const auto reference = make(), fast = make();
      MedianRGB5x5(reference->ctx, FilterForm::kReference);
      MedianRGB5x5(fast->ctx, FilterForm::kBaseline);
      ASSERT_EQ(fast->Bytes(), reference->Bytes()) << size.first << "x" << size.second << " scene " << scene;
      // The scratch planes are compared as well: plane holds the red and blue ones and raw the
      // green one. A row form that gives the right image but leaves other bytes there fails.
      ASSERT_EQ(fast->step.plane, reference->step.plane) << size.first << "x" << size.second;
      ASSERT_EQ(fast->step.raw, reference->step.raw) << size.first << "x" << size.second;
    }
}
