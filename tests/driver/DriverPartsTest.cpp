// The driver's parts one by one: frame splitting, formats, intersection, property ranges,
// registry settings and camera commands against the simulated camera.
#include <algorithm>

#include "tests/driver/DriverRig.h"

namespace {

using rig::Driver;

// Checks separate pieces of the driver, some as bare functions on freshly made structures and some
// through a whole simulated device. The frame and demosaic tests call the driver's functions
// directly, with no device started. The others build a Driver, writing any registry values they
// need first, then initialise it, open a stream where the case needs one and send requests through
// the stream class. Their results are read back from the replies, the device settings, the
// camera's command log or the sensor registers. Each of these ends in shutdown, which also checks
// that no request, IRP or pool block is left over.
TEST(StreamingCore, FrameIsSplitOverTheSixteenSlots) {
  struct Case {
    ULONG units;
    ULONG first, last;  // bytes of slot 0 and slot 15
    int submitted;
  };
  // Units are 512-byte packets. 600 over 16 slots is 37 each with 8 left over, so slot 0 carries
  // 38 packets (19456 bytes) and slot 15 carries 37 (18944). Ten units put one packet in each of
  // ten slots and leave slot 15 empty.
  const Case cases[] = {{600, 19456, 18944, 16}, {10, 512, 0, 10}, {16, 512, 512, 16}, {2032, 65024, 65024, 16}};
  auto s = std::make_unique<qn7310c::CaptureStream>();
  for (const Case& c : cases) {
    qn7310c::SplitFrame(s.get(), c.units);
    ULONG sum = 0;
    int submitted = 0;
    for (auto& slot : s->slots) {
      sum += slot.length;
      // An empty slot counts as not submitted, so a frame of fewer than 16 packets uses fewer
      // slots.
      submitted += slot.length ? 1 : 0;
      EXPECT_EQ(slot.length % 512, 0u);
    }
    EXPECT_EQ(sum, c.units * 512) << c.units;
    EXPECT_EQ(s->slots[0].length, c.first) << c.units;
    EXPECT_EQ(s->slots[15].length, c.last) << c.units;
    EXPECT_EQ(submitted, c.submitted) << c.units;
  }
}

TEST(StreamingCore, FrameSizesPastTheRawBufferOrTheSlotsAreRefused) {
  auto s = std::make_unique<qn7310c::CaptureStream>();
  auto d = std::make_unique<qn7310c::CameraDevice>();
  s->rawFrameLength = 308224;  // 307840 rounded up to 512-byte packets
  // Here the raw buffer is the limit: 308224 / 512 = 602 packets.
  EXPECT_EQ(qn7310c::MaxFrameUnits(s.get()), 602u);
  EXPECT_TRUE(qn7310c::AcceptFrameSize(d.get(), s.get(), 602 * 512));
  EXPECT_EQ(d->frameRemaining, 602 * 512);
  // One packet too many is refused, and the refusal must also clear frameRemaining, which the
  // accepted call had just set to 308224.
  EXPECT_FALSE(qn7310c::AcceptFrameSize(d.get(), s.get(), 603 * 512));
  EXPECT_EQ(d->frameRemaining, 0);
  // 4 MiB would hold 8192 packets, so now the slots set the limit: 16 slots of 127 packets make
  // 2032.
  s->rawFrameLength = 4u << 20;
  EXPECT_EQ(qn7310c::MaxFrameUnits(s.get()), 2032u);
}

// The sizes stand in the order the driver must offer them, since the test compares them by index.
struct VariantCase {
  int variant;
  std::vector<std::pair<int, int>> sizes;
};

TEST(StreamFormats, FormatListAndIntersectionPerVariant) {
  const VariantCase cases[] = {{0, {{640, 480}, {320, 240}, {160, 120}}},
                               {1, {{640, 480}, {320, 240}, {160, 120}}},
                               {2, {{352, 288}, {176, 144}}}};
  for (const VariantCase& c : cases) {
    Driver d({c.variant, 0, 0x0208, 0, true});
    ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
    auto formats = d.offeredFormats();
    ASSERT_EQ(formats.size(), c.sizes.size()) << c.variant;
    for (size_t i = 0; i < formats.size(); ++i) {
      const auto& b = formats[i].VideoInfoHeader.bmiHeader;
      EXPECT_EQ(b.biWidth, c.sizes[i].first);
      EXPECT_EQ(b.biHeight, c.sizes[i].second);
      EXPECT_EQ(b.biSizeImage, ULONG(b.biWidth * b.biHeight * 3));
      EXPECT_EQ(formats[i].DataRange.FormatSize, 296u);
    }
    // This is a copy of the last and smallest format, so the edits below do not touch the driver's
    // own table.
    KS_DATARANGE_VIDEO range = formats.back();
    ULONG needed = 0, returned = 0;
    // A buffer of just one ULONG is a question about size: the call succeeds and writes 152 there.
    // A buffer of 100 bytes is past that case but still too short for the format, so it fails.
    EXPECT_EQ(d.sc.dataIntersection(0, &range, &needed, 4, &returned), STATUS_SUCCESS);
    EXPECT_EQ(needed, 152u);
    EXPECT_EQ(returned, 4u);
    KS_DATAFORMAT_VIDEOINFOHEADER out{};
    EXPECT_EQ(d.sc.dataIntersection(0, &range, &out, 100, &returned), STATUS_BUFFER_TOO_SMALL);
    // The interval asked for must come back in the result. It counts units of 100 ns, so 666666 is
    // about 15 frames a second.
    range.VideoInfoHeader.AvgTimePerFrame = 666666;
    ASSERT_EQ(d.sc.dataIntersection(0, &range, &out, sizeof out, &returned), STATUS_SUCCESS);
    EXPECT_EQ(returned, 152u);
    EXPECT_EQ(out.VideoInfoHeader.AvgTimePerFrame, 666666);
    EXPECT_EQ(out.DataFormat.FormatSize, 152u);
    EXPECT_EQ(out.DataFormat.SampleSize, out.VideoInfoHeader.bmiHeader.biSizeImage);
    // A range whose largest output is a single pixel wider than the offered one no longer matches.
    range.ConfigCaps.MaxOutputSize.cx += 1;
    EXPECT_EQ(d.sc.dataIntersection(0, &range, &out, sizeof out, &returned), STATUS_NO_MATCH);
    d.shutdown();
  }
}

TEST(Settings, PropertyRangesAndTheCommandsTheySend) {
  rig::WriteNeutralSettings(0, 0, true);
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  struct Case {
    const GUID* set;
    ULONG id;
    LONG_K value;
    NTSTATUS expect;
  };
  // Values sit on and just past the bounds. The refused hue of 181 comes before the accepted -180,
  // and no later row touches hue, so -180 is what the read below must return.
  const Case cases[] = {
      {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_HUE, 181, STATUS_NOT_SUPPORTED},
      {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_HUE, -180, STATUS_SUCCESS},
      {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST, 129, STATUS_NOT_SUPPORTED},
      {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_GAMMA, 13, STATUS_SUCCESS},
      {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_GAMMA, 14, STATUS_NOT_SUPPORTED},
      {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_SHARPNESS, 20, STATUS_NOT_SUPPORTED},
      {&PROPSETID_VIDCAP_CAMERACONTROL, KSPROPERTY_CAMERACONTROL_EXPOSURE, 49, STATUS_NOT_SUPPORTED},
      {&PROPSETID_VIDCAP_CAMERACONTROL, KSPROPERTY_CAMERACONTROL_EXPOSURE, 50, STATUS_SUCCESS},
      {&PROPSETID_VIDCAP_CAMERACONTROL, KSPROPERTY_CAMERACONTROL_EXPOSURE, 121, STATUS_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    // The camera control set takes the same layout of value and flags, so one structure serves
    // both sets.
    KSPROPERTY_VIDEOPROCAMP_S p{};
    p.Value = c.value;
    p.Flags = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
    EXPECT_EQ(d.sc.setDeviceProperty(*c.set, c.id, &p, sizeof p), c.expect) << c.id << " " << c.value;
  }
  KSPROPERTY_VIDEOPROCAMP_S got{};
  ULONG returned = 0;
  ASSERT_EQ(d.sc.getDeviceProperty(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_HUE, &got, sizeof got,
                                   &returned),
            STATUS_SUCCESS);
  EXPECT_EQ(got.Value, -180);
  EXPECT_EQ(returned, 40u);
  auto commands = d.camera.commands();
  // Exposure travels as command 0x04 with the value as its second byte. The accepted 50 must be in
  // the log, and the refused 49 must never have reached the camera.
  EXPECT_NE(std::find(commands.begin(), commands.end(), std::make_pair(uint8_t(0x04), uint8_t(50))), commands.end());
  EXPECT_EQ(std::count(commands.begin(), commands.end(), std::make_pair(uint8_t(0x04), uint8_t(49))), 0);
  KSPROPERTY_VIDEOPROCAMP_S small{};
  // One byte less than the 40-byte structure is refused.
  EXPECT_NE(d.sc.getDeviceProperty(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_HUE, &small, 39, &returned),
            STATUS_SUCCESS);
  d.shutdown();
}

TEST(Settings, RegistryValuesAreClampedToTheirTablesOnLoad) {
  // Nothing deletes these values afterwards, so they go under a sensor index that the other tests
  // in this file do not use.
  const std::string key = rig::KeyFor(0, 3);
  rig::WriteValue(key, "Gamma", 99);
  rig::WriteValue(key, "Shadow", 4000);
  rig::WriteValue(key, "Highlight", -5);
  rig::WriteValue(key, "Hue", 500);
  rig::WriteValue(key, "AutoExposure", 2);
  Driver d({0, 3, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(640, 480), STATUS_SUCCESS);  // the open reads the key of sensor 3
  auto* dev = static_cast<qn7310c::CameraDevice*>(d.sc.deviceExtension());
  EXPECT_STREQ(dev->key, "\\Registry\\MACHINE\\SOFTWARE\\QN7310C_3");
  // The first four values land on the nearest end of their range, such as 4000 on 255 and -5 on 0.
  // An AutoExposure of 2 becomes 0.
  EXPECT_EQ(dev->settings.gamma, 13);
  EXPECT_EQ(dev->settings.shadow, 255);
  EXPECT_EQ(dev->settings.highlight, 0);
  EXPECT_EQ(dev->settings.hue, 180);
  EXPECT_EQ(dev->settings.autoExposure, 0);
  d.shutdown();
}

TEST(CameraControl, AutoWhiteBalanceOfTheSelfBalancingSensorGoesOverI2c) {
  rig::WriteNeutralSettings(1, 1, true);
  Driver d({1, 1, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(320, 240), STATUS_SUCCESS);
  KSPROPERTY_VIDEOPROCAMP_S p{};
  // Value alone switches the balance here, as Flags stays zero.
  p.Value = 1;
  ASSERT_EQ(d.sc.setDeviceProperty(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE, &p, sizeof p),
            STATUS_SUCCESS);
  EXPECT_EQ(d.camera.sensorRegister(0x13), 0x02);
  p.Value = 0;
  ASSERT_EQ(d.sc.setDeviceProperty(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE, &p, sizeof p),
            STATUS_SUCCESS);
  EXPECT_EQ(d.camera.sensorRegister(0x13), 0x00);
  // Turning the automatic balance off must also leave 0x80 in these two registers, besides
  // clearing 0x13.
  EXPECT_EQ(d.camera.sensorRegister(0x01), 0x80);
  EXPECT_EQ(d.camera.sensorRegister(0x02), 0x80);
  d.shutdown();
}

}  // namespace

namespace {
TEST(ColourPipeline, BilinearDemosaicMatchesAnIndependentOracleInEveryPhase) {
  // A small plane keeps the borders well represented: 36 of its 96 pixels lie on an edge, where
  // some neighbours are missing.
  const int w = 12, h = 8;
  std::vector<uint8_t> plane(w * h);
  uint32_t seed = 12345;
  // The fixed seed gives the same plane on every run. The top byte is taken because the low bits
  // of such a generator repeat after short periods.
  for (auto& v : plane) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  for (int phase = 0; phase < 4; ++phase) {
    std::vector<uint8_t> got(w * h * 3);
    qn7310c::DemosaicBilinear(plane.data(), w, h, phase, got.data());
    std::vector<uint8_t> expect = rig::Demosaic(plane, w, h, phase);
    // The output has three bytes a pixel, so byte 40 is pixel 13, column 1 of row 1, channel 1
    // (green). Rows count from the bottom of the picture, as the oracle writes them bottom-up.
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(int(got[i]), int(expect[i])) << "phase " << phase << " byte " << i << " pixel " << (i / 3) % w
                                             << "," << (i / 3) / w << " channel " << i % 3;
  }
}
}  // namespace
