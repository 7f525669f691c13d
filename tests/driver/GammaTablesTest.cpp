// The driver's gamma tables against the anchor values the camera's picture tuning fixes, and
// the shape every table shares.
#include <gtest/gtest.h>

#include <memory>

#include "driver/CameraDevice.h"

namespace {

struct Anchor {
  int table, input, output;
};

// Table k serves the gamma setting k + 1.
const Anchor kAnchors[] = {
    {0, 32, 120}, {0, 64, 172}, {0, 128, 227}, {0, 192, 249},   //
    {6, 32, 51},  {6, 64, 105}, {6, 128, 191}, {6, 192, 240},   //
    {12, 32, 20}, {12, 64, 59}, {12, 128, 154}, {12, 192, 229},
};

// Where each named table first reaches 255.
const Anchor kFirstFull[] = {{0, 230, 255}, {6, 240, 255}, {12, 244, 255}};

TEST(GammaTables, MeetEveryAnchor) {
  for (const Anchor& a : kAnchors)
    EXPECT_EQ(int(qn7310c::GammaTable(a.table)[a.input]), a.output) << "table " << a.table << " at " << a.input;
}

TEST(GammaTables, ReachFullScaleWhereTheTuningSays) {
  for (const Anchor& a : kFirstFull) {
    const uint8_t* t = qn7310c::GammaTable(a.table);
    EXPECT_EQ(int(t[a.input]), 255) << "table " << a.table;
    EXPECT_LT(int(t[a.input - 1]), 255) << "table " << a.table;
  }
}

// All start at 0, never fall, reach 255 before the last entry, and each lies on or below the one
// before it (a larger index is flatter).
TEST(GammaTables, RiseFromZeroToFullScaleAndFlattenWithTheIndex) {
  for (int k = 0; k < 13; ++k) {
    SCOPED_TRACE(testing::Message() << "table " << k);
    const uint8_t* t = qn7310c::GammaTable(k);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[254], 255);
    for (int i = 1; i < 256; ++i) ASSERT_GE(t[i], t[i - 1]) << "at " << i;
    if (k > 0) {
      const uint8_t* steeper = qn7310c::GammaTable(k - 1);
      for (int i = 0; i < 256; ++i) ASSERT_LE(t[i], steeper[i]) << "at " << i;
    }
  }
}

// The gamma setting g picks table g - 1 for the last step of a frame.
TEST(GammaTables, GammaSettingPicksTheTableBelowIt) {
  const struct {
    int gamma, input, output;
  } cases[] = {{1, 64, 172}, {7, 128, 191}, {13, 192, 229}};
  for (const auto& c : cases) {
    auto d = std::make_unique<qn7310c::CameraDevice>();
    d->pipe.gamma = c.gamma;
    d->pipe.rGain = d->pipe.gGain = d->pipe.bGain = 128;
    uint8_t pixel[3] = {uint8_t(c.input), uint8_t(c.input), uint8_t(c.input)};
    qn7310c::ApplyGainsGamma(d.get(), pixel, 1, 1);
    for (uint8_t v : pixel) EXPECT_EQ(int(v), c.output) << "gamma " << c.gamma;
  }
}

}  // namespace
