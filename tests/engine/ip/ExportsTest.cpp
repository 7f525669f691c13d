// The exports as the camera file decoder calls them: the library loaded by name, its INI files
// beside it, bitmap blocks freed by the caller.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "IpTestSupport.h"
#include "tests/engine/ip/EngineLibrary.h"
#include "engine/ip/RunPipeline.h"
#include "platform/registry/Registry.h"
#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"

namespace {

// Checks the shared library's exports end to end: a test writes an INI section, fills a raw frame,
// calls a bitmap or buffer export and inspects the bytes that come back. Apart from the last test,
// each runs on the EngineLibrary fixture, whose private folder carries the INI and registry
// settings into the engine, so settings are written before the call they should affect. Bitmap
// blocks belong to the test, which balances their locks and frees them. The last test calls the
// trace formatter directly, without loading the library.
BITMAPINFOHEADER HeaderOf(HGLOBAL block) {
  BITMAPINFOHEADER h;
  void* p = GlobalLock(block);
  // Copied out so the header stays usable after the unlock and after the block is freed.
  std::memcpy(&h, p, sizeof h);
  GlobalUnlock(block);
  return h;
}

}  // namespace

TEST_F(EngineLibrary, BitmapBlocksOfBothExports) {
  IPImageInfo info = MakeInfo(320, 240);
  std::vector<uint8_t> raw(320 * 240, 90);
  HGLOBAL plain = hDib(&info, raw.data());
  ASSERT_NE(plain, nullptr);
  // 40 header bytes + 320 * 240 * 3 = 230400 pixel bytes + a 256-byte tail; the _Ex block below
  // has no tail, hence 230440.
  EXPECT_EQ(GlobalSize(plain), 230696u);
  EXPECT_EQ(GlobalLockCount(plain), 0u);

  // The exports take the frame through a non-const pointer, so the second call gets a freshly
  // filled one.
  raw.assign(320 * 240, 90);
  HGLOBAL ex = hDibEx("SOFTWARE\\QN7310C", &info, raw.data(), 7);
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(GlobalSize(ex), 230440u);
  EXPECT_EQ(GlobalLockCount(ex), 1u);  // returned with the filling lock still held
  GlobalUnlock(ex);

  for (HGLOBAL block : {plain, ex}) {
    const BITMAPINFOHEADER h = HeaderOf(block);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 320);
    EXPECT_EQ(h.biHeight, 240);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 230400u);
    EXPECT_EQ(h.biXPelsPerMeter, 3937);
    EXPECT_EQ(h.biYPelsPerMeter, 3937);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);
  }
  // The extra 256 bytes of the plain block follow the pixels and must be zero.
  const uint8_t* tail = static_cast<uint8_t*>(GlobalLock(plain)) + 40 + 230400;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(tail[i], 0);
  GlobalUnlock(plain);
  EXPECT_EQ(GlobalFree(plain), nullptr);
  EXPECT_EQ(GlobalFree(ex), nullptr);
}

TEST_F(EngineLibrary, OutputSizeFollowsDoubleHeightAndResize) {
  // Double height doubles the rows and the resize doubles both sides, so the two together turn 320
  // x 240 into 640 x 960.
  const struct { int resize, doubleHeight; int32_t w, h; } cases[] = {
      {0, 1, 320, 480}, {1, 1, 640, 960}, {1, 0, 640, 480}, {0, 0, 320, 240}};
  for (const auto& c : cases) {
    folder.Write("QN7310.ini", "[1]\nPH_Resize=" + std::to_string(c.resize) + "\n");
    IPImageInfo info = MakeInfo(320, 240);
    info.DoubleHeight = c.doubleHeight;
    std::vector<uint8_t> raw(320 * 240, 120);
    HGLOBAL block = hDibEx("SOFTWARE\\QN7310C", &info, raw.data(), 0);
    ASSERT_NE(block, nullptr);
    const BITMAPINFOHEADER h = HeaderOf(block);
    EXPECT_EQ(h.biWidth, c.w);
    EXPECT_EQ(h.biHeight, c.h);
    EXPECT_EQ(h.biSizeImage, uint32_t(c.w * c.h * 3));
    EXPECT_EQ(GlobalSize(block), size_t(40 + c.w * c.h * 3));
    // A flat frame stays flat through the resizes.
    const uint8_t* px = static_cast<uint8_t*>(GlobalLock(block)) + 40;
    for (int i = 0; i < c.w * c.h * 3; ++i) ASSERT_EQ(px[i], px[0]) << i;
    GlobalUnlock(block);
    // The second unlock releases the lock that hDibEx leaves held; the first one only matches the
    // GlobalLock above.
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

TEST_F(EngineLibrary, BufferExportMatchesTheBitmapAndRowsAreBottomUp) {
  // Identity curves (PH_Gamma_Priority), the bilinear method and the colour steps after the
  // crop off (white balance, contrast, saturation and false colour): raw v comes out as v.
  folder.Write("QN7310.ini", "[1]\nPH_Gamma_Priority=1\nPH_BAR_INTERPOLATE=4\nPH_FCS=0\n");
  SetDebugFlags(kDebugSkipWhiteBalance | kDebugSkipSaturation);
  const int32_t w = 40, h = 30;
  std::vector<uint8_t> frame(size_t(w) * h);
  // Rows 0 to 14, the top half, hold 200 and the rest 50, so a flipped picture can be told from an
  // upright one.
  for (int32_t y = 0; y < h; ++y) std::memset(&frame[size_t(y) * w], y < h / 2 ? 200 : 50, w);
  IPImageInfo info = MakeInfo(w, h);
  auto raw = frame;
  std::vector<uint8_t> rgb = Buffer(info);
  ASSERT_EQ(pRgb(&info, raw.data(), rgb.data()), 1);
  for (int32_t x = 0; x < w * 3; ++x) {
    EXPECT_EQ(rgb[x], 50) << "first row is the bottom of the picture";
    EXPECT_EQ(rgb[size_t(h - 1) * w * 3 + x], 200);
  }
  raw = frame;
  HGLOBAL block = hDib(&info, raw.data());
  ASSERT_NE(block, nullptr);
  // Rows of 40 * 3 = 120 bytes are already a multiple of four, so the bitmap needs no row padding
  // and can be compared with the packed buffer in one go.
  EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(GlobalLock(block)) + 40, rgb.data(), rgb.size()));
  GlobalUnlock(block);
  GlobalFree(block);
  raw = frame;
  std::vector<uint8_t> rgbEx = Buffer(info);
  ASSERT_EQ(pRgbEx("SOFTWARE\\QN7310C", &info, raw.data(), rgbEx.data(), 90), 1);
  EXPECT_EQ(rgbEx, rgb);
}

TEST_F(EngineLibrary, FlatGreyStaysGreyForEveryMethodPhaseAndSize) {
  // Besides the ordinary combinations, this covers odd and tiny frames, method 99, and phases 9
  // and 255, which lie outside the four positions of a 2 x 2 colour pattern.
  const struct { int method; int32_t w, h; int phase; } cases[] = {
      {14, 64, 48, 0}, {14, 64, 48, 1}, {14, 64, 48, 2}, {14, 64, 48, 3}, {4, 64, 48, 2},
      {0, 64, 48, 3},  {11, 64, 48, 1}, {14, 33, 17, 0}, {4, 5, 3, 1},    {14, 2, 2, 9}, {99, 16, 12, 255},
  };
  for (const auto& c : cases) {
    folder.Write("QN7310.ini", "[1]\nPH_BAR_INTERPOLATE=" + std::to_string(c.method) + "\n");
    IPImageInfo info = MakeInfo(c.w, c.h, c.phase);
    std::vector<uint8_t> raw(size_t(c.w) * c.h, 111), rgb = Buffer(info);
    ASSERT_EQ(pRgb(&info, raw.data(), rgb.data()), 1);
    // Only uniformity is required, not the value 111, because the tone and colour steps are not
    // switched off here.
    for (size_t i = 0; i < rgb.size(); ++i) ASSERT_EQ(rgb[i], rgb[0]) << c.method << " " << c.w << "x" << c.h;
  }
}

TEST_F(EngineLibrary, RefusedArguments) {
  std::vector<uint8_t> raw(64, 1), rgb(64 * 3);
  // The last size multiplies to 2^40 pixels, more than 32 bits can hold. The buffers fit only 8 x
  // 8, so a refusal has to come before any pixel is touched.
  const struct { int32_t w, h; } sizes[] = {{0, 8}, {8, 0}, {-4, 8}, {8, -2}, {1 << 20, 1 << 20}};
  for (const auto& s : sizes) {
    IPImageInfo info = MakeInfo(s.w, s.h);
    EXPECT_EQ(pRgb(&info, raw.data(), rgb.data()), 0);
    EXPECT_EQ(pRgbEx("SOFTWARE\\QN7310C", &info, raw.data(), rgb.data(), 0), 0);
    EXPECT_EQ(hDib(&info, raw.data()), nullptr);
    EXPECT_EQ(hDibEx("SOFTWARE\\QN7310C", &info, raw.data(), 0), nullptr);
  }
  // A valid size that matches the buffers, leaving the null pointer as the only reason to refuse.
  IPImageInfo info = MakeInfo(8, 8);
  EXPECT_EQ(pRgb(nullptr, raw.data(), rgb.data()), 0);
  EXPECT_EQ(pRgb(&info, nullptr, rgb.data()), 0);
  EXPECT_EQ(pRgb(&info, raw.data(), nullptr), 0);
  EXPECT_EQ(hDib(&info, nullptr), nullptr);
}

TEST_F(EngineLibrary, TinyOddFramesWithEveryResize) {
  folder.Write("QN7310.ini", "[1]\nPH_Resize=1\nCrop=1\nCNX1=0.25\nCNX2=0.75\nCNY1=0.5\n");
  const struct { int32_t w, h; } sizes[] = {{1, 1}, {2, 2}, {3, 5}, {7, 3}, {11, 9}};
  for (const auto& s : sizes) {
    IPImageInfo info = MakeInfo(s.w, s.h, 3);
    info.DoubleHeight = 1;
    std::vector<uint8_t> raw(size_t(s.w) * s.h);
    // The product wraps at 256, so pixel 7 gets 259 - 256 = 3 and the frame is anything but flat.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 37);
    // Twice the width for the resize and four times the height for resize and double height
    // together: 3 x 5 needs 6 * 20 * 3 = 360 bytes.
    std::vector<uint8_t> rgb = Buffer(info, 2, 4);
    EXPECT_EQ(pRgbEx("SOFTWARE\\QN7310C", &info, raw.data(), rgb.data(), 86), 1);
  }
}

TEST_F(EngineLibrary, ExposureIndexIsRewrittenWithExposureSections) {
  folder.Write("QN7310.ini", "[1]\nPH_SupportEI=1\n");
  // The engine writes the index back into the caller's struct. The expected values match the low
  // seven bits: 0x85 and 0x105 both give 5, while 0x7F stays as it is.
  for (const auto& c : {std::pair<int32_t, int32_t>{0x85, 5}, {0x105, 5}, {0x7F, 0x7F}}) {
    IPImageInfo info = MakeInfo(16, 12);
    info.ExposureIndex = c.first;
    std::vector<uint8_t> raw(16 * 12, 60), rgb = Buffer(info);
    ASSERT_EQ(pRgb(&info, raw.data(), rgb.data()), 1);
    EXPECT_EQ(info.ExposureIndex, c.second);
  }
}

TEST_F(EngineLibrary, BrightnessFactorShiftsTheImage) {
  folder.Write("QN7310.ini", "[1]\nPH_Gamma_Priority=1\nPH_FCS=0\n");
  SetDebugFlags(kDebugSkipWhiteBalance | kDebugSkipSaturation);
  IPAdjustFactors factors = {1.5, 1.0, 1.0};  // offset 64
  // Without factors the identity curve returns 100 unchanged; with them the offset gives 100 + 64
  // = 164.
  const struct { IPAdjustFactors* f; int expected; } cases[] = {{nullptr, 100}, {&factors, 164}};
  for (const auto& c : cases) {
    IPImageInfo info = MakeInfo(24, 16);
    info.AdjustFactors = c.f;
    std::vector<uint8_t> raw(24 * 16, 100), rgb = Buffer(info);
    ASSERT_EQ(pRgbEx("SOFTWARE\\QN7310C", &info, raw.data(), rgb.data(), 0), 1);
    for (uint8_t v : rgb) ASSERT_EQ(v, c.expected);
  }
}

TEST_F(EngineLibrary, TracesWhenTheRegistryAsks) {
  const std::string traceFile = folder.File("trace.txt");
  setenv("QN_TRACE", traceFile.c_str(), 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QN7310C_1", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // This bit of the debug value turns the trace on.
  const DWORD flags = 0x20;
  RegSetValueExA(key, "BAR_AWBDebug", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), sizeof flags);
  RegCloseKey(key);
  IPImageInfo info = MakeInfo(16, 12, 2);
  std::vector<uint8_t> raw(16 * 12, 9), rgb = Buffer(info);
  ASSERT_EQ(pRgbEx("SOFTWARE\\QN7310C", &info, raw.data(), rgb.data(), 0), 1);
  std::stringstream text;
  // If no trace was written, the text stays empty and both searches below fail.
  text << std::ifstream(traceFile).rdbuf();
  EXPECT_NE(text.str().find("SensorID:1"), std::string::npos) << text.str();
  // A flat frame of 9 has the same mean overall and in the window, printed with two digits; the
  // Bayer type is the 2 passed to MakeInfo.
  EXPECT_NE(text.str().find("Total Mean=09,Window Mean=09,EI=0,Freq=0,Bayer Type=2\n"), std::string::npos)
      << text.str();
}

TEST_F(EngineLibrary, ResampleExportDoublesAndScales) {
  // The targets start at zero, so a byte the resampler leaves unwritten shows up as a mismatch
  // with 77.
  std::vector<uint8_t> src(6 * 4 * 3, 77), big(12 * 8 * 3), odd(5 * 3 * 3);
  resample(src.data(), 6, 4, big.data(), 12, 8);
  resample(src.data(), 6, 4, odd.data(), 5, 3);
  for (uint8_t v : big) EXPECT_EQ(v, 77);
  for (uint8_t v : odd) EXPECT_EQ(v, 77);
}

TEST(FrameTrace, WindowOfAVgaFrame) {
  // Columns 41..600 and rows 31..450 of a 640 x 480 frame.
  IPImageInfo info = MakeInfo(640, 480);
  info.ExposureIndex = 5;
  std::vector<uint8_t> raw(640 * 480, 0);
  // The window has 560 * 420 = 235200 pixels of 10, so the whole frame averages 2352000 / 307200 =
  // 7.66, printed as 07. A window reaching one column or row further would take in zeros and fall
  // below 10.
  for (int y = 31; y <= 450; ++y)
    for (int x = 41; x <= 600; ++x) raw[size_t(y) * 640 + x] = 10;
  IPContext ctx = {};
  ctx.Info = &info;
  ctx.Raw = raw.data();
  ctx.MainsFrequency = 60;
  EXPECT_EQ(FrameTraceText(ctx), "Total Mean=07,Window Mean=10,EI=5,Freq=60,Bayer Type=0\n");
}
