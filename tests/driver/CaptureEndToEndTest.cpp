// The whole capture path: stream class -> driver -> simulated bus -> simulated camera and back.
#include <algorithm>
#include <cstdlib>

#include "tests/driver/DriverRig.h"

namespace {

using rig::Driver;

// One run of the frame-size test. All four fields reach the rig, and raw also decides whether the
// delivered image must match exactly or only closely.
struct SizeCase {
  int variant;
  int width, height;
  bool raw;
};

// Builds the test name suffix: {2, 352, 288, false} gives variant2_352x288_compressed. GoogleTest
// needs these names unique and made of letters, digits and underscores, so two cases may not agree
// in all four fields.
std::string Name(const SizeCase& c) {
  return "variant" + std::to_string(c.variant) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height) +
         (c.raw ? "_raw" : "_compressed");
}

// Index of the recent camera plane whose demosaic the image is, or -1; `meanError` gets the
// smallest mean absolute difference found.
// Compressed frames also pass the neutral colour transform, whose own-channel weight is 63/64.
int MatchPlane(SimCamera& camera, const std::vector<uint8_t>& image, int w, int h, int phase, bool scaled,
               bool transformed, double* meanError) {
  auto planes = camera.recentPlanes();
  // A scaled image is half the plane in each direction, so a 160 x 120 image is looked for among
  // 320 x 240 planes.
  int pw = scaled ? 2 * w : w, ph = scaled ? 2 * h : h;
  int best = -1;
  *meanError = 1e9;
  for (size_t i = 0; i < planes.size(); ++i) {
    // Planes of another size are passed over. If none fits, the result stays -1 and meanError
    // stays 1e9.
    if (planes[i].size() != size_t(pw) * ph) continue;
    std::vector<uint8_t> expect = rig::Demosaic(planes[i], pw, ph, phase);
    if (scaled) expect = rig::Halve(expect, pw, ph);
    // Applies the same 63/64 weight with the fraction dropped, so 255 becomes 16065 >> 6 = 251.
    // Without it, bright areas would count as error.
    if (transformed)
      for (uint8_t& v : expect) v = uint8_t((v * 63) >> 6);
    long sum = 0;
    // Walks the whole expected image, so the caller's image must be at least that long; bytes
    // beyond it are not compared.
    for (size_t k = 0; k < expect.size(); ++k) sum += std::abs(int(expect[k]) - int(image[k]));
    double e = double(sum) / double(expect.size());
    // The index and the error change together, and on a tie the earlier plane stays.
    if (e < *meanError) {
      *meanError = e;
      best = int(i);
    }
  }
  return best;
}

class EveryFrameSize : public ::testing::TestWithParam<SizeCase> {};

// Queues four reads on a running stream, then checks each in turn against the planes the camera
// still remembers. The raw cases demand equality and the compressed ones a small mean error.
TEST_P(EveryFrameSize, NeutralSettingsDeliverTheDemosaicOfThePlaneTheCameraSent) {
  const SizeCase c = GetParam();
  rig::WriteNeutralSettings(c.variant, 0, c.raw);
  Driver d({c.variant, 0, 0x0208, 1, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(c.width, c.height), STATUS_SUCCESS);
  ASSERT_EQ(d.run(), STATUS_SUCCESS);
  const ULONG bytes = ULONG(c.width * c.height * 3);
  // Each Read is held through a pointer, so it keeps its address while the vector grows and lives
  // until its frame has been checked.
  std::vector<std::unique_ptr<Driver::Read>> reads;
  for (int i = 0; i < 4; ++i) reads.push_back(d.read(bytes));
  int delivered = 0;
  for (auto& r : reads) {
    ASSERT_TRUE(d.sc.wait(*r->request, 3000)) << "read never completed";
    ASSERT_EQ(r->request->status(), STATUS_SUCCESS);
    KSSTREAM_HEADER* h = r->request->streamHeader();
    ASSERT_EQ(h->DataUsed, bytes);
    // The first read after an earlier test's close carries the discontinuity instead.
    if (delivered > 0) {
      EXPECT_TRUE(h->OptionsFlags & KSSTREAM_HEADER_OPTIONSF_SPLICEPOINT);
    }
    double error = 0;
    // Of the sizes listed below only 160 x 120 is compared with a halved plane; 176 x 144 is
    // compared with planes of its own size.
    bool scaled = c.width == 160;
    // Matching goes by content, not by order, so the test does not depend on which of the sent
    // frames a read received.
    int plane = MatchPlane(d.camera, r->buffer, c.width, c.height, 1, scaled, !c.raw, &error);
    // This only shows that a plane of the right size was found. The error checks below are what
    // prove the content.
    ASSERT_GE(plane, 0);
    if (c.raw) {
      EXPECT_EQ(error, 0.0) << "raw frames pass the demosaic through unchanged";
    } else {
      // The limit is a mean difference per colour byte, which leaves room for the loss of
      // compression.
      EXPECT_LT(error, 2.0) << "compressed frame far from the plane the camera encoded";
    }
    ++delivered;
  }
  EXPECT_EQ(delivered, 4);
  d.shutdown();
}

// Every size runs both raw and compressed. The compressed 160 x 120 case is the one that uses
// variant 1, while its raw partner uses variant 0.
INSTANTIATE_TEST_SUITE_P(Driver, EveryFrameSize,
                         ::testing::Values(SizeCase{0, 640, 480, true}, SizeCase{0, 640, 480, false},
                                           SizeCase{0, 320, 240, true}, SizeCase{0, 320, 240, false},
                                           SizeCase{0, 160, 120, true}, SizeCase{1, 160, 120, false},
                                           SizeCase{2, 352, 288, true}, SizeCase{2, 352, 288, false},
                                           SizeCase{2, 176, 144, true}, SizeCase{2, 176, 144, false}),
                         [](const auto& info) { return Name(info.param); });

// One thread changes three properties over six rounds while the test thread reads eight frames, so
// property requests and frame delivery overlap.
TEST(CaptureStream, PropertiesSetFromASecondThreadWhileStreaming) {
  rig::WriteNeutralSettings(0, 0, false);
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(640, 480), STATUS_SUCCESS);
  ASSERT_EQ(d.run(), STATUS_SUCCESS);
  // A plain bool is enough: the setter writes it, and this thread reads it only after the join.
  bool setterDone = false;
  qnk::KernelThread setter([&] {
    for (int i = 0; i < 6; ++i) {
      KSPROPERTY_VIDEOPROCAMP_S p{};
      p.Value = 100 + i * 10;
      p.Flags = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
      EXPECT_EQ(d.sc.setDeviceProperty(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, &p, sizeof p),
                STATUS_SUCCESS);
      p.Value = 40 + i * 8;
      EXPECT_EQ(d.sc.setDeviceProperty(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_SATURATION, &p, sizeof p),
                STATUS_SUCCESS);
      p.Value = 60 + i;
      // The same struct serves the camera control set, whose own struct has the same layout in the
      // Windows headers. The manual flag set above carries over to this call.
      EXPECT_EQ(d.sc.setDeviceProperty(PROPSETID_VIDCAP_CAMERACONTROL, KSPROPERTY_CAMERACONTROL_EXPOSURE, &p, sizeof p),
                STATUS_SUCCESS);
      // The pause spreads the rounds over the stream instead of finishing them all before the
      // first frame.
      qnk::SleepMs(30);
    }
    setterDone = true;
  });
  int good = 0;
  for (int i = 0; i < 8; ++i) {
    auto r = d.read(640 * 480 * 3);
    ASSERT_TRUE(d.sc.wait(*r->request, 3000));
    EXPECT_EQ(r->request->status(), STATUS_SUCCESS);
    // Each read must succeed, but up to two of the eight may carry something other than a full
    // frame.
    if (r->request->streamHeader()->DataUsed == 640u * 480 * 3) ++good;
  }
  // The setter uses the driver through references, so it must end before the shutdown, and the
  // brightness read back below is final only after its last round.
  setter.join();
  EXPECT_TRUE(setterDone);
  EXPECT_GE(good, 6);
  KSPROPERTY_VIDEOPROCAMP_S got{};
  ULONG returned = 0;
  EXPECT_EQ(d.sc.getDeviceProperty(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, &got, sizeof got,
                                   &returned),
            STATUS_SUCCESS);
  // The last round has i = 5, which sets 100 + 5 * 10 = 150.
  EXPECT_EQ(got.Value, 150);
  EXPECT_GE(d.camera.countCommand(0x04), 6);  // every exposure set reached the camera
  d.shutdown();
}

// Takes one stream through stop, pause and run and then gives it a master clock, checking the
// requests each stage answers. The steps build on each other, so their order matters.
TEST(CaptureStream, RequestsOutsideTheFrameFlow) {
  rig::WriteNeutralSettings(0, 0, true);
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(320, 240), STATUS_SUCCESS);
  const ULONG bytes = 320 * 240 * 3;

  // Reads in the stop state succeed at once and empty.
  auto early = d.read(bytes);
  ASSERT_TRUE(early->request->completed());
  EXPECT_EQ(early->request->status(), STATUS_SUCCESS);
  EXPECT_EQ(early->request->streamHeader()->DataUsed, 0u);

  // Starts from a value that is not the expected one, so the check below proves that the call
  // wrote the state.
  KSSTATE state = KSSTATE_RUN;
  EXPECT_EQ(d.sc.getState(&state), STATUS_SUCCESS);
  EXPECT_EQ(state, KSSTATE_STOP);
  ASSERT_EQ(d.sc.setState(KSSTATE_PAUSE), STATUS_SUCCESS);
  // In pause the status is not success, yet the state is still filled in.
  EXPECT_EQ(d.sc.getState(&state), STATUS_NO_DATA_DETECTED);
  EXPECT_EQ(state, KSSTATE_PAUSE);

  // The get-format request is not served and the data it carries stays as it was.
  KS_DATAFORMAT_VIDEOINFOHEADER format = rig::FormatOf(d.offeredFormats()[1]);
  KS_DATAFORMAT_VIDEOINFOHEADER before = format;
  EXPECT_EQ(d.sc.formatRequest(SRB_GET_DATA_FORMAT, &format), STATUS_NOT_IMPLEMENTED);
  EXPECT_EQ(std::memcmp(&format, &before, sizeof format), 0);
  EXPECT_EQ(d.sc.formatRequest(SRB_PROPOSE_DATA_FORMAT, &format), STATUS_SUCCESS);
  // Both refused formats are copies of the one just accepted with one field changed, so that field
  // alone explains the refusal.
  KS_DATAFORMAT_VIDEOINFOHEADER odd = format;
  odd.VideoInfoHeader.bmiHeader.biWidth = 300;
  EXPECT_EQ(d.sc.formatRequest(SRB_PROPOSE_DATA_FORMAT, &odd), STATUS_NO_MATCH);
  KS_DATAFORMAT_VIDEOINFOHEADER zeroInterval = format;
  zeroInterval.VideoInfoHeader.AvgTimePerFrame = 0;
  EXPECT_EQ(d.sc.formatRequest(SRB_SET_DATA_FORMAT, &zeroInterval), STATUS_NO_MATCH);
  EXPECT_EQ(d.sc.streamControl(SRB_BEGIN_FLUSH), STATUS_NOT_IMPLEMENTED);

  KSALLOCATOR_FRAMING framing{};
  ULONG returned = 0;
  ASSERT_EQ(d.sc.getStreamProperty(KSPROPSETID_Connection, KSPROPERTY_CONNECTION_ALLOCATORFRAMING, &framing,
                                   sizeof framing, &returned),
            STATUS_SUCCESS);
  // The framing structure is six 32-bit fields, 24 bytes in all.
  EXPECT_EQ(returned, 24u);
  EXPECT_EQ(framing.Frames, 4u);
  EXPECT_EQ(framing.FrameSize, bytes);
  EXPECT_EQ(framing.PoolType, ULONG(PagedPool));

  ASSERT_EQ(d.sc.setState(KSSTATE_RUN), STATUS_SUCCESS);
  // One byte short of a frame, 230399 instead of 230400, is refused at once without waiting for a
  // frame.
  auto tooSmall = d.read(bytes - 1);
  ASSERT_TRUE(tooSmall->request->completed());
  EXPECT_EQ(tooSmall->request->status(), STATUS_INSUFFICIENT_RESOURCES);

  // Without a master clock: time 0, picture number 1, no drops once frames came.
  for (int i = 0; i < 3; ++i) {
    auto r = d.read(bytes);
    ASSERT_TRUE(d.sc.wait(*r->request, 3000));
    KSSTREAM_HEADER* h = r->request->streamHeader();
    EXPECT_EQ(h->PresentationTime.Time, 0);
    // The duration is in units of 100 ns, so 400000 is 40 ms. It is filled in even though the
    // flags checked next mark neither time nor duration as valid.
    EXPECT_EQ(h->Duration, 400000);
    EXPECT_EQ(h->OptionsFlags & (KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID), 0u);
    EXPECT_EQ(r->request->frameInfo()->PictureNumber, 1);
    EXPECT_EQ(r->request->frameInfo()->DropCount, 0);
  }
  KSPROPERTY_DROPPEDFRAMES_CURRENT_S dropped{};
  ASSERT_EQ(d.sc.getStreamProperty(PROPSETID_VIDCAP_DROPPEDFRAMES, KSPROPERTY_DROPPEDFRAMES_CURRENT, &dropped,
                                   sizeof dropped, &returned),
            STATUS_SUCCESS);
  EXPECT_EQ(dropped.PictureNumber, 1);
  EXPECT_EQ(dropped.AverageFrameSize, bytes);

  // With a master clock the stream time stamps the reads.
  d.sc.setMasterClockTime(12345678);
  // The clock time is set before the stream learns of the clock, so the next read can be compared
  // with that exact value.
  ASSERT_EQ(d.sc.indicateMasterClock(true), STATUS_SUCCESS);
  auto timed = d.read(bytes);
  ASSERT_TRUE(d.sc.wait(*timed->request, 3000));
  EXPECT_EQ(timed->request->streamHeader()->PresentationTime.Time, 12345678);
  EXPECT_TRUE(timed->request->streamHeader()->OptionsFlags & KSSTREAM_HEADER_OPTIONSF_TIMEVALID);
  EXPECT_TRUE(timed->request->streamHeader()->OptionsFlags & KSSTREAM_HEADER_OPTIONSF_DURATIONVALID);
  d.shutdown();
}

TEST(CaptureStream, CancelledReadsCompleteOnceWithNoData) {
  rig::WriteNeutralSettings(0, 0, true);
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(640, 480), STATUS_SUCCESS);
  ASSERT_EQ(d.run(), STATUS_SUCCESS);
  const ULONG bytes = 640 * 480 * 3;
  // Two reads: after the first frame the first one is the current frame request, the second queued.
  auto a = d.read(bytes);
  auto b = d.read(bytes);
  auto c = d.read(bytes);
  ASSERT_TRUE(d.sc.wait(*a->request, 3000));
  // The later read is cancelled first, while b is still ahead of it. Cancelling b first could let
  // c move up, and a queued read would then go untested.
  d.sc.cancel(*c->request);
  d.sc.cancel(*b->request);
  for (auto* r : {b.get(), c.get()}) {
    ASSERT_TRUE(r->request->completed());
    EXPECT_EQ(r->request->status(), STATUS_CANCELLED);
    EXPECT_EQ(r->request->streamHeader()->DataUsed, 0u);
    // A request completed by both the cancel and the frame path would count 2 here.
    EXPECT_EQ(r->request->completions, 1);
  }
  // The stream goes on with a new read.
  auto next = d.read(bytes);
  ASSERT_TRUE(d.sc.wait(*next->request, 3000));
  EXPECT_EQ(next->request->streamHeader()->DataUsed, bytes);
  d.shutdown();
}

// Closes and reopens the stream on the same driver object, so what the device remembers from the
// first stream shows in the flags of the second.
TEST(CaptureStream, ReopenedStreamMarksItsFirstReadDiscontinuous) {
  rig::WriteNeutralSettings(0, 0, true);
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(320, 240), STATUS_SUCCESS);
  ASSERT_EQ(d.run(), STATUS_SUCCESS);
  auto pending = d.read(320 * 240 * 3);
  ASSERT_EQ(d.sc.setState(KSSTATE_STOP), STATUS_SUCCESS);
  ASSERT_EQ(d.sc.closeStream(), STATUS_SUCCESS);
  ASSERT_TRUE(pending->request->completed());  // nothing is left behind by the close
  EXPECT_GE(d.port.resetCount(), 1);

  ASSERT_EQ(d.open(320, 240), STATUS_SUCCESS);
  ASSERT_EQ(d.run(), STATUS_SUCCESS);
  for (int i = 0; i < 2; ++i) {
    // Reads go one at a time, so i is also the order of delivery. The two flags exclude each
    // other: discontinuity on the first read, splice point on the second.
    auto r = d.read(320 * 240 * 3);
    ASSERT_TRUE(d.sc.wait(*r->request, 3000));
    ULONG flags = r->request->streamHeader()->OptionsFlags;
    if (i == 0) {
      EXPECT_TRUE(flags & KSSTREAM_HEADER_OPTIONSF_DATADISCONTINUITY);
      EXPECT_FALSE(flags & KSSTREAM_HEADER_OPTIONSF_SPLICEPOINT);
    } else {
      EXPECT_FALSE(flags & KSSTREAM_HEADER_OPTIONSF_DATADISCONTINUITY);
      EXPECT_TRUE(flags & KSSTREAM_HEADER_OPTIONSF_SPLICEPOINT);
    }
  }
  d.shutdown();
}

// Uninitialises the device before the stream is closed, the reverse of the usual order. The close
// must still succeed and no read may stay open.
TEST(CaptureStream, UninitialiseWhileStreamingThenCloseLeavesNothing) {
  rig::WriteNeutralSettings(0, 0, true);
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(640, 480), STATUS_SUCCESS);
  ASSERT_EQ(d.run(), STATUS_SUCCESS);
  auto r = d.read(640 * 480 * 3);
  // Waiting for one whole frame makes sure the stream is really running when the device is taken
  // away.
  ASSERT_TRUE(d.sc.wait(*r->request, 3000));
  auto pending = d.read(640 * 480 * 3);
  EXPECT_EQ(d.sc.uninitializeDevice(), STATUS_SUCCESS);
  // The test sent the uninitialise request itself, so it clears the rig's own record before the
  // shutdown at the end.
  d.initialised = false;
  EXPECT_EQ(d.sc.closeStream(), STATUS_SUCCESS);
  EXPECT_TRUE(pending->request->completed());
  d.shutdown();
}

}  // namespace
