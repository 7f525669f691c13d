// The exports of libQNISP.so, loaded with dlopen as the decoder loads it. The library is copied
// into a private folder so that its master INI and sensor INI files are the test's own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/isp/QNISP.h"
#include "tests/engine/isp/IspTestSupport.h"
#include "platform/win/Dib.h"
#include "VynTestPaths.h"

namespace {

// Each test loads its own copy of the library from a private folder, next to INI files written by
// SetUp. The functions are found with dlsym, so a missing export stops the test in SetUp. Sensor 1
// leads to One.INI, whose script is the single stage f0=6; sensor 2 leads to Two.INI, which has no
// script.
class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    library_ = folder_.File("libQNISP.so");
    std::ifstream in(std::string(VYN_PROGRAM_DIR) + "/libQNISP.so", std::ios::binary);
    // The temporary stream closes at the end of this statement, so the whole copy is written
    // before dlopen maps it.
    std::ofstream(library_, std::ios::binary) << in.rdbuf();
    folder_.Write("QNISP.INI", "[SensorType]\n1=One.INI\n2=Two.INI\n");
    folder_.Write("One.INI", "[48]\nf0=6\nCI=1\n");
    folder_.Write("Two.INI", "[48]\nCI=1\n");
    handle_ = dlopen(library_.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A fatal failure here skips the test body but still runs TearDown, which is why TearDown
    // checks its pointers for null.
    ASSERT_NE(nullptr, handle_) << dlerror();
    setMode_ = reinterpret_cast<IP_SetProcessingMode_t>(dlsym(handle_, "IP_SetProcessingMode"));
    hDib_ = reinterpret_cast<IP_hDIB_Ex_t>(dlsym(handle_, "IP_hDIB_Ex"));
    pRgb_ = reinterpret_cast<IP_pRGB24_Ex_t>(dlsym(handle_, "IP_pRGB24_Ex"));
    resample_ = reinterpret_cast<IP_ImageResample_t>(dlsym(handle_, "IP_ImageResample"));
    ASSERT_TRUE(setMode_ && hDib_ && pRgb_ && resample_);
  }
  void TearDown() override {
    // The reset must come before dlclose, after which the pointer may be invalid. dlclose doesn't
    // promise to unload, so a mode left set could otherwise outlive the test.
    if (setMode_) setMode_(0);
    if (handle_) dlclose(handle_);
  }

  static IPImageInfo Info(int width, int height, int sensor) {
    IPImageInfo info{};
    info.Width = width;
    info.Height = height;
    info.SensorId = sensor;
    info.ExposureIndex = 48;
    return info;
  }

  isptest::TempFolder folder_;
  isptest::TempFolder runtime_;
  std::string library_;
  void* handle_ = nullptr;
  IP_SetProcessingMode_t setMode_ = nullptr;
  IP_hDIB_Ex_t hDib_ = nullptr;
  IP_pRGB24_Ex_t pRgb_ = nullptr;
  IP_ImageResample_t resample_ = nullptr;
};

}  // namespace

TEST_F(ExportsTest, OnlyTheFourFunctionsAreExported) {
  FILE* nm = popen(("nm -D --defined-only '" + library_ + "' 2>/dev/null").c_str(), "r");
  ASSERT_NE(nullptr, nm);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, nm)) {
    char address[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
  }
  const int status = pclose(nm);
  // A shell that can't find nm gives no output and a non-zero status, which skips the test. An nm
  // that succeeds but lists nothing goes on to the comparison and fails there.
  if (names.empty() && status != 0) GTEST_SKIP() << "nm is not available";
  EXPECT_EQ((std::set<std::string>{"IP_ImageResample", "IP_SetProcessingMode", "IP_hDIB_Ex", "IP_pRGB24_Ex"}),
            names);
}

TEST_F(ExportsTest, BitmapHeaderAndBlock) {
  IPImageInfo info = Info(640, 480, 2);  // a sensor INI without a script
  std::vector<uint8_t> raw(640 * 480, 77);
  HGLOBAL block = hDib_("SOFTWARE\\QN7310C", &info, raw.data(), 0);
  ASSERT_NE(nullptr, block);
  // 640 x 480 x 3 = 921600 pixel bytes follow the 40-byte header. A row of 1920 bytes is a
  // multiple of four, so it needs no padding.
  EXPECT_EQ(40u + 921600u, GlobalSize(block));
  // The block is returned already locked once. The GlobalLock below makes the count two, so two
  // unlocks are needed before GlobalFree, which returns null on success.
  EXPECT_EQ(1u, GlobalLockCount(block));
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
  BITMAPINFOHEADER h;
  std::memcpy(&h, bytes, sizeof h);
  EXPECT_EQ(40u, h.biSize);
  EXPECT_EQ(640, h.biWidth);
  EXPECT_EQ(480, h.biHeight);
  EXPECT_EQ(1, h.biPlanes);
  EXPECT_EQ(24, h.biBitCount);
  EXPECT_EQ(BI_RGB, h.biCompression);
  EXPECT_EQ(921600u, h.biSizeImage);
  EXPECT_EQ(3937, h.biXPelsPerMeter);
  EXPECT_EQ(3937, h.biYPelsPerMeter);
  EXPECT_EQ(0u, h.biClrUsed);
  EXPECT_EQ(0u, h.biClrImportant);
  // No stage wrote the pixels: the block was cleared.
  for (size_t i = 40; i < 40 + 921600; ++i) ASSERT_EQ(0, bytes[i]);
  GlobalUnlock(block);
  GlobalUnlock(block);
  EXPECT_EQ(nullptr, GlobalFree(block));
}

TEST_F(ExportsTest, RowsLeaveBottomFirstInBothForms) {
  IPImageInfo info = Info(16, 12, 1);
  std::vector<uint8_t> raw(16 * 12, 20);
  std::fill(raw.begin(), raw.begin() + 16 * 6, 200);  // top half bright
  // Both calls take the raw frame through a writable pointer, so the second gets a copy made
  // before the first could change it.
  std::vector<uint8_t> rawCopy = raw;

  HGLOBAL block = hDib_(nullptr, &info, raw.data(), 0);
  ASSERT_NE(nullptr, block);
  const auto* pixels = static_cast<const uint8_t*>(GlobalLock(block)) + 40;
  // A row is 16 x 3 = 48 bytes, so the last of the 12 rows starts at 11 x 48 = 528. Both rows
  // checked lie far from the edge between the halves, where a demosaic may mix 20 and 200.
  for (int i = 0; i < 16 * 3; ++i) {
    EXPECT_EQ(20, pixels[i]) << "first row is the bottom of the image";
    EXPECT_EQ(200, pixels[11 * 48 + i]) << "last row is the top";
  }

  std::vector<uint8_t> rgb(16 * 12 * 3, 0xAA);
  EXPECT_EQ(1, pRgb_(nullptr, &info, rawCopy.data(), rgb.data(), 0));
  EXPECT_EQ(0, std::memcmp(pixels, rgb.data(), rgb.size()));
  GlobalUnlock(block);
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST_F(ExportsTest, UnusableInputIsRefused) {
  // The refused pRgb_ calls share one colour buffer, so a single look at its 0xAA bytes afterwards
  // covers them together.
  std::vector<uint8_t> raw(64, 1), rgb(64 * 3, 0xAA);
  IPImageInfo zero = Info(0, 8, 1), negative = Info(8, -8, 1), fine = Info(8, 8, 1);
  EXPECT_EQ(0, pRgb_(nullptr, &zero, raw.data(), rgb.data(), 0));
  EXPECT_EQ(0, pRgb_(nullptr, &negative, raw.data(), rgb.data(), 0));
  EXPECT_EQ(0, pRgb_(nullptr, nullptr, raw.data(), rgb.data(), 0));
  EXPECT_EQ(0, pRgb_(nullptr, &fine, nullptr, rgb.data(), 0));
  EXPECT_EQ(0, pRgb_(nullptr, &fine, raw.data(), nullptr, 0));
  for (uint8_t b : rgb) ASSERT_EQ(0xAA, b);
  EXPECT_EQ(nullptr, hDib_(nullptr, &zero, raw.data(), 0));
  EXPECT_EQ(nullptr, hDib_(nullptr, &fine, nullptr, 0));
  EXPECT_EQ(nullptr, hDib_(nullptr, nullptr, raw.data(), 0));
}

TEST_F(ExportsTest, EachImageChoosesItsSensorIni) {
  std::vector<uint8_t> rgb(8 * 8 * 3);
  // Returning to sensor 1 after sensor 2 shows that the choice isn't kept from an earlier image. A
  // flat frame of 50 demosaics to 50, while sensor 2 runs no stage and leaves zeros.
  for (int sensor : {1, 2, 1}) {
    IPImageInfo info = Info(8, 8, sensor);
    std::vector<uint8_t> raw(64, 50);
    std::fill(rgb.begin(), rgb.end(), 0);
    ASSERT_EQ(1, pRgb_(nullptr, &info, raw.data(), rgb.data(), 0));
    for (uint8_t b : rgb) ASSERT_EQ(sensor == 1 ? 50 : 0, b) << "sensor " << sensor;
  }
}

// Each image reads its settings once; a sensor INI changed between two images is read afresh
// for the second, whether the change keeps the file's size or not.
TEST_F(ExportsTest, ASensorIniChangedBetweenImagesTakesEffectOnTheNext) {
  auto run = [&] {
    IPImageInfo info = Info(8, 8, 2);
    std::vector<uint8_t> raw(64, 50), rgb(64 * 3, 0);
    EXPECT_EQ(1, pRgb_(nullptr, &info, raw.data(), rgb.data(), 0));
    return rgb[0];
  };
  EXPECT_EQ(0, run());  // no script: nothing written
  folder_.Write("Two.INI", "[48]\nf0=6\nCI=1\n");
  EXPECT_EQ(50, run());
  // Only one digit differs, so the file stays at 15 bytes and a check of its size alone would miss
  // the change. The write before it grew the file from 10 bytes to 15.
  folder_.Write("Two.INI", "[48]\nf0=0\nCI=1\n");
  EXPECT_EQ(0, run());
  folder_.Write("Two.INI", "[48]\nf0=6\nCI=1\n");
  EXPECT_EQ(50, run());
}

TEST_F(ExportsTest, ProcessingModeHoldsUntilChanged) {
  folder_.Write("Two.INI", "[48]\nf0=6\nCI=10\n");  // no method unless the fast mode forces one
  // The call returns the mode it was given. CI=10 selects no method, so the 50s below can come
  // only from the mode.
  EXPECT_EQ(3, setMode_(3));
  auto run = [&] {
    IPImageInfo info = Info(8, 8, 2);
    std::vector<uint8_t> raw(64, 50), rgb(64 * 3, 0);
    pRgb_(nullptr, &info, raw.data(), rgb.data(), 0);
    return rgb;
  };
  EXPECT_EQ(50, run()[0]);  // the band of the forced method was filled
  EXPECT_EQ(50, run()[0]);
  EXPECT_EQ(0, setMode_(0));
  EXPECT_EQ(0, run()[0]);
}

TEST_F(ExportsTest, ResampleExport) {
  std::vector<uint8_t> src(3 * 3 * 3, 61), doubled(6 * 6 * 3), other(5 * 4 * 3);
  // 3 x 3 to 6 x 6 is an exact doubling, while 5 x 4 has a different fractional ratio on each
  // axis. A flat source must stay at 61 under any weights that sum to one.
  resample_(src.data(), 3, 3, doubled.data(), 6, 6);
  resample_(src.data(), 3, 3, other.data(), 5, 4);
  for (uint8_t b : doubled) EXPECT_EQ(61, b);
  for (uint8_t b : other) EXPECT_EQ(61, b);
  std::vector<uint8_t> untouched(other.size(), 0xAA), dst = untouched;
  resample_(src.data(), 0, 3, dst.data(), 5, 4);
  EXPECT_EQ(untouched, dst);
}

TEST_F(ExportsTest, EveryFilterAndMethodRunsThroughTheLibraryInEveryPhase) {
  // Raw stages, the demosaic, every colour-plane filter, then back to raw and a second demosaic.
  const int codes[] = {78, 79, 1, 52, 75, 2, 47, 6, 11, 57, 58, 59, 76, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30,
                       31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 48, 69, 70, 16, 2, 6};
  std::string script;
  for (size_t i = 0; i < sizeof codes / sizeof *codes; ++i)
    script += "f" + std::to_string(i) + "=" + std::to_string(codes[i]) + "\n";
  struct Size { int w, h; };
  const Size sizes[] = {{16, 12}, {11, 7}, {3, 3}, {1, 1}};
  auto run = [&](IPImageInfo info, uint8_t fill) {
    std::vector<uint8_t> raw(static_cast<size_t>(info.Width) * info.Height);
    // A fixed pattern gives both runs the same raw frame: byte 8 is 8 x 37 + 1 x 11 = 307, stored
    // as 51.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 37 + (i >> 3) * 11);
    std::vector<uint8_t> rgb(raw.size() * 3, fill);
    EXPECT_EQ(1, pRgb_("SOFTWARE\\QN7310C", &info, raw.data(), rgb.data(), 50));
    return rgb;
  };
  for (int method = 0; method <= 9; ++method) {
    folder_.Write("One.INI", "[48]\n" + script + "CI=" + std::to_string(method) + "\nCI_A=1\nNB0_A=3\n");
    for (int32_t mode : {0, 1}) {
      setMode_(mode);
      for (const Size& s : sizes)
        for (int phase = 0; phase < 4; ++phase) {
          IPImageInfo info = Info(s.w, s.h, 1);
          info.BayerPhase = phase;
          // The two runs differ only in what the output buffer held beforehand. A byte left
          // unwritten, or computed from the old contents, would show up as a difference.
          ASSERT_EQ(run(info, 0x00), run(info, 0xFF)) << "method " << method << " mode " << mode << " " << s.w << "x" << s.h << " phase " << phase;
        }
    }
  }
}
