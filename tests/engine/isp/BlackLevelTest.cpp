/*
 * Checks how far the black-level stages darken an image, by reading what each of the 256 grey
 * codes becomes. Mapping writes the settings, runs one stage or the automatic step on a test image
 * with a pixel of each code appended, and returns the resulting table. The tests compare a few
 * entries of it with worked values. The scene variant is fixture state that Mapping leaves alone,
 * so a test sets it before the call.
 */
#include <gtest/gtest.h>

#include "engine/isp/BlackLevel.h"
#include "tests/engine/isp/ColourStageFixture.h"

using isptest::GreyLevels;
using isptest::RgbImage;

namespace {

class BlackLevelTest : public isptest::ColourStageTest {
 protected:
  // The byte each grey code becomes when stage `code` runs on `img` with `settings`; the
  // image's own levels decide the offset, a ramp of every code shows the table.
  std::vector<int> Mapping(int code, const std::string& settings, RgbImage img) {
    UseSettings(settings);
    // A non-null step makes ProbeCodes call that function and ignore the code, so 0 is never run
    // as a stage. The probes count in the histogram too: in DarkAtFive codes 0 to 4 add 5 pixels,
    // still under the dark share of 10, and level 5 brings the running count to 17.
    return ProbeCodes(img, code, code == 0 ? BlackLevelAuto : nullptr);
  }
};

// 100000 pixels: the darkest 0.01 % (10 pixels) lie at level 5, most at 120.
RgbImage DarkAtFive() { return GreyLevels({{5, 11}, {120, 99989}}); }

}  // namespace

TEST_F(BlackLevelTest, WorkedOffsets) {
  struct Probe { int in, out; };
  struct Case {
    const char* what;
    int code;  // 0: the automatic step of the composite stage
    std::string settings;
    RgbImage image;
    // Neighbouring codes that give 0 and 1 pin the offset exactly; one probe alone would let a
    // range of offsets pass.
    std::vector<Probe> probes;
  };
  // In the stage 17 rows the probe raises a count of 49 to 50, which is still not above 50, while
  // 60 becomes 61 and qualifies. In the first automatic row, 61 is the k that stage 54 gives for
  // 15, which shows the halving of 31.
  const Case cases[] = {
      {"29 defaults: offset 5 raised to 15", 29, "", DarkAtFive(), {{0, 0}, {15, 0}, {16, 1}, {255, 240}}},
      {"29: no-black test holds, nothing taken", 29, "B0_A=-1\nB0_C=256\n", DarkAtFive(), {{15, 15}, {255, 255}}},
      {"29: dark level less B0_B, within the bounds", 29, "B0_B=-20\n", DarkAtFive(), {{25, 0}, {26, 1}}},
      {"42 with B0_E 0 takes B0_B unclamped", 42, "B0_B=60\n", DarkAtFive(), {{60, 0}, {61, 1}, {255, 195}}},
      {"42 mean rule: 120 + 10 - 100, clamped to 30", 42, "B0_B=10\nB0_E=100\nB1_B=30\n", DarkAtFive(),
       {{30, 0}, {31, 1}}},
      {"54 offset 15 gives k 61", 54, "B0_B=15\n", DarkAtFive(), {{61, 0}, {62, 1}, {255, 194}}},
      {"54 scene variant 0 ignores B3_A", 54, "B0_B=15\nB3_A=40\n", DarkAtFive(), {{61, 0}, {62, 1}}},
      {"64 offset 15 off the square", 64, "B0_B=15\n", DarkAtFive(), {{3, 0}, {4, 1}, {255, 254}}},
      {"61 offset 16: A[64] = 95 gives k 24", 61, "B0_B=16\n", DarkAtFive(), {{24, 0}, {25, 1}, {255, 231}}},
      {"61 mode 2 with a huge base stays on the curve", 61, "B0_B=99999\nB2_A=2\nB1_B=99999\n", DarkAtFive(),
       {{254, 0}, {255, 0}}},
      {"17 d 0 is the identity", 17, "", GreyLevels({{0, 60}, {120, 60}}), {{0, 0}, {128, 128}, {255, 255}}},
      {"17 d 13 leaves 255 at 254", 17, "", GreyLevels({{13, 60}, {120, 60}}),
       {{13, 0}, {134, 127}, {255, 254}}},
      {"17 from 255 would divide by zero: unchanged", 17, "", GreyLevels({{255, 60}}), {{100, 100}, {255, 255}}},
      {"17 with no level above 50 pixels: unchanged", 17, "", GreyLevels({{40, 49}, {90, 49}}), {{40, 40}}},
      {"auto: lo at or below B0_A halves B0_B 31 to 15", 0, "B0_B=31\nB0_A=255\n", DarkAtFive(),
       {{61, 0}, {62, 1}}},
      {"auto: B0_E 0 takes B0_B", 0, "B0_B=31\nB0_D=0.001\n", DarkAtFive(), {{88, 0}, {89, 1}}},
      {"auto: no level qualifies with B0_D 1", 0, "B0_B=15\nB0_D=1\n", DarkAtFive(), {{61, 0}, {62, 1}}},
  };
  for (const Case& c : cases) {
    const std::vector<int> out = Mapping(c.code, c.settings, c.image);
    for (const Probe& p : c.probes) EXPECT_EQ(p.out, out[p.in]) << c.what << ": " << p.in;
  }
}

TEST_F(BlackLevelTest, SceneVariantsTakeTheirOwnBase) {
  for (int variant : {1, 2}) {
    // B0_B is 40 here, so a k of 61, the value for 15, can only come from B3_A.
    info_.SceneVariant = variant;
    const std::vector<int> out = Mapping(54, "B0_B=40\nB3_A=15\n", DarkAtFive());
    EXPECT_EQ(0, out[61]) << variant;
    EXPECT_EQ(1, out[62]) << variant;
  }
  info_.SceneVariant = 1;
  const std::vector<int> inherited = Mapping(64, "B0_B=15\n", DarkAtFive());  // B3_A defaults to B0_B
  EXPECT_EQ(1, inherited[4]);
}

TEST_F(BlackLevelTest, ShareOfOneOrMoreFindsNoLevel) {
  // No running count exceeds the pixel count: no dark level, so nothing beyond the lower bound.
  for (const char* share : {"B0_D=1\n", "B0_D=1e300\n"}) {
    EXPECT_EQ(0, Mapping(29, share, DarkAtFive())[15]) << share;
    EXPECT_EQ(1, Mapping(29, share, DarkAtFive())[16]) << share;
    // Each share ends in a newline, so B2_A starts a line of its own.
    EXPECT_EQ(1, Mapping(64, std::string(share) + "B2_A=1\n", DarkAtFive())[4]) << share;
  }
}
