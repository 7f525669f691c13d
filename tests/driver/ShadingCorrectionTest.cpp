// Lens shading correction on the Bayer plane: only the calibrated sensor at 640 and 320 wide,
// red and blue lifted toward the corners, green and the centre left alone.
#include <gtest/gtest.h>

#include <vector>

#include "driver/CameraDevice.h"
#include "driver/ShadingProfiles.h"

namespace {

// Gives the colour of a sample as 0 for red, 1 for green or 2 for blue, from the phase and the
// parity of x and y, so the 2 x 2 cell repeats over the plane. Phase 0 has red at (0, 0) and blue
// at (1, 1); phase 1 swaps the two columns, which puts red at x = 1, y = 0.
int ColourAt(int phase, int x, int y) {
  static const int kCell[4][2][2] = {{{0, 1}, {1, 2}}, {{1, 0}, {2, 1}}, {{2, 1}, {1, 0}}, {{1, 2}, {0, 1}}};
  return kCell[phase & 3][y & 1][x & 1];
}

// Flat plane: red, green and blue samples each at their own level.
std::vector<uint8_t> FlatPlane(int w, int h, int phase, const int level[3]) {
  std::vector<uint8_t> plane(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) plane[size_t(y) * w + x] = uint8_t(level[ColourAt(phase, x, y)]);
  return plane;
}

// Sample of colour c in the 2 x 2 cell (cx, cy).
int CellSample(const std::vector<uint8_t>& plane, int w, int phase, int cx, int cy, int c) {
  // Bit 0 of i is the column and bit 1 the row inside the cell. Cells start on even coordinates,
  // so the parity of i alone decides the colour. Green occurs twice and the first one found is
  // returned; a colour outside 0 to 2 gives -1.
  for (int i = 0; i < 4; ++i)
    if (ColourAt(phase, i & 1, i >> 1) == c) return plane[size_t(2 * cy + (i >> 1)) * w + 2 * cx + (i & 1)];
  return -1;
}

// Selects chip variant and sensor through the driver's globals for one block. The destructor sets
// both to 0 rather than to their former values, so these scopes must not be nested.
struct SensorScope {
  SensorScope(int variant, int sensor) {
    qn7310c::gChipVariant = variant;
    qn7310c::gSensorIndex = sensor;
  }
  ~SensorScope() {
    qn7310c::gChipVariant = 0;
    qn7310c::gSensorIndex = 0;
  }
};

TEST(ShadingProfiles, ShapedAsCalibratedAndNeverDivideByZero) {
  EXPECT_EQ(qn7310c::ShadingProfilesForWidth(160), nullptr);
  EXPECT_EQ(qn7310c::ShadingProfilesForWidth(352), nullptr);
  for (int w : {640, 320}) {
    const qn7310c::ShadingProfiles* s = qn7310c::ShadingProfilesForWidth(w);
    ASSERT_NE(s, nullptr);
    // One entry per 2 x 2 cell of a 4:3 frame: 640 x 480 needs 320 columns and 240 rows.
    EXPECT_EQ(s->columns, w / 2);
    EXPECT_EQ(s->rows, w * 3 / 8);
    EXPECT_EQ(s->numeratorColumns[0], 0);
    for (int x = 1; x < s->columns; ++x) EXPECT_GT(s->numeratorColumns[x], s->numeratorColumns[x - 1]);
    EXPECT_NEAR(s->numeratorRows[0], 621, 2);
    EXPECT_GE(s->numeratorRows[s->rows - 1], 350);
    EXPECT_LE(s->numeratorRows[s->rows - 1], 570);
    for (int y = 0; y < s->rows; ++y)
      for (int x = 0; x < s->columns; ++x) {
        // The divisor of a cell is the sum of a column entry and a row entry, so it is the
        // pairings that must stay positive.
        ASSERT_GT(s->redColumns[x] + s->redRows[y], 0) << w << " " << x << "," << y;
        ASSERT_GT(s->blueColumns[x] + s->blueRows[y], 0) << w << " " << x << "," << y;
        // Never darkens: the gain is at least 1 everywhere.
        int n = s->numeratorColumns[x] + s->numeratorRows[y];
        ASSERT_LE(s->redColumns[x] + s->redRows[y], n);
        ASSERT_LE(s->blueColumns[x] + s->blueRows[y], n);
      }
  }
  EXPECT_EQ(qn7310c::ShadingProfilesForWidth(640)->numeratorColumns[5], 12);
}

TEST(ShadingCorrection, FlatFrameOnCalibratedSensorLiftsCornersOnly) {
  SensorScope sensor(1, 2);
  const int level[3] = {100, 90, 80};
  for (int w : {640, 320})
    for (int phase = 0; phase < 4; ++phase) {
      SCOPED_TRACE(testing::Message() << "width " << w << " phase " << phase);
      const int h = w * 3 / 4, cols = w / 2, rows = h / 2;
      std::vector<uint8_t> plane = FlatPlane(w, h, phase, level);
      qn7310c::ShadingCorrection(plane.data(), w, h, phase);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (ColourAt(phase, x, y) == 1) {
            ASSERT_EQ(plane[size_t(y) * w + x], 90);
          }
        }
      for (int c : {0, 2}) {
        // The two cells checked touch at the middle of the frame, (160, 120) and (159, 119) at 640
        // wide, so a profile centred elsewhere would show.
        EXPECT_NEAR(CellSample(plane, w, phase, cols / 2, rows / 2, c), level[c], 1);
        EXPECT_NEAR(CellSample(plane, w, phase, cols / 2 - 1, rows / 2 - 1, c), level[c], 1);
        const int corners[4][2] = {{0, 0}, {cols - 1, 0}, {0, rows - 1}, {cols - 1, rows - 1}};
        for (const auto& k : corners) {
          int v = CellSample(plane, w, phase, k[0], k[1], c);
          // Red at 100 must end between 106 and 199, blue at 80 between 86 and 159.
          EXPECT_GT(v, level[c] + 5) << "corner " << k[0] << "," << k[1] << " colour " << c;
          EXPECT_LT(v, level[c] * 2) << "corner " << k[0] << "," << k[1] << " colour " << c;
        }
        // Rising from the centre to a corner along the diagonal.
        int previous = CellSample(plane, w, phase, cols / 2, rows / 2, c);
        for (int i = 1; i <= 8; ++i) {
          // At 640 wide each step goes 20 cells left and 15 up, so i = 8 lands on the corner cell
          // (0, 0).
          int v = CellSample(plane, w, phase, cols / 2 - i * (cols / 2) / 8, rows / 2 - i * (rows / 2) / 8, c);
          EXPECT_GE(v, previous);
          previous = v;
        }
      }
    }
}

// A gain of 1.06 would take 250 to 265, which wraps to 9 if stored in a byte without a clamp.
TEST(ShadingCorrection, BrightSamplesClampAt255) {
  SensorScope sensor(1, 2);
  const int level[3] = {250, 255, 245};
  std::vector<uint8_t> plane = FlatPlane(640, 480, 0, level);
  qn7310c::ShadingCorrection(plane.data(), 640, 480, 0);
  EXPECT_EQ(CellSample(plane, 640, 0, 0, 0, 0), 255);
  EXPECT_EQ(CellSample(plane, 640, 0, 0, 0, 2), 255);
  EXPECT_EQ(CellSample(plane, 640, 0, 319, 239, 0), 255);
  // The centre keeps its level exactly, so the 255 in the corners comes from the gain there.
  EXPECT_EQ(CellSample(plane, 640, 0, 160, 120, 0), 250);
  EXPECT_EQ(CellSample(plane, 640, 0, 160, 120, 2), 245);
}

TEST(ShadingCorrection, OtherSensorsAndWidthsAreUntouched) {
  const int level[3] = {100, 90, 80};
  // Each case departs in one respect from what is corrected, variant 1 with sensor 2 at 640 or 320
  // wide: the first two in the variant, the next three in the sensor, the last three in the width.
  struct Case {
    int variant, sensor, w, h;
  } cases[] = {{0, 2, 640, 480}, {2, 2, 640, 480}, {1, 1, 640, 480}, {1, 0, 320, 240},
               {1, 3, 320, 240}, {1, 2, 160, 120}, {1, 2, 352, 288}, {1, 2, 176, 144}};
  for (const Case& c : cases) {
    SensorScope sensor(c.variant, c.sensor);
    std::vector<uint8_t> plane = FlatPlane(c.w, c.h, 1, level), before = plane;
    qn7310c::ShadingCorrection(plane.data(), c.w, c.h, 1);
    EXPECT_EQ(plane, before) << c.variant << "/" << c.sensor << " " << c.w;
  }
}

}  // namespace
