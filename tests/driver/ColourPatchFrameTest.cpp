// Colour patches filmed by the simulated camera and sent raw: the driver demosaics them and puts
// each channel through its gain and the gamma table. Inside each patch every pixel must come out
// as the picture tuning's fixed point for the value its gain makes of the patch's own colour.
#include <string>
#include <vector>

#include "tests/driver/DriverRig.h"

namespace {

using rig::Driver;

constexpr int kWidth = 640, kHeight = 480, kPatch = 160;  // 4 x 3 patches
constexpr int kMargin = 2;                                // the demosaic mixes patches nearer their edge

// The tuning's fixed points: inputs and what tables 0, 6 and 12 make of them.
const int kInputs[6] = {0, 32, 64, 128, 192, 255};
const int kOutputs[3][6] = {{0, 120, 172, 227, 249, 255}, {0, 51, 105, 191, 240, 255}, {0, 20, 59, 154, 229, 255}};

struct PatchCase {
  int phase;
  int gamma;    // 0: neither gains nor gamma
  int gain[3];  // R, G, B
};

// Patch p shows fixed point p % 6 in red, (p + 2) % 6 in green and (p + 5) % 6 in blue.
int PointOf(int patch, int channel) { return (patch + (channel == 0 ? 0 : channel == 1 ? 2 : 5)) % 6; }

// The camera's value that the gain turns into the fixed point: min(255, (x * gain) >> 7) = input.
int CameraValueFor(int input, int gain) {
  for (int x = 0; x < 256; ++x) {
    int scaled = (x * gain) >> 7;
    if ((scaled > 255 ? 255 : scaled) == input) return x;
  }
  return -1;
}

TEST(ColourPatchFrame, RawPatchesComeOutThroughTheirGainsAndTheTuningsGammaPoints) {
  const PatchCase cases[] = {
      {0, 1, {128, 256, 128}}, {1, 7, {256, 128, 256}}, {2, 13, {128, 128, 256}}, {3, 0, {300, 77, 999}}};
  for (const PatchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << ", gamma " << c.gamma);
    int camera[12][3];
    for (int p = 0; p < 12; ++p)
      for (int ch = 0; ch < 3; ++ch) {
        const int input = kInputs[PointOf(p, ch)];
        camera[p][ch] = c.gamma ? CameraValueFor(input, c.gain[ch]) : input;
        ASSERT_GE(camera[p][ch], 0) << "no camera value gives " << input << " at gain " << c.gain[ch];
      }
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int ch = 0; ch < 3; ++ch)
          picture[(size_t(y) * kWidth + x) * 3 + ch] = uint8_t(camera[(y / kPatch) * 4 + x / kPatch][ch]);

    rig::WriteNeutralSettings(0, 0, true);
    const std::string key = rig::KeyFor(0, 0);
    rig::WriteValue(key, "Gamma", c.gamma);
    rig::WriteValue(key, "R_Gain", c.gain[0]);
    rig::WriteValue(key, "G_Gain", c.gain[1]);
    rig::WriteValue(key, "B_Gain", c.gain[2]);
    Driver d({0, 0, 0x0208, c.phase, true});
    d.camera.setStillPicture(kWidth, kHeight, picture);
    ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
    ASSERT_EQ(d.open(kWidth, kHeight), STATUS_SUCCESS);
    ASSERT_EQ(d.run(), STATUS_SUCCESS);
    const ULONG bytes = kWidth * kHeight * 3;
    auto r = d.read(bytes);
    ASSERT_TRUE(d.sc.wait(*r->request, 60000)) << "waited for a frame of the patches";
    ASSERT_EQ(r->request->streamHeader()->DataUsed, bytes);
    const std::vector<uint8_t>& image = r->buffer;
    for (int p = 0; p < 12; ++p) {
      int wrong = 0;
      for (int y = (p / 4) * kPatch + kMargin; y < (p / 4 + 1) * kPatch - kMargin; ++y)
        for (int x = (p % 4) * kPatch + kMargin; x < (p % 4 + 1) * kPatch - kMargin; ++x) {
          const uint8_t* px = &image[(size_t(kHeight - 1 - y) * kWidth + x) * 3];  // bottom-up B, G, R
          for (int ch = 0; ch < 3; ++ch) {
            const int point = PointOf(p, ch);
            const int want = c.gamma == 0 ? kInputs[point] : kOutputs[(c.gamma - 1) / 6][point];
            const int got = px[2 - ch];
            if (got != want && wrong++ == 0)
              ADD_FAILURE() << "patch " << p << " channel "
                            << "RGB"[ch] << " at (" << x << ", " << y << "): " << got << ", want " << want;
          }
        }
      EXPECT_EQ(wrong, 0) << "patch " << p;
    }
    d.shutdown();
  }
}

}  // namespace
