// The maker's private property set against the simulated camera: download, register selection,
// reads, writes and batches, and the sensor's I2C bus.
#include <algorithm>

#include "tests/driver/DriverRig.h"

namespace {

using rig::Driver;
using rig::PrivateProperty;

NTSTATUS Set(Driver& d, ULONG id, ULONG f1) { return rig::SetPrivate(d, id, f1); }

PrivateProperty Get(Driver& d, ULONG id, ULONG f1 = 0) {
  PrivateProperty p{};
  ULONG returned = 0;
  EXPECT_EQ(rig::GetPrivate(d, id, f1, &p, &returned), STATUS_SUCCESS) << id;
  EXPECT_EQ(returned, 40u) << id;
  return p;
}

TEST(PrivateProperties, ADownloadOfEightBytesReadsAsTwoWordsAndThenNothing) {
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  d.camera.setDownloadData({1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_EQ(Set(d, 303, 8), STATUS_SUCCESS);
  const ULONG expected[][2] = {{4, 0x04030201}, {4, 0x08070605}, {0, 0}, {0, 0}};
  for (const auto& e : expected) {
    PrivateProperty p = Get(d, 200);
    EXPECT_EQ(p.F2, e[0]);
    EXPECT_EQ(p.F3, e[1]);
  }
  // A size that is no whole number of words is refused; 0 frees the buffer.
  EXPECT_EQ(Set(d, 303, 6), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(Set(d, 303, 0), STATUS_SUCCESS);
  EXPECT_EQ(Get(d, 200).F2, 0u);
  d.shutdown();
}

TEST(PrivateProperties, SelectedRegisterIsReadWrittenAndBatched) {
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  // Register 2 holds the firmware version's high byte.
  ASSERT_EQ(Set(d, 300, 0x0200), STATUS_SUCCESS);
  EXPECT_EQ(Get(d, 301).F1, 0x02u);
  // 302 sends the selected register and value as one command.
  ASSERT_EQ(Set(d, 300, 0x04 << 8 | 77), STATUS_SUCCESS);
  Get(d, 302);
  auto commands = d.camera.commands();
  EXPECT_EQ(commands.back(), std::make_pair(uint8_t(0x04), uint8_t(77)));
  // 304 appends pairs, 305 sends them together and empties the batch.
  const std::pair<uint8_t, uint8_t> batch[] = {{0x04, 60}, {0x04, 61}, {0x04, 62}};
  for (const auto& b : batch) {
    ASSERT_EQ(Set(d, 300, ULONG(b.first) << 8 | b.second), STATUS_SUCCESS);
    Get(d, 304);
  }
  const size_t before = d.camera.commands().size();
  Get(d, 305);
  commands = d.camera.commands();
  ASSERT_EQ(commands.size(), before + 3);
  EXPECT_TRUE(std::equal(std::begin(batch), std::end(batch), commands.end() - 3));
  Get(d, 305);  // empty now: sends nothing
  EXPECT_EQ(d.camera.commands().size(), before + 3);
  d.shutdown();
}

TEST(PrivateProperties, I2cWriteReachesTheSensorAndTheReadIsTraced) {
  Driver d({1, 1, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(Set(d, 10, 0x60 << 16 | 0x2A << 8 | 0x5C), STATUS_SUCCESS);
  EXPECT_EQ(int(d.camera.sensorRegister(0x2A)), 0x5C);
  EXPECT_TRUE(qnk::TraceContains("IIC_Send_Command(0x60, 0x2a, 0x5c)"));
  Get(d, 11, 0x60 << 16 | 0x2A << 8);
  EXPECT_TRUE(qnk::TraceContains("IIC_Read_Command(0x60, 0x2a)=0x5c"));
  d.shutdown();
}

}  // namespace
