// libFuzzer target: the camera driver over the simulated kernel, bus and camera, driven by a random
// sequence of the requests a capture client and the stream class make: stream opens with offered
// and damaged formats, state changes, reads of any size, waits and cancels, device and stream
// property requests with buffers of any size and contents, data intersections, power changes,
// camera faults. Every request must complete exactly once, nothing may be left at the end, and
// the sanitizers must stay quiet. A request the driver never completes hangs the input, which
// libFuzzer's time-out reports.
//
// Making a camera and initialising the device on it costs far more than most inputs' requests, so
// one device life serves many inputs in a row: between two inputs the stream is stopped and
// closed, every read is awaited and checked, the camera's faults are cleared and the power goes
// back to D0, and nothing may be left pending or in flight, nor pool memory or IRPs beyond what the
// device held when it was initialised. A life ends when an input uninitialises the device, or
// after kInputsPerLife inputs, and is then checked for anything left behind; the next input's
// leading bytes choose the camera of the next life. An
// input may thus meet settings that an earlier input of its life changed: a finding that does not
// reproduce alone reproduces with DRIVER_FUZZ_FRESH_LIFE=1 set, which gives every input a life of
// its own, over the inputs that led to it.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "driver/CameraDevice.h"
#include "platform/usb/UsbPort.h"
#include "sim/camera/SimCamera.h"

namespace {

// The input read front to back, so that a mutation of a byte changes one request or argument;
// past its end every value reads as the lowest.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t remaining_bytes() const { return size_ - at_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  bool ConsumeBool() { return Byte() & 1; }
  template <typename T>
  T ConsumeIntegral() {
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v = T((uint64_t(v) << 8) | Byte());
    return v;
  }
  template <typename T = int>
  T ConsumeIntegralInRange(T low, T high) {
    const uint64_t span = uint64_t(high) - uint64_t(low);
    uint64_t v = 0;
    for (uint64_t left = span; left; left >>= 8) v = (v << 8) | Byte();
    return T(uint64_t(low) + (span == UINT64_MAX ? v : v % (span + 1)));
  }
  template <typename T>
  std::vector<T> ConsumeBytes(size_t n) {
    n = std::min(n, remaining_bytes());
    std::vector<T> out(data_ + at_, data_ + at_ + n);
    at_ += n;
    return out;
  }
  template <typename T>
  T PickValueInArray(std::initializer_list<T> values) {
    return values.begin()[ConsumeIntegralInRange<size_t>(0, values.size() - 1)];
  }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

constexpr int kMaxSteps = 24;
constexpr int kInputsPerLife = 64;
constexpr ULONG kMaxBuffer = 640 * 480 * 3 + 64;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "driver request fuzz: %s\n", what);
  std::abort();
}

struct Read {
  std::vector<uint8_t> buffer;
  std::shared_ptr<qnk::StreamRequest> request;
};

const GUID* PropertySet(Input& in, GUID& scratch) {
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return &PROPSETID_VIDCAP_VIDEOPROCAMP;
    case 1:
      return &PROPSETID_VIDCAP_CAMERACONTROL;
    case 2:
      return &qn7310c::kPrivatePropertySet;
    case 3:
      return &KSPROPSETID_Connection;
    case 4:
      return &PROPSETID_VIDCAP_DROPPEDFRAMES;
    default: {
      std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(sizeof scratch);
      bytes.resize(sizeof scratch);
      std::memcpy(&scratch, bytes.data(), sizeof scratch);
      return &scratch;
    }
  }
}

ULONG PropertyId(Input& in) {
  // Mostly ids the sets use (0-24 standard, 200-305 private), sometimes anything.
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      return in.ConsumeIntegralInRange<ULONG>(0, 24);
    case 1:
      return in.ConsumeIntegralInRange<ULONG>(195, 310);
    default:
      return in.ConsumeIntegral<ULONG>();
  }
}

// A buffer of a random size filled with random bytes; its size is exactly what is asked for, so
// that a read or write past it is seen.
std::vector<uint8_t> Buffer(Input& in, size_t limit) {
  const size_t size =
      in.ConsumeBool() ? in.ConsumeIntegralInRange<size_t>(0, 64) : in.ConsumeIntegralInRange<size_t>(0, limit);
  std::vector<uint8_t> out = in.ConsumeBytes<uint8_t>(size);
  out.resize(size, uint8_t(size));
  return out;
}

// A download (private id 303) reads as many bytes as its F1 asks for from the frame pipe. The
// camera is handed all of them, a few more, half of them or none, as the low bits of F2 choose, and
// sends them only while it does not stream: a download that runs dry, or that meets a streaming
// camera (a stream running, or one closed while running), waits on a frame pipe with nothing to
// send, and must still end.
void OfferDownload(SimCamera& camera, const std::vector<uint8_t>& property) {
  constexpr size_t kF1 = 28;  // after the KSPROPERTY head and F0
  constexpr size_t kF2 = kF1 + 4;
  if (property.size() < kF1 + 4) return;
  uint32_t bytes = 0, choice = 0;
  std::memcpy(&bytes, property.data() + kF1, 4);
  if (int32_t(bytes) <= 0 || bytes > qn7310c::kMaxDownloadBytes) return;
  if (property.size() >= kF2 + 4) std::memcpy(&choice, property.data() + kF2, 4);
  const uint32_t held[] = {bytes, bytes + 4, bytes / 2, 0};
  std::vector<uint8_t> data(held[choice & 3]);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
  camera.setDownloadData(std::move(data));
}

KS_DATAFORMAT_VIDEOINFOHEADER Format(Input& in, const HW_STREAM_DESCRIPTOR* d) {
  KS_DATAFORMAT_VIDEOINFOHEADER f;
  std::memset(&f, 0, sizeof f);
  if (d && d->StreamInfo.NumberOfFormatArrayEntries) {
    const ULONG i = in.ConsumeIntegralInRange<ULONG>(0, d->StreamInfo.NumberOfFormatArrayEntries - 1);
    const auto* range = reinterpret_cast<const KS_DATARANGE_VIDEO*>(d->StreamInfo.StreamFormatsArray[i]);
    f.DataFormat = range->DataRange;
    f.DataFormat.FormatSize = sizeof f;
    f.VideoInfoHeader = range->VideoInfoHeader;
  }
  // Now and then a few bytes of it changed.
  if (in.ConsumeBool()) {
    const int changes = in.ConsumeIntegralInRange(1, 4);
    for (int k = 0; k < changes; ++k)
      reinterpret_cast<uint8_t*>(&f)[in.ConsumeIntegralInRange<size_t>(0, sizeof f - 1)] =
          in.ConsumeIntegral<uint8_t>();
  }
  return f;
}

CameraFaults Faults(Input& in) {
  CameraFaults f;
  switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0:
      f.stallFramePipe = in.ConsumeIntegralInRange(1, 3);
      break;
    case 1:
      f.emptyTransfers = in.ConsumeIntegralInRange(1, 3);
      break;
    case 2:
      f.shortTransfers = in.ConsumeIntegralInRange(1, 3);
      break;
    case 3:
      f.badMagicFrames = 1;
      break;
    case 4:
      f.oversizeHeaderFrames = 1;
      break;
    case 5:
      f.overlongLengthFrames = 1;
      break;
    case 6:
      f.announceUnits = in.ConsumeIntegralInRange(1, 3000);
      break;
    case 7:
      f.markerFrames = 1;
      break;
    default:
      f.lowByteLagFrames = 1;
      break;
  }
  return f;
}

void RunSteps(Input& in, SimCamera& camera, qnk::StreamClass& sc, std::deque<Read>& reads, bool& initialised) {
  // Most inputs start where a client streams: an offered format open and running.
  if (in.ConsumeIntegralInRange(0, 3) != 0) {
    const HW_STREAM_DESCRIPTOR* d = sc.streamDescriptor();
    if (d && d->StreamInfo.NumberOfFormatArrayEntries) {
      const auto* range = reinterpret_cast<const KS_DATARANGE_VIDEO*>(
          d->StreamInfo
              .StreamFormatsArray[in.ConsumeIntegralInRange<ULONG>(0, d->StreamInfo.NumberOfFormatArrayEntries - 1)]);
      KS_DATAFORMAT_VIDEOINFOHEADER f;
      std::memset(&f, 0, sizeof f);
      f.DataFormat = range->DataRange;
      f.DataFormat.FormatSize = sizeof f;
      f.VideoInfoHeader = range->VideoInfoHeader;
      if (NT_SUCCESS(sc.openStream(f)) && NT_SUCCESS(sc.setState(KSSTATE_PAUSE))) sc.setState(KSSTATE_RUN);
    }
  }
  for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
    GUID scratch{};
    const int op = in.ConsumeIntegralInRange(0, 15);
    if (std::getenv("DRIVER_FUZZ_TRACE")) std::fprintf(stderr, "step %d: request %d\n", step, op);
    switch (op) {
      case 0:
        sc.openStream(Format(in, sc.streamDescriptor()));
        break;
      case 1: {
        static const KSSTATE kStates[] = {KSSTATE_STOP, KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN};
        if (sc.streamObject()) sc.setState(kStates[in.ConsumeIntegralInRange(0, 3)]);
        break;
      }
      case 2: {
        if (!sc.streamObject()) break;  // a read goes to an open stream only
        Read r;
        r.buffer.resize(in.ConsumeBool() ? in.ConsumeIntegralInRange<ULONG>(0, kMaxBuffer)
                                         : ULONG(in.PickValueInArray({160 * 120 * 3, 176 * 144 * 3, 320 * 240 * 3,
                                                                      352 * 288 * 3, 640 * 480 * 3})));
        r.request = sc.submitRead(r.buffer.data(), ULONG(r.buffer.size()));
        reads.push_back(std::move(r));
        break;
      }
      case 3:
        if (!reads.empty()) {
          sc.wait(*reads.front().request, in.ConsumeIntegralInRange(0, 300));
          if (reads.front().request->completed()) reads.pop_front();
        }
        break;
      case 4:
        if (!reads.empty()) sc.cancel(*reads[in.ConsumeIntegralInRange<size_t>(0, reads.size() - 1)].request);
        break;
      case 5:
      case 6:
      case 7: {
        if (op == 7 && !sc.streamObject()) break;
        const GUID* set = PropertySet(in, scratch);
        const ULONG id = PropertyId(in);
        std::vector<uint8_t> buffer = Buffer(in, op == 7 ? 256 : 4096);
        const ULONG size = ULONG(buffer.size());
        ULONG returned = 0;
        if (op == 6) {
          if (id == 303 && std::memcmp(set, &qn7310c::kPrivatePropertySet, sizeof(GUID)) == 0)
            OfferDownload(camera, buffer);
          sc.setDeviceProperty(*set, id, buffer.data(), size);
        } else {
          if (op == 5)
            sc.getDeviceProperty(*set, id, buffer.data(), size, &returned);
          else
            sc.getStreamProperty(*set, id, buffer.data(), size, &returned);
          Check(returned <= size, "a property get reports more bytes than its buffer holds");
        }
        break;
      }
      case 8: {
        KS_DATARANGE_VIDEO range;
        std::memset(&range, 0, sizeof range);
        const HW_STREAM_DESCRIPTOR* d = sc.streamDescriptor();
        if (d && d->StreamInfo.NumberOfFormatArrayEntries && in.ConsumeBool())
          range = *reinterpret_cast<const KS_DATARANGE_VIDEO*>(
              d->StreamInfo.StreamFormatsArray[in.ConsumeIntegralInRange<ULONG>(
                  0, d->StreamInfo.NumberOfFormatArrayEntries - 1)]);
        std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 8));
        for (size_t k = 0; k + 1 < bytes.size(); k += 2)
          reinterpret_cast<uint8_t*>(&range)[bytes[k] % sizeof range] = bytes[k + 1];
        range.DataRange.FormatSize = in.ConsumeBool() ? ULONG(sizeof range) : in.ConsumeIntegral<uint16_t>();
        // The range is read as far as its FormatSize says; give it that room.
        std::vector<uint8_t> rangeBytes(std::max<size_t>(sizeof range, range.DataRange.FormatSize), 0);
        std::memcpy(rangeBytes.data(), &range, sizeof range);
        std::vector<uint8_t> out = Buffer(in, 2 * sizeof(KS_DATAFORMAT_VIDEOINFOHEADER));
        ULONG returned = 0;
        sc.dataIntersection(in.ConsumeIntegralInRange<ULONG>(0, 2), rangeBytes.data(), out.data(), ULONG(out.size()),
                            &returned);
        break;
      }
      case 9:
        sc.changePowerState(DEVICE_POWER_STATE(in.ConsumeIntegralInRange(0, 6)));
        break;
      case 10:
        if (sc.streamObject()) sc.closeStream();
        break;
      case 11:
        if (sc.streamObject()) {
          const KS_DATAFORMAT_VIDEOINFOHEADER f = Format(in, sc.streamDescriptor());
          sc.formatRequest(in.ConsumeBool() ? SRB_PROPOSE_DATA_FORMAT : SRB_SET_DATA_FORMAT, &f);
        }
        break;
      case 12:
        if (sc.streamObject())
          sc.streamControl(in.PickValueInArray({SRB_GET_STREAM_STATE, SRB_OPEN_MASTER_CLOCK, SRB_CLOSE_MASTER_CLOCK,
                                                SRB_SET_STREAM_RATE, SRB_PROPOSE_STREAM_RATE, SRB_GET_DATA_FORMAT,
                                                SRB_BEGIN_FLUSH, SRB_END_FLUSH, SRB_UNKNOWN_STREAM_COMMAND}));
        break;
      case 13:
        if (sc.streamObject()) sc.indicateMasterClock(in.ConsumeBool());
        break;
      case 14:
        camera.setFaults(Faults(in));
        break;
      default:
        if (in.ConsumeIntegralInRange(0, 3) == 0) {
          if (sc.streamObject()) {
            sc.setState(KSSTATE_STOP);
            sc.closeStream();
          }
          sc.uninitializeDevice();
          initialised = false;
          return;  // the device is gone: nothing reaches the driver any more
        }
        break;
    }
  }
}

// On a memory file system where there is one: the driver saves its settings at every power-down
// and uninitialise, and a disk's flushes would cost more than the requests.
char gRegistryRoot[] = "/dev/shm/qn7310c-fuzz-XXXXXX";
char gRegistryRootOnDisk[] = "/tmp/qn7310c-fuzz-XXXXXX";
const char* gRegistry = nullptr;

// Pool blocks held, apart from the buffer of the last download (its tag "QnDl"), which the device
// keeps from one download request to the next.
size_t PoolHeldBetweenRequests() {
  constexpr ULONG kDownloadTag = 0x6C446E51;
  size_t held = 0;
  for (const qnk::PoolBlockInfo& block : qnk::PoolTracker::liveBlocks()) held += block.tag != kDownloadTag;
  return held;
}

// The camera on its port and the driver's device on it, with what the kernel layer held before.
struct DeviceLife {
  DeviceLife(const SimCamera::Config& config, UsbSpeed speed, size_t pool, int irps)
      : poolBefore(pool), irpsBefore(irps), camera(config), port(&camera, speed) {}
  size_t poolBefore;
  int irpsBefore;
  SimCamera camera;
  UsbPort port;
  bool initialised = false;
  int inputs = 0;
  // What the initialised device holds between inputs.
  size_t poolBetween = 0;
  int irpsBetween = 0;
};
std::unique_ptr<DeviceLife> gLife;

void EndLife() {
  qnk::StreamClass& sc = qnk::StreamClass::get();
  if (gLife->initialised) sc.uninitializeDevice();
  const size_t poolBefore = gLife->poolBefore;
  const int irpsBefore = gLife->irpsBefore;
  gLife.reset();
  Check(qnk::WorkItemsInFlight() == 0, "work items are left in flight after the device's life");
  Check(qnk::IrpsOutstanding() == irpsBefore, "IRPs are left outstanding after the device's life");
  Check(qnk::PoolTracker::outstanding() == poolBefore, "pool memory is left allocated after the device's life");
}

// At the end of the run: the last life ends as the others do, before the settings it saved go.
void EndRun() {
  if (gLife) EndLife();
  std::error_code ignored;
  if (gRegistry) std::filesystem::remove_all(gRegistry, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gRegistry = mkdtemp(gRegistryRoot);
  if (!gRegistry) gRegistry = mkdtemp(gRegistryRootOnDisk);
  if (!gRegistry) return 0;
  std::atexit(EndRun);  // the settings the driver saves live only for the run
  setenv("QN_REGISTRY_ROOT", gRegistry, 1);
  qnk::SleepMs(1);  // count this thread for the kernel clock before a bus thread starts
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  // The camera is read from every input, so that its steps start at the same byte, and used where
  // the input starts a life.
  SimCamera::Config config;
  config.variant = in.ConsumeIntegralInRange(0, 2);
  config.sensorIndex = in.ConsumeIntegralInRange(0, 2);
  config.firmware = in.PickValueInArray<uint16_t>({0x0208, 0x0403, 0x080A, 0x0C1D});
  config.bayerPhase = in.ConsumeIntegralInRange(0, 3);
  config.detects50Hz = in.ConsumeBool();
  const UsbSpeed speed = in.ConsumeBool() ? UsbSpeed::High : UsbSpeed::Full;
  qnk::StreamClass& sc = qnk::StreamClass::get();
  static bool entered = false;
  if (!entered) {
    static DRIVER_OBJECT driverObject{};
    Check(qn7310c::DriverEntry(&driverObject, nullptr) == STATUS_SUCCESS, "the driver entry failed");
    entered = true;
  }
  qnk::ClearViolations();
  sc.forgetCompletedRequests();
  if (!gLife) {
    gLife = std::make_unique<DeviceLife>(config, speed, qnk::PoolTracker::outstanding(), qnk::IrpsOutstanding());
    gLife->initialised = NT_SUCCESS(sc.initializeDevice(gLife->port.deviceObject()));
    gLife->poolBetween = PoolHeldBetweenRequests();
    gLife->irpsBetween = qnk::IrpsOutstanding();
  }
  std::deque<Read> reads;
  if (gLife->initialised) RunSteps(in, gLife->camera, sc, reads, gLife->initialised);
  if (sc.streamObject()) {
    sc.setState(KSSTATE_STOP);
    sc.closeStream();
  }
  // The stop and the close give back every read; what is still queued completes now at the latest.
  for (Read& r : reads) {
    Check(sc.wait(*r.request, 60000), "a read was never completed");
    Check(r.request->completions == 1, "a read was completed more than once");
  }
  reads.clear();
  Check(sc.pendingRequests() == 0, "requests are left pending");
  if (gLife->initialised) {
    // The next input meets a working camera at full power.
    gLife->camera.setFaults(CameraFaults{});
    sc.changePowerState(PowerDeviceD0);
    Check(qnk::WorkItemsInFlight() == 0, "work items are left in flight");
    Check(qnk::IrpsOutstanding() == gLife->irpsBetween, "IRPs are left outstanding");
    Check(PoolHeldBetweenRequests() == gLife->poolBetween, "pool memory is left allocated");
  }
  static const bool freshLives = std::getenv("DRIVER_FUZZ_FRESH_LIFE") != nullptr;
  if (!gLife->initialised || ++gLife->inputs >= kInputsPerLife || freshLives) EndLife();
  Check(qnk::ViolationCount() == 0, "the kernel layer saw a violation (a request completed twice, a lock misused)");
  sc.forgetCompletedRequests();
  return 0;
}
