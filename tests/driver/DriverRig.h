// Drives the qn7310c driver the way the stream class and a capture application do, over the
// simulated USB bus and camera, with the settings in a private registry.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/CameraDevice.h"
#include "platform/usb/UsbPort.h"
#include "sim/camera/SimCamera.h"

namespace rig {

inline void UsePrivateRegistry() {
  static bool done = false;
  if (done) return;
  char pattern[] = "/tmp/qn7310c-tests-XXXXXX";
  const char* dir = mkdtemp(pattern);
  ASSERT_NE(dir, nullptr);
  setenv("QN_REGISTRY_ROOT", dir, 1);
  done = true;
}

inline std::string KeyFor(int variant, int sensor) {
  std::string key = "\\Registry\\MACHINE\\SOFTWARE\\QN7310";
  key += "CDB"[variant];
  if (sensor) key += "_" + std::to_string(sensor);
  return key;
}

inline void WriteValue(const std::string& key, const char* name, LONG_K value) {
  UsePrivateRegistry();
  RtlWriteRegistryValue(RTL_REGISTRY_ABSOLUTE, key.c_str(), name, REG_DWORD, &value, sizeof value);
}

// Settings under which the colour pipeline passes the demosaic through (the colour transform
// then only loses 1/64 of each channel); Quality 128 makes the camera send raw frames.
inline void WriteNeutralSettings(int variant, int sensor, bool raw) {
  const std::pair<const char*, LONG_K> values[] = {
      {"Brightness", 130}, {"Contrast", 64},     {"Hue", 90},        {"Saturation", 64}, {"Sharpness", 8},
      {"Gamma", 0},        {"WhiteBalance", 0},  {"R_Gain", 128},    {"G_Gain", 128},    {"B_Gain", 128},
      {"Shadow", 0},       {"Midtone", 128},     {"Highlight", 255}, {"BadPixThreshold", 0},
      {"QvgaByVga", 0},    {"Quality", raw ? 128 : 8}};
  for (auto& v : values) WriteValue(KeyFor(variant, sensor), v.first, v.second);
}

inline KS_DATAFORMAT_VIDEOINFOHEADER FormatOf(const KS_DATARANGE_VIDEO& range) {
  KS_DATAFORMAT_VIDEOINFOHEADER f;
  std::memset(&f, 0, sizeof f);
  f.DataFormat = range.DataRange;
  f.DataFormat.FormatSize = sizeof f;
  f.VideoInfoHeader = range.VideoInfoHeader;
  return f;
}

// Independent bilinear oracle: straight neighbours for green at red and blue sites, diagonal ones
// for the opposite colour, row or column neighbours at green sites; bottom-up B, G, R.
inline std::vector<uint8_t> Demosaic(const std::vector<uint8_t>& plane, int w, int h, int phase) {
  static const char kCells[4][5] = {"RGGB", "GRBG", "BGGR", "GBRG"};
  auto colour = [&](int x, int y) { return kCells[phase][(y & 1) * 2 + (x & 1)]; };
  auto mean = [&](int x, int y, const int (*offsets)[2], int n, char want) {
    int sum = 0, count = 0;
    for (int i = 0; i < n; ++i) {
      int xx = x + offsets[i][0], yy = y + offsets[i][1];
      if (xx < 0 || yy < 0 || xx >= w || yy >= h || colour(xx, yy) != want) continue;
      sum += plane[size_t(yy) * w + xx];
      ++count;
    }
    switch (count) {
      case 1: return sum;
      case 2: return (sum + 1) >> 1;
      case 3: return (sum + 2) / 3;
      case 4: return (sum + 2) >> 2;
      default: return -1;
    }
  };
  static const int kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  static const int kDiagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  static const int kRow[2][2] = {{-1, 0}, {1, 0}};
  static const int kColumn[2][2] = {{0, -1}, {0, 1}};
  std::vector<uint8_t> out(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int rgb[3];
      char own = colour(x, y);
      int v = plane[size_t(y) * w + x];
      if (own == 'G') {
        char rowColour = colour(x ^ 1, y);
        char columnColour = rowColour == 'R' ? 'B' : 'R';
        int a = mean(x, y, kRow, 2, rowColour), b = mean(x, y, kColumn, 2, columnColour);
        rgb[1] = v;
        rgb[rowColour == 'R' ? 0 : 2] = a;
        rgb[columnColour == 'R' ? 0 : 2] = b;
      } else {
        char other = own == 'R' ? 'B' : 'R';
        rgb[own == 'R' ? 0 : 2] = v;
        rgb[1] = mean(x, y, kStraight, 4, 'G');
        rgb[other == 'R' ? 0 : 2] = mean(x, y, kDiagonal, 4, other);
      }
      uint8_t* p = &out[(size_t(h - 1 - y) * w + x) * 3];
      p[0] = uint8_t(rgb[2]);
      p[1] = uint8_t(rgb[1]);
      p[2] = uint8_t(rgb[0]);
    }
  return out;
}

// Every second pixel of every second row: the exact factor-2 scaling.
inline std::vector<uint8_t> Halve(const std::vector<uint8_t>& bgr, int w, int h) {
  std::vector<uint8_t> out(size_t(w / 2) * (h / 2) * 3);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x)
      for (int c = 0; c < 3; ++c) out[(size_t(y) * (w / 2) + x) * 3 + c] = bgr[(size_t(2 * y) * w + 2 * x) * 3 + c];
  return out;
}

using Request = std::shared_ptr<qnk::StreamRequest>;

// The virtual clock counts a plain thread from its first wait: wait once before the bus thread
// starts, so that the test thread is never taken for idle.
struct CountedThread {
  CountedThread() { qnk::SleepMs(1); }
};

struct Driver {
  CountedThread counted;
  SimCamera camera;
  UsbPort port;
  qnk::StreamClass& sc = qnk::StreamClass::get();
  DRIVER_OBJECT driverObject{};
  size_t poolBefore = 0;
  int irpsBefore = 0;
  bool initialised = false;

  explicit Driver(const SimCamera::Config& config, UsbSpeed speed = UsbSpeed::High)
      : camera(config), port(&camera, speed) {
    UsePrivateRegistry();
    qnk::ClearViolations();
    qnk::ClearTrace();
    sc.forgetCompletedRequests();
    poolBefore = qnk::PoolTracker::outstanding();
    irpsBefore = qnk::IrpsOutstanding();
  }

  NTSTATUS initialise() {
    EXPECT_EQ(qn7310c::DriverEntry(&driverObject, nullptr), STATUS_SUCCESS);
    NTSTATUS status = sc.initializeDevice(port.deviceObject());
    initialised = NT_SUCCESS(status);
    return status;
  }

  std::vector<KS_DATARANGE_VIDEO> offeredFormats() {
    std::vector<KS_DATARANGE_VIDEO> out;
    const HW_STREAM_DESCRIPTOR* d = sc.streamDescriptor();
    if (!d) return out;
    for (ULONG i = 0; i < d->StreamInfo.NumberOfFormatArrayEntries; ++i)
      out.push_back(*reinterpret_cast<const KS_DATARANGE_VIDEO*>(d->StreamInfo.StreamFormatsArray[i]));
    return out;
  }

  NTSTATUS open(int width, int height) {
    for (const KS_DATARANGE_VIDEO& r : offeredFormats())
      if (r.VideoInfoHeader.bmiHeader.biWidth == width && r.VideoInfoHeader.bmiHeader.biHeight == height)
        return sc.openStream(FormatOf(r));
    ADD_FAILURE() << "no offered format " << width << "x" << height;
    return STATUS_NO_MATCH;
  }

  NTSTATUS run() {
    NTSTATUS s = sc.setState(KSSTATE_PAUSE);
    if (!NT_SUCCESS(s)) return s;
    return sc.setState(KSSTATE_RUN);
  }

  struct Read {
    std::vector<uint8_t> buffer;
    Request request;
  };
  std::unique_ptr<Read> read(ULONG bytes) {
    auto r = std::make_unique<Read>();
    r->buffer.assign(bytes, 0xCD);
    r->request = sc.submitRead(r->buffer.data(), bytes);
    return r;
  }

  // Stops, closes and uninitialises; then nothing of the driver may be left.
  void shutdown() {
    if (sc.streamObject()) {
      EXPECT_EQ(sc.setState(KSSTATE_STOP), STATUS_SUCCESS);
      EXPECT_EQ(sc.closeStream(), STATUS_SUCCESS);
    }
    if (initialised) {
      EXPECT_EQ(sc.uninitializeDevice(), STATUS_SUCCESS);
    }
    initialised = false;
    EXPECT_EQ(sc.pendingRequests(), 0);
    EXPECT_EQ(qnk::WorkItemsInFlight(), 0);
    EXPECT_EQ(qnk::IrpsOutstanding(), irpsBefore);
    EXPECT_EQ(qnk::PoolTracker::outstanding(), poolBefore) << qnk::PoolTracker::describeLeaks();
    EXPECT_EQ(qnk::ViolationCount(), 0);
    sc.forgetCompletedRequests();
  }
};

// The 40-byte structure of every id of the maker's private property set.
struct PrivateProperty {
  KSPROPERTY Property;
  ULONG F0, F1, F2, F3;
};

inline NTSTATUS SetPrivate(Driver& d, ULONG id, ULONG f1) {
  PrivateProperty p{};
  p.F1 = f1;
  return d.sc.setDeviceProperty(qn7310c::kPrivatePropertySet, id, &p, sizeof p);
}

// Asks with F1 given; the answer goes to `out` and its size to `returned` where they are given.
inline NTSTATUS GetPrivate(Driver& d, ULONG id, ULONG f1 = 0, PrivateProperty* out = nullptr,
                           ULONG* returned = nullptr) {
  PrivateProperty p{};
  p.F1 = f1;
  ULONG bytes = 0;
  NTSTATUS status = d.sc.getDeviceProperty(qn7310c::kPrivatePropertySet, id, &p, sizeof p, &bytes);
  if (out) *out = p;
  if (returned) *returned = bytes;
  return status;
}

}  // namespace rig
