/*
 * Checks which stages a tuning section's script runs and in what order, and what a whole image
 * call does to the planes. The script cases put a recording callback where the stages would run;
 * the image cases go through ProcessIspImage and compare output bytes. The master INI path points
 * into the fixture's temporary folder, so a test that needs settings writes its files there before
 * the call. The processing mode lives outside the fixture and is set back to 0 after each fixture
 * test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "engine/isp/IspImage.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/StageScript.h"
#include "tests/engine/isp/IspTestSupport.h"

namespace {

struct Ran {
  int code, quality;
  int32_t mode;
  bool operator==(const Ran& o) const { return code == o.code && quality == o.quality && mode == o.mode; }
};

class StageScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    SetMasterIniPath(folder_.File("QNISP.INI"));
  }
  // Runs even after a failed ASSERT, so a test that stops early cannot leave fast mode on for the
  // next one.
  void TearDown() override { SetProcessingMode(0); }

  // Gives back the codes that reached the callback, in order; codes passed over leave no entry.
  // The context stays empty because the callback touches no pixels.
  std::vector<int> CodesRun(const std::string& section, int32_t mode) {
    SetCurrentSettings(folder_.Write("script.ini", "[48]\n" + section), "48");
    SetProcessingMode(mode);
    std::vector<int> codes;
    ISPContext ctx;
    RunStageScript(ctx, 5, [&](ISPContext&, int code, int quality, int32_t m) {
      EXPECT_EQ(5, quality);
      EXPECT_EQ(mode, m);
      codes.push_back(code);
    });
    return codes;
  }

  isptest::TempFolder folder_;
  isptest::TempFolder runtime_;
};

}  // namespace

TEST_F(StageScriptTest, ScriptRunsCodesUntilTheFirstZero) {
  // A code outside the range, such as 81 or -3, is passed over and the script goes on, whereas 0
  // ends it. A nonzero mode, negative ones included, drops the fast-mode codes without ending the
  // script: 1, 6, 11, 10 leaves 6, 10.
  struct Case { const char* script; int32_t mode; std::vector<int> codes; };
  const Case cases[] = {
      {"f0=6\nf1=0\nf2=10\n", 0, {6}},
      {"f0=81\nf1=6\n", 0, {6}},
      {"f0=-3\nf1=7\nf2=abc\nf3=9\n", 0, {7}},  // a value without a number ends the script
      {"f0=6\nf2=7\n", 0, {6}},                 // so does a gap
      {"f0=6\nf1=6\nf2=80\nf3=1\n", 0, {6, 6, 80, 1}},
      {"f0=1\nf1=6\nf2=11\nf3=10\n", 0, {1, 6, 11, 10}},
      {"f0=1\nf1=6\nf2=11\nf3=10\n", 1, {6, 10}},
      {"f0=7\nf1=58\nf2=76\n", -2, {7, 76}},
      {"", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.codes, CodesRun(c.script, c.mode)) << c.script << " mode " << c.mode;
}

TEST(StageScript, FastModeSkipList) {
  std::vector<int> skipped;
  for (int code = 1; code <= 80; ++code)
    if (StageSkippedInFastMode(code)) skipped.push_back(code);
  // Comparing the whole list also catches a code skipped by mistake, such as 28 or 29 inside the
  // long run.
  const std::vector<int> expected = {1,  2,  11, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32,
                                     33, 34, 35, 36, 37, 38, 39, 40, 41, 48, 57, 58, 59};
  EXPECT_EQ(expected, skipped);
}

TEST(StageScript, ReverseRowsExchangesRowsAroundTheMiddle) {
  // Odd heights have a middle row that must stay: with 5 rows, row 0 ends as 40 to 45 and row 2
  // keeps 20 to 25.
  for (int height : {1, 2, 5, 6}) {
    std::vector<uint8_t> rgb(static_cast<size_t>(height) * 2 * 3);
    for (int r = 0; r < height; ++r)
      for (int i = 0; i < 6; ++i) rgb[static_cast<size_t>(r) * 6 + i] = static_cast<uint8_t>(r * 10 + i);
    ISPContext ctx;
    ctx.Width = 2;
    ctx.Height = height;
    ctx.Rgb = rgb.data();
    ReverseRows(ctx);
    for (int r = 0; r < height; ++r)
      for (int i = 0; i < 6; ++i)
        ASSERT_EQ((height - 1 - r) * 10 + i, rgb[static_cast<size_t>(r) * 6 + i]) << "height " << height;
  }
}

TEST_F(StageScriptTest, ImageUsesTheSectionRefNames) {
  folder_.Write("QNISP.INI", "[SensorType]\n3=s.ini\n");
  // Section 48 would leave the plane alone; 60 demosaics; 60's own Ref is not followed.
  folder_.Write("s.ini", "[48]\nRef=60\nf0=6\nCI=10\n[60]\nRef=70\nf0=6\nCI=1\n[70]\nCI=10\n");
  IPImageInfo info{};
  info.Width = 8;
  info.Height = 6;
  info.SensorId = 3;
  info.ExposureIndex = 48;
  // A flat raw plane demosaics to 90 everywhere, so row order cannot matter, and a plane left
  // alone would still show 0xAA.
  std::vector<uint8_t> raw(8 * 6, 90), rgb(8 * 6 * 3, 0xAA);
  ASSERT_TRUE(ProcessIspImage(&info, raw.data(), rgb.data(), 0));
  for (uint8_t b : rgb) ASSERT_EQ(90, b);
}

TEST_F(StageScriptTest, WithoutAScriptOnlyTheRowsAreReversed) {
  IPImageInfo info{};
  info.Width = 3;
  info.Height = 5;
  std::vector<uint8_t> raw(15, 1), rgb(45);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(ProcessIspImage(&info, raw.data(), rgb.data(), 0));
  for (int r = 0; r < 5; ++r)
    for (int i = 0; i < 9; ++i) ASSERT_EQ((4 - r) * 9 + i, rgb[static_cast<size_t>(r) * 9 + i]);
}

TEST_F(StageScriptTest, UnusableRecordsAreRefused) {
  std::vector<uint8_t> raw(64, 0), rgb(64 * 3, 0xAA);
  struct Case { int width, height; };
  // The last two sizes overflow 32-bit products: 70000 x 70000 would wrap to 605032704, which
  // looks like a usable count.
  for (const Case& c : {Case{0, 4}, Case{4, 0}, Case{-4, 4}, Case{4, -4}, Case{70000, 70000}, Case{INT_MAX, 2}}) {
    IPImageInfo info{};
    info.Width = c.width;
    info.Height = c.height;
    EXPECT_FALSE(ProcessIspImage(&info, raw.data(), rgb.data(), 0)) << c.width << "x" << c.height;
  }
  // This record is valid for the buffers, so each refusal below comes from the null pointer alone.
  IPImageInfo info{};
  info.Width = 8;
  info.Height = 8;
  EXPECT_FALSE(ProcessIspImage(nullptr, raw.data(), rgb.data(), 0));
  EXPECT_FALSE(ProcessIspImage(&info, nullptr, rgb.data(), 0));
  EXPECT_FALSE(ProcessIspImage(&info, raw.data(), nullptr, 0));
  for (uint8_t b : rgb) ASSERT_EQ(0xAA, b);
}

// The finite cases fit (factor - 1) x 128 cut toward zero: 0.99 gives -1.28, hence -1. Huge
// factors stop at the int32 limits and NaN counts as no change.
TEST(IspImage, BrightnessFromAdjustFactor) {
  struct Case { double factor; int32_t brightness; };
  for (const Case& c : {Case{1.5, 64}, Case{0.99, -1}, Case{1.0, 0}, Case{0.0, -128}, Case{NAN, 0},
                        Case{1e300, INT_MAX}, Case{-1e300, INT_MIN}})
    EXPECT_EQ(c.brightness, BrightnessFromFactor(c.factor)) << c.factor;
}
