// Requests that wait on the camera where it has nothing to send, or takes nothing: each ends
// within its bound with a failure the client sees, and leaves nothing behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "tests/driver/DriverRig.h"

namespace {

using rig::Driver;
using rig::PrivateProperty;

NTSTATUS Set(Driver& d, ULONG id, ULONG f1) { return rig::SetPrivate(d, id, f1); }

NTSTATUS Get(Driver& d, ULONG id, PrivateProperty* out = nullptr) { return rig::GetPrivate(d, id, 0, out); }

// Kernel time, which passes at no cost while every thread waits: far beyond the few seconds the
// driver may wait for one transfer.
constexpr LONGLONG kGuardMs = 60000;

// Runs the request on a thread of its own and waits up to kGuardMs for it. A request that never
// ends keeps its thread inside the driver, where nothing can take it back: the program ends
// there, failed, rather than hang.
NTSTATUS WithinGuard(const char* what, const std::function<NTSTATUS()>& request) {
  KEVENT done;
  std::memset(&done, 0, sizeof done);
  KeInitializeEvent(&done, NotificationEvent, 0);
  NTSTATUS status = STATUS_PENDING;
  qnk::KernelThread worker([&] {
    status = request();
    KeSetEvent(&done, 0, 0);
  });
  LARGE_INTEGER limit = qnk::RelativeMs(kGuardMs);
  if (KeWaitForSingleObject(&done, Executive, KernelMode, 0, &limit) != STATUS_SUCCESS) {
    ADD_FAILURE() << what << " has not ended after " << kGuardMs << " ms of kernel time";
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
  }
  worker.join();
  return status;
}

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 1);
  return v;
}

struct UnansweredCase {
  const char* name;
  void (*arrange)(Driver&);
  NTSTATUS (*request)(Driver&);
  NTSTATUS expected;
};

class UnansweredTransfer : public ::testing::TestWithParam<UnansweredCase> {};

TEST_P(UnansweredTransfer, EndsWithAFailureAndLeavesNothing) {
  const UnansweredCase& c = GetParam();
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  c.arrange(d);
  EXPECT_EQ(WithinGuard(c.name, [&] { return c.request(d); }), c.expected);
  // A failed download leaves nothing to read.
  PrivateProperty word;
  EXPECT_EQ(Get(d, 200, &word), STATUS_SUCCESS);
  EXPECT_EQ(word.F2, 0u);
  WithinGuard("the shutdown", [&] {
    d.shutdown();
    return STATUS_SUCCESS;
  });
}

const UnansweredCase kCases[] = {
    // Started with the raw start command, the camera streams but no frame is asked for: its frame
    // pipe has nothing to send, not even the download it holds.
    {"DownloadWhileTheCameraStreams",
     [](Driver& d) {
       d.camera.setDownloadData(Counting(16));
       ASSERT_EQ(Set(d, 300, 0x05 << 8 | 0), STATUS_SUCCESS);
       ASSERT_EQ(Get(d, 302), STATUS_SUCCESS);
       ASSERT_TRUE(d.camera.streaming());
     },
     [](Driver& d) { return Set(d, 303, 16); }, STATUS_IO_TIMEOUT},
    {"DownloadOfMoreThanTheCameraHas", [](Driver& d) { d.camera.setDownloadData(Counting(100)); },
     [](Driver& d) { return Set(d, 303, 200); }, STATUS_IO_TIMEOUT},
    // 64000 bytes a transfer: the first is whole, the second short, the third gets nothing.
    {"DownloadOverTransfersRunsDry", [](Driver& d) { d.camera.setDownloadData(Counting(70000)); },
     [](Driver& d) { return Set(d, 303, 131072); }, STATUS_IO_TIMEOUT},
    {"RegisterReadThatIsNeverAnswered",
     [](Driver& d) {
       CameraFaults f;
       f.silentReplies = true;
       d.camera.setFaults(f);
       ASSERT_EQ(Set(d, 300, 0x02 << 8), STATUS_SUCCESS);
     },
     [](Driver& d) { return Get(d, 301); }, STATUS_IO_DEVICE_ERROR},
    {"BatchTheCameraNeverTakes",
     [](Driver& d) {
       CameraFaults f;
       f.commandsIgnored = true;
       d.camera.setFaults(f);
       ASSERT_EQ(Set(d, 300, 0x04 << 8 | 60), STATUS_SUCCESS);
       ASSERT_EQ(Get(d, 304), STATUS_SUCCESS);
     },
     [](Driver& d) { return Get(d, 305); }, STATUS_IO_TIMEOUT},
};

INSTANTIATE_TEST_SUITE_P(Driver, UnansweredTransfer, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Closed while running, with no stop first: the close stops the camera, so that its frame pipe
// serves a download again.
TEST(UnansweredTransfer, CloseOfARunningStreamStopsTheCamera) {
  rig::WriteNeutralSettings(0, 0, false);
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(320, 240), STATUS_SUCCESS);
  ASSERT_EQ(d.run(), STATUS_SUCCESS);
  {
    auto frame = d.read(320 * 240 * 3);
    ASSERT_TRUE(d.sc.wait(*frame->request, 60000)) << "a frame of the running stream";
    EXPECT_EQ(frame->request->status(), STATUS_SUCCESS);
  }
  const int stopsBefore = d.camera.countCommand(0x07);
  EXPECT_EQ(WithinGuard("the close", [&] { return d.sc.closeStream(); }), STATUS_SUCCESS);
  EXPECT_FALSE(d.camera.streaming());
  EXPECT_EQ(d.camera.countCommand(0x07), stopsBefore + 1);
  PrivateProperty state;
  ASSERT_EQ(Get(d, 4, &state), STATUS_SUCCESS);
  EXPECT_EQ(state.F1, 0u) << "the driver still counts the camera as streaming";

  const std::vector<uint8_t> data = Counting(8);
  d.camera.setDownloadData(data);
  EXPECT_EQ(WithinGuard("the download after the close", [&] { return Set(d, 303, 8); }), STATUS_SUCCESS);
  for (int i = 0; i < 2; ++i) {
    PrivateProperty word;
    ASSERT_EQ(Get(d, 200, &word), STATUS_SUCCESS);
    EXPECT_EQ(word.F2, 4u);
    const uint8_t* b = &data[size_t(i) * 4];
    EXPECT_EQ(word.F3, ULONG(b[0]) | ULONG(b[1]) << 8 | ULONG(b[2]) << 16 | ULONG(b[3]) << 24);
  }
  WithinGuard("the shutdown", [&] {
    d.shutdown();
    return STATUS_SUCCESS;
  });
}

}  // namespace
