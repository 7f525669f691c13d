// Close and uninitialise while frames are arriving: the stop must wait for every completion and
// re-arm still under way, so that nothing submits or copies on the channel after it is freed,
// and the camera counts as no longer streaming afterwards. Run under AddressSanitizer too.
#include <random>

#include "tests/driver/DriverRig.h"

namespace {

using rig::Driver;

// A thousand rounds, in shards that CTest runs side by side: a round mostly waits for its first frame.
constexpr int kShards = 10;
constexpr int kRoundsPerShard = 100;
constexpr ULONG kBytes = 160 * 120 * 3;

// Busy work of a random length, so that the stop lands at another point of a frame each round.
void Jitter(std::mt19937& random) {
  volatile unsigned sink = 0;
  const unsigned spins = std::uniform_int_distribution<unsigned>(0, 200000)(random);
  for (unsigned i = 0; i < spins; ++i) sink = sink + i;
}

class StopRace : public testing::TestWithParam<int> {};

TEST_P(StopRace, CloseAndUninitialiseRacingCompletionsLeaveNothingBehind) {
  rig::WriteNeutralSettings(0, 0, true);  // raw frames: the camera spends no time encoding
  std::mt19937 random(46 + GetParam());
  for (int round = GetParam() * kRoundsPerShard; round < (GetParam() + 1) * kRoundsPerShard; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    Driver d({0, 0, 0x0208, 0, true});
    ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
    ASSERT_EQ(d.open(160, 120), STATUS_SUCCESS);
    ASSERT_EQ(d.run(), STATUS_SUCCESS);
    auto* device = static_cast<qn7310c::CameraDevice*>(d.sc.deviceExtension());
    std::vector<std::unique_ptr<Driver::Read>> reads;
    for (int i = 0; i < 3; ++i) reads.push_back(d.read(kBytes));
    // Frames are under way once the first read is filled.
    ASSERT_TRUE(d.sc.wait(*reads[0]->request, 60000)) << "the first frame of the round";
    reads.push_back(d.read(kBytes));
    Jitter(random);
    const bool closeFirst = round % 2 == 0;
    if (closeFirst) {
      EXPECT_EQ(d.sc.closeStream(), STATUS_SUCCESS);
      EXPECT_EQ(device->cameraStreaming, 0);
      EXPECT_EQ(d.sc.uninitializeDevice(), STATUS_SUCCESS);
    } else {
      EXPECT_EQ(d.sc.uninitializeDevice(), STATUS_SUCCESS);
      EXPECT_EQ(device->cameraStreaming, 0);
      EXPECT_EQ(d.sc.closeStream(), STATUS_SUCCESS);
    }
    d.initialised = false;
    for (auto& r : reads) {
      EXPECT_TRUE(r->request->completed());
      EXPECT_LE(r->request->completions, 1);
    }
    d.shutdown();
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, StopRace, testing::Range(0, kShards));

}  // namespace
