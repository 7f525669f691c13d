// Device-level requests of the driver over the simulated bus and camera: opens with formats the
// driver does not offer, power changes, what the camera start sends, and the frame-size poll.
#include <algorithm>
#include <string>

#include "tests/driver/DriverRig.h"

namespace {

using rig::Driver;

// Each a 640 x 480 offer changed in one field the format check compares.
TEST(AdapterRequests, AnOpenWithAFormatThatIsNotOfferedIsAnInvalidParameter) {
  const struct {
    const char* what;
    void (*change)(KS_DATAFORMAT_VIDEOINFOHEADER&);
  } cases[] = {
      {"width", [](KS_DATAFORMAT_VIDEOINFOHEADER& f) { f.VideoInfoHeader.bmiHeader.biWidth = 352; }},
      {"height", [](KS_DATAFORMAT_VIDEOINFOHEADER& f) { f.VideoInfoHeader.bmiHeader.biHeight = 479; }},
      {"image size", [](KS_DATAFORMAT_VIDEOINFOHEADER& f) { f.VideoInfoHeader.bmiHeader.biSizeImage += 3; }},
      {"subformat", [](KS_DATAFORMAT_VIDEOINFOHEADER& f) { f.DataFormat.SubFormat.Data1 ^= 1; }},
      {"specifier", [](KS_DATAFORMAT_VIDEOINFOHEADER& f) { f.DataFormat.Specifier.Data1 ^= 1; }},
  };
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  const KS_DATARANGE_VIDEO offer = d.offeredFormats().at(0);
  for (const auto& c : cases) {
    KS_DATAFORMAT_VIDEOINFOHEADER format = rig::FormatOf(offer);
    c.change(format);
    EXPECT_EQ(d.sc.openStream(format), STATUS_INVALID_PARAMETER) << c.what;
    EXPECT_EQ(d.sc.streamObject(), nullptr) << c.what;
  }
  // The refusals left nothing open: the offer itself still opens.
  EXPECT_EQ(d.sc.openStream(rig::FormatOf(offer)), STATUS_SUCCESS);
  d.shutdown();
}

LONG_K ReadValue(const std::string& key, const char* name, LONG_K missing) {
  LONG_K value = missing;
  RTL_QUERY_REGISTRY_TABLE table[2];
  std::memset(table, 0, sizeof table);
  table[0].Flags = RTL_QUERY_REGISTRY_DIRECT | RTL_QUERY_REGISTRY_REQUIRED;
  table[0].Name = name;
  table[0].EntryContext = &value;
  if (!NT_SUCCESS(RtlQueryRegistryValues(RTL_REGISTRY_ABSOLUTE, key.c_str(), table, nullptr, nullptr))) return missing;
  return value;
}

// D0 -> D3 saves the settings, D3 -> D0 restores, D1 and D2 call nothing, and a state that is no
// device power state is refused and leaves the recorded one.
TEST(AdapterRequests, PowerChangesSaveRestoreAndRefuseAnUnknownState) {
  const std::string key = rig::KeyFor(0, 6);  // a key of its own: the test reads what is saved
  rig::WriteValue(key, "Brightness", 60);
  Driver d({0, 6, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(640, 480), STATUS_SUCCESS);  // the open finds sensor 6 and its key
  EXPECT_EQ(d.sc.closeStream(), STATUS_SUCCESS);
  auto* device = static_cast<qn7310c::CameraDevice*>(d.sc.deviceExtension());
  KSPROPERTY_VIDEOPROCAMP_S p{};
  p.Value = 123;
  p.Flags = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
  ASSERT_EQ(d.sc.setDeviceProperty(PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, &p, sizeof p),
            STATUS_SUCCESS);
  const struct {
    DEVICE_POWER_STATE to;
    NTSTATUS status;
    DEVICE_POWER_STATE recorded;
    LONG_K saved;  // "Brightness" in the registry afterwards
  } steps[] = {
      {PowerDeviceD1, STATUS_SUCCESS, PowerDeviceD1, 60},
      {PowerDeviceD3, STATUS_SUCCESS, PowerDeviceD3, 60},  // from D1: nothing saved
      {PowerDeviceD0, STATUS_SUCCESS, PowerDeviceD0, 60},  // from D3: restore
      {PowerDeviceD3, STATUS_SUCCESS, PowerDeviceD3, 123},  // from D0: saved
      {DEVICE_POWER_STATE(5), STATUS_INVALID_PARAMETER, PowerDeviceD3, 123},
      {PowerDeviceD2, STATUS_SUCCESS, PowerDeviceD2, 123},
      {PowerDeviceD0, STATUS_SUCCESS, PowerDeviceD0, 123},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "to D" << int(s.to) - 1);
    EXPECT_EQ(d.sc.changePowerState(s.to), s.status);
    EXPECT_EQ(device->powerState, s.recorded);
    EXPECT_EQ(ReadValue(key, "Brightness", -1), s.saved);
  }
  d.shutdown();
}

// The stream configuration command carries 0 (640 wide) or 2 (320 wide) plus quality x 8; a
// 320 x 240 stream starts the camera 320 wide unless QvgaByVga asks for 640 x 480 frames.
TEST(AdapterRequests, CameraStartSendsTheModeAndConfigurationOfTheStream) {
  const struct {
    int width, height, qvgaByVga;
    uint8_t mode, configuration;
  } cases[] = {{640, 480, 0, 0x05, 0x18}, {320, 240, 0, 0x06, 0x1A}, {320, 240, 1, 0x05, 0x18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " QvgaByVga " << c.qvgaByVga);
    rig::WriteNeutralSettings(0, 7, false);
    rig::WriteValue(rig::KeyFor(0, 7), "Quality", 3);
    rig::WriteValue(rig::KeyFor(0, 7), "QvgaByVga", c.qvgaByVga);
    Driver d({0, 7, 0x0208, 0, true});
    ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
    ASSERT_EQ(d.open(c.width, c.height), STATUS_SUCCESS);
    ASSERT_EQ(d.run(), STATUS_SUCCESS);
    const auto commands = d.camera.commands();
    const auto start = std::find(commands.begin(), commands.end(), std::make_pair(uint8_t(0x7C), uint8_t(0)));
    ASSERT_NE(start, commands.end());
    const auto mode = std::find_if(commands.begin(), start, [](const std::pair<uint8_t, uint8_t>& x) {
      return x.first == 0x05 || x.first == 0x06;
    });
    ASSERT_NE(mode, start);
    EXPECT_EQ(int(mode->first), int(c.mode));
    const auto configuration =
        std::find_if(start, commands.end(), [](const std::pair<uint8_t, uint8_t>& x) { return x.first == 0x7D; });
    ASSERT_NE(configuration, commands.end());
    EXPECT_EQ(int(configuration->second), int(c.configuration));
    d.shutdown();
  }
}

// LightFreq above 1 asks the camera: register 0x05 reading 1 means 50 Hz (LightFreq 0, command
// 0x02), anything else 60 Hz (LightFreq 1, command 0x03). 0 and 1 are sent as they stand, unasked;
// the stop saves what the start settled on.
TEST(AdapterRequests, CameraStartDetectsTheLightFrequencyWhenAskedTo) {
  const struct {
    LONG_K lightFreq;
    bool detects50Hz;
    bool asks;
    uint8_t command;
    LONG_K saved;
  } cases[] = {
      {2, true, true, 0x02, 0}, {2, false, true, 0x03, 1}, {1, true, false, 0x03, 1}, {0, false, false, 0x02, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "LightFreq " << c.lightFreq << ", register 0x05 " << c.detects50Hz);
    const std::string key = rig::KeyFor(0, 8);
    rig::WriteNeutralSettings(0, 8, false);
    rig::WriteValue(key, "LightFreq", c.lightFreq);
    Driver d({0, 8, 0x0208, 0, c.detects50Hz});
    ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
    ASSERT_EQ(d.open(640, 480), STATUS_SUCCESS);
    ASSERT_EQ(d.run(), STATUS_SUCCESS);
    const auto commands = d.camera.commands();
    const auto asked = std::count(commands.begin(), commands.end(), std::make_pair(uint8_t(0x95), uint8_t(0x05)));
    EXPECT_EQ(asked, c.asks ? 1 : 0);
    EXPECT_EQ(d.camera.countCommand(c.command), 1);
    EXPECT_EQ(d.camera.countCommand(c.command == 0x02 ? 0x03 : 0x02), 0);
    d.shutdown();
    EXPECT_EQ(ReadValue(key, "LightFreq", -1), c.saved);
  }
}

// A poll that sees the high byte before the low one (2 and 0) reads the low byte again: 0x258
// units of 512 bytes, the whole 307200-byte frame, not the 0x200 units the first pair says.
TEST(AdapterRequests, FrameSizePollReadsTheLowByteAgainAfterAHighByteAlone) {
  rig::WriteNeutralSettings(0, 0, false);
  Driver d({0, 0, 0x0208, 0, true});
  CameraFaults faults;
  faults.announceUnits = 0x258;
  faults.lowByteLagFrames = 3;
  d.camera.setFaults(faults);
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  ASSERT_EQ(d.open(640, 480), STATUS_SUCCESS);
  ASSERT_EQ(d.run(), STATUS_SUCCESS);
  const ULONG bytes = 640 * 480 * 3;
  for (int frame = 0; frame < 4; ++frame) {
    auto r = d.read(bytes);
    ASSERT_TRUE(d.sc.wait(*r->request, 60000)) << "waited for frame " << frame;
    EXPECT_EQ(r->request->status(), STATUS_SUCCESS);
    EXPECT_EQ(r->request->streamHeader()->DataUsed, bytes) << "frame " << frame;
  }
  // Every frame the driver took went over the pipe whole.
  EXPECT_GE(d.camera.framesSent(), 4);
  // Each try reads the low byte, then the high one; a high byte alone adds a read (the three
  // lagging frames, and any frame that comes between the two reads).
  const auto commands = d.camera.commands();
  const auto reads = [&](uint8_t reg) {
    return std::count(commands.begin(), commands.end(), std::make_pair(uint8_t(0x95), reg));
  };
  EXPECT_GE(reads(0x7E) - reads(0x7D), 3);
  d.shutdown();
}

}  // namespace
