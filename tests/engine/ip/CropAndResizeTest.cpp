/*
 * Checks three in-place steps on an interleaved 8-bit image: a brightness offset, a crop stretched
 * back to full size, and the final enlargement. Each case fills an ImageFixture with a pattern,
 * runs one step through its context and compares the whole buffer. The crop and enlargement
 * results are built with the resamplers themselves, so these tests pin the rectangle, the filter
 * and the order of passes, not the resampling arithmetic.
 */
#include <gtest/gtest.h>

#include <vector>

#include "IpTestSupport.h"
#include "engine/common/ImageResample.h"
#include "engine/ip/CropAndResize.h"
#include "engine/ip/EngineState.h"

namespace {
// The context points into this object's own info and rgb, so a copy would still refer to the
// source object.
struct ImageFixture {
  explicit ImageFixture(int32_t w, int32_t h) : info(MakeInfo(w, h)), rgb(size_t(w) * h * 3) {
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 7) % 251);
    ctx = {};
    ctx.Info = &info;
    ctx.Rgb = rgb.data();
    ctx.OutWidth = w;
    ctx.OutHeight = h;
  }
  IPImageInfo info;
  std::vector<uint8_t> rgb;
  IPContext ctx;
};
}  // namespace

TEST(AddBrightnessOffset, TruncatesTheOffsetAndLimitsBytes) {
  // Truncation is toward zero: -10.9 acts as -10, so 200 gives 190, where rounding down would give
  // 189. 1e300 fits no integer type and must still end at 255.
  const struct { double offset; uint8_t in, out; } cases[] = {
      {64.7, 10, 74}, {-10.9, 10, 0}, {-10.9, 200, 190}, {64, 250, 255}, {0.9, 17, 17}, {1e300, 3, 255}};
  for (const auto& c : cases) {
    ImageFixture f(4, 2);
    std::fill(f.rgb.begin(), f.rgb.end(), c.in);
    f.ctx.BrightnessOffset = c.offset;
    AddBrightnessOffset(f.ctx);
    for (uint8_t v : f.rgb) ASSERT_EQ(v, c.out) << c.offset;
  }
}

TEST(CropAndRescale, CropRectangleInStorageRows) {
  IpTempFolder folder;
  AttachEngine(folder.Path());
  SetSensorIniPath("QN7310.ini");
  // Fractions scale by the frame size: 0.25 x 320 = 80 and 0.25 x 240 = 60. Keys left out act as 0
  // for the first corner and 1 for the second.
  const struct { const char* ini; int32_t x1, y1, x2, y2; } cases[] = {
      {"[1]\nCrop=1\nCNX1=0.25\nCNY1=0.25\nCNX2=0.75\nCNY2=0.75\n", 80, 60, 240, 180},
      {"[1]\nCrop=1\nCNY1=0.5\n", 0, 120, 320, 240},
      {"[1]\nCrop=1\nCNX1=-1\nCNX2=0.5\nCNY2=7\n", 0, 0, 160, 240},  // kept inside the frame
  };
  for (const auto& c : cases) {
    folder.Write("QN7310.ini", c.ini);
    ImageFixture f(320, 240);
    const std::vector<uint8_t> before = f.rgb;
    std::vector<uint8_t> rect;
    for (int32_t y = c.y1; y < c.y2; ++y)
      rect.insert(rect.end(), before.begin() + (size_t(y) * 320 + c.x1) * 3, before.begin() + (size_t(y) * 320 + c.x2) * 3);
    std::vector<uint8_t> expected(before.size());
    ImageResampleBilinear(rect.data(), c.x2 - c.x1, c.y2 - c.y1, expected.data(), 320, 240);
    CropAndRescale(f.ctx);
    EXPECT_EQ(f.rgb, expected) << c.ini;
  }
}

TEST(CropAndRescale, FullOrEmptyRectanglesChangeNothing) {
  IpTempFolder folder;
  AttachEngine(folder.Path());
  SetSensorIniPath("QN7310.ini");
  // Switched off, whole frame by default, and a left edge right of the right edge.
  for (const char* ini : {"[1]\nCrop=0\nCNX1=0.5\n", "[1]\nCrop=1\n", "[1]\nCrop=1\nCNX1=0.6\nCNX2=0.4\n"}) {
    folder.Write("QN7310.ini", ini);
    ImageFixture f(32, 24);
    const std::vector<uint8_t> before = f.rgb;
    CropAndRescale(f.ctx);
    EXPECT_EQ(f.rgb, before) << ini;
  }
}

TEST(FinalResize, DoubleHeightThenDoubling) {
  const int32_t w = 16, h = 12;
  const struct { int doubleHeight, resize; } cases[] = {{1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : cases) {
    ImageFixture f(w, h);
    f.info.DoubleHeight = c.doubleHeight;
    f.ctx.PH_Resize = c.resize;
    f.ctx.OutWidth = w * (c.resize ? 2 : 1);
    f.ctx.OutHeight = h * (c.doubleHeight ? 2 : 1) * (c.resize ? 2 : 1);
    const std::vector<uint8_t> source = f.rgb;
    // Growing keeps the source bytes at the front, where the step reads them, but may move the
    // buffer, so the context's pointer is set again. With both flags 16x12 becomes 16x24, then
    // 32x48.
    f.rgb.resize(size_t(f.ctx.OutWidth) * f.ctx.OutHeight * 3);
    f.ctx.Rgb = f.rgb.data();
    FinalResize(f.ctx);
    std::vector<uint8_t> mid(size_t(w) * h * 3 * (c.doubleHeight ? 2 : 1));
    if (c.doubleHeight) ImageResampleBilinear(source.data(), w, h, mid.data(), w, 2 * h);
    else mid = source;
    std::vector<uint8_t> expected = mid;
    if (c.resize) {
      expected.resize(f.rgb.size());
      ImageResampleLanczos(mid.data(), w, h * (c.doubleHeight ? 2 : 1), expected.data(), f.ctx.OutWidth, f.ctx.OutHeight);
    }
    EXPECT_EQ(f.rgb, expected);
  }
}
