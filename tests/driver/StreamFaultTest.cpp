// Every fault the camera or the bus can show: the stream either recovers or ends cleanly.
#include "tests/driver/DriverRig.h"

namespace {

using rig::Driver;

struct FaultCase {
  const char* name;
  CameraFaults faults;
  bool recovers;
};

// Starts from default faults and lets the function change them, so each table entry names just the
// field it sets. A lambda without captures converts to the plain function pointer taken here.
CameraFaults Make(void (*set)(CameraFaults&)) {
  CameraFaults f;
  set(f);
  return f;
}

class InjectedFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InjectedFault, StreamRecoversOrEndsCleanly) {
  const FaultCase& c = GetParam();
  rig::WriteNeutralSettings(0, 0, false);
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(320, 240), STATUS_SUCCESS);
  ASSERT_EQ(d.run(), STATUS_SUCCESS);
  const ULONG bytes = 320 * 240 * 3;
  {
    // One whole frame must arrive before the faults are set, so that a later failure can't be
    // blamed on a stream that never ran.
    auto first = d.read(bytes);
    ASSERT_TRUE(d.sc.wait(*first->request, 3000));
    ASSERT_EQ(first->request->streamHeader()->DataUsed, bytes);
  }
  d.camera.setFaults(c.faults);
  // Keep two reads queued, as a capture application does, for up to 30 s of stream time.
  std::vector<std::unique_ptr<Driver::Read>> reads;
  reads.push_back(d.read(bytes));
  reads.push_back(d.read(bytes));
  int good = 0, empty = 0, cancelled = 0;
  int64_t end = qnk::KernelTimeMs() + 30000;
  while (good < 3 && qnk::KernelTimeMs() < end) {
    auto& r = reads.front();
    // The short wait lets the loop look at the end time again, which is how a case that completes
    // no read gets out.
    if (!d.sc.wait(*r->request, 500)) continue;
    NTSTATUS s = r->request->status();
    ULONG used = r->request->streamHeader()->DataUsed;
    EXPECT_TRUE(s == STATUS_SUCCESS || s == STATUS_CANCELLED) << std::hex << s;
    // A client sees a whole frame or nothing: a partly filled buffer is never acceptable, whatever
    // the fault.
    EXPECT_TRUE(used == 0 || used == bytes) << used;
    EXPECT_EQ(r->request->completions, 1);
    // Cancelled is tested first, so a cancelled read never counts as good, even if its header
    // claims a full frame.
    if (s == STATUS_CANCELLED) ++cancelled;
    else if (used == bytes) ++good;
    else ++empty;
    // Erasing the front invalidates r, so everything needed from it has been read by now. The new
    // read goes to the back, which keeps two outstanding.
    reads.erase(reads.begin());
    reads.push_back(d.read(bytes));
  }
  // Three whole frames prove recovery and end the loop early. Where no recovery is expected, not
  // one may arrive in the full 30 s.
  if (c.recovers) EXPECT_EQ(good, 3) << "empty " << empty << ", cancelled " << cancelled;
  else EXPECT_EQ(good, 0);
  d.shutdown();
  // Reads still queued at the end must have been completed by the shutdown, not left pending.
  for (auto& r : reads) EXPECT_TRUE(r->request->completed());
}

const FaultCase kFaults[] = {
    {"StalledFramePipe", Make([](CameraFaults& f) { f.stallFramePipe = 1; }), true},
    {"EmptyTransfers", Make([](CameraFaults& f) { f.emptyTransfers = 2; }), true},
    {"ShortTransfers", Make([](CameraFaults& f) { f.shortTransfers = 3; }), true},
    {"BadMagic", Make([](CameraFaults& f) { f.badMagicFrames = 2; }), true},
    {"OversizeHeader", Make([](CameraFaults& f) { f.oversizeHeaderFrames = 2; }), true},
    {"LengthPastTheFrame", Make([](CameraFaults& f) { f.overlongLengthFrames = 2; }), true},
    {"MarkerInPayload", Make([](CameraFaults& f) { f.markerFrames = 2; }), true},
    {"FrameSizePastTheSlots", Make([](CameraFaults& f) { f.announceUnits = 3000; }), false},
    {"FrameNeverAnnounced", Make([](CameraFaults& f) { f.neverAnnounceFrame = true; }), false},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Driver, InjectedFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StreamFault, StalledStreamIsResetThroughTheReadTimeout) {
  rig::WriteNeutralSettings(0, 0, true);
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(320, 240), STATUS_SUCCESS);
  ASSERT_EQ(d.run(), STATUS_SUCCESS);
  CameraFaults f;
  f.stallFramePipe = 1;
  d.camera.setFaults(f);
  d.port.setEnabled(false);  // the reset must enable the port again
  auto stalled = d.read(320 * 240 * 3);
  ASSERT_TRUE(d.sc.wait(*stalled->request, 20000));
  EXPECT_EQ(stalled->request->status(), STATUS_CANCELLED);
  // Together with the trace text below, this shows that the stream came back through the timeout
  // and reset, not by itself.
  EXPECT_GE(d.sc.requestTimeouts(), 1);
  EXPECT_TRUE(qnk::TraceContains("ResetChannel"));
  EXPECT_TRUE(d.port.enabled());
  auto after = d.read(320 * 240 * 3);
  auto after2 = d.read(320 * 240 * 3);
  // Only the second read after the reset is waited for and must hold a full frame, 230400 bytes.
  ASSERT_TRUE(d.sc.wait(*after2->request, 3000));
  EXPECT_EQ(after2->request->streamHeader()->DataUsed, 320u * 240 * 3);
  d.shutdown();
}

TEST(StreamFault, SurpriseRemovalEndsTheStream) {
  rig::WriteNeutralSettings(0, 0, true);
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(320, 240), STATUS_SUCCESS);
  ASSERT_EQ(d.run(), STATUS_SUCCESS);
  auto r = d.read(320 * 240 * 3);
  auto r2 = d.read(320 * 240 * 3);
  d.port.unplug();
  d.sc.surpriseRemoval();
  // Waits for the later read and then expects the earlier one to be done as well. The status is
  // left open, since a frame may still have got through before the unplugging.
  ASSERT_TRUE(d.sc.wait(*r2->request, 20000));
  EXPECT_TRUE(r->request->completed());
  d.shutdown();
}

}  // namespace
