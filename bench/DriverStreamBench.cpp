// Frames per second of the driver's capture path at 640 x 480 in real-time mode, and CPU time per
// delivered frame: for the whole process (camera encoder and bus included) and for the driver's
// own path alone (transfer assembly in the completion routines, decode and colour pipeline in
// its work items). The budget is 40 ms a frame at 25 fps; the goal is under 5 ms of CPU a frame.
//
// The driver's share is measured per thread: every thread's CPU time over the run, less the
// capture thread (the application side) and less the time the simulated camera spends inside its
// bulk calls on the bus thread, timed there with the thread CPU clock.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <vector>

#include "driver/CameraDevice.h"
#include "platform/usb/UsbPort.h"
#include "sim/camera/FrameEncoder.h"
#include "sim/camera/SimCamera.h"

namespace {

int64_t ThreadCpuNs(clockid_t clock) {
  timespec t{};
  if (clock_gettime(clock, &t) != 0) return -1;
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The CPU clock of any thread of this process by its id (what pthread_getcpuclockid builds).
clockid_t ThreadClock(pid_t tid) { return clockid_t((~clockid_t(tid) << 3) | 6); }

pid_t CurrentTid() { return pid_t(syscall(SYS_gettid)); }

// CPU time of every live thread of the process, by thread id.
std::map<pid_t, int64_t> ThreadTimes() {
  std::map<pid_t, int64_t> out;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    pid_t tid = pid_t(std::atoi(e->d_name));
    if (tid <= 0) continue;
    int64_t ns = ThreadCpuNs(ThreadClock(tid));
    if (ns >= 0) out[tid] = ns;
  }
  closedir(dir);
  return out;
}

// The camera on the bus, with the CPU time it spends in its own calls (frame encoding happens
// inside them) counted apart.
class TimedCamera : public UsbFunction {
 public:
  explicit TimedCamera(SimCamera& camera) : camera_(camera) {}
  std::vector<uint8_t> deviceDescriptor() override { return camera_.deviceDescriptor(); }
  std::vector<uint8_t> configurationDescriptor() override { return camera_.configurationDescriptor(); }
  UsbResult bulkOut(uint8_t endpoint, const uint8_t* data, size_t length) override {
    Span s(*this);
    return camera_.bulkOut(endpoint, data, length);
  }
  UsbResult bulkIn(uint8_t endpoint, uint8_t* data, size_t maxLength, size_t* transferred) override {
    busTid_ = CurrentTid();
    Span s(*this);
    return camera_.bulkIn(endpoint, data, maxLength, transferred);
  }
  void pipeAborted(uint8_t endpoint) override {
    Span s(*this);
    camera_.pipeAborted(endpoint);
  }
  void pipeReset(uint8_t endpoint) override {
    Span s(*this);
    camera_.pipeReset(endpoint);
  }
  int64_t cpuNs() const { return cpuNs_.load(); }
  pid_t busTid() const { return busTid_.load(); }

 private:
  struct Span {
    explicit Span(TimedCamera& c) : camera(c), start(ThreadCpuNs(CLOCK_THREAD_CPUTIME_ID)) {}
    ~Span() { camera.cpuNs_ += ThreadCpuNs(CLOCK_THREAD_CPUTIME_ID) - start; }
    TimedCamera& camera;
    int64_t start;
  };
  SimCamera& camera_;
  std::atomic<int64_t> cpuNs_{0};
  std::atomic<pid_t> busTid_{0};
};

}  // namespace

static void BM_Capture640x480(benchmark::State& state) {
  qnk::SetClockMode(qnk::ClockMode::Real);
  qnk::SleepMs(1);
  SimCamera camera({0, 0, 0x0208, 0, true});
  TimedCamera timed(camera);
  UsbPort port(&timed, UsbSpeed::High);
  qnk::StreamClass& sc = qnk::StreamClass::get();
  DRIVER_OBJECT driver{};
  qn7310c::DriverEntry(&driver, nullptr);
  if (!NT_SUCCESS(sc.initializeDevice(port.deviceObject()))) {
    state.SkipWithError("the camera did not start");
    return;
  }
  const auto* range = reinterpret_cast<const KS_DATARANGE_VIDEO*>(sc.streamDescriptor()->StreamInfo.StreamFormatsArray[0]);
  KS_DATAFORMAT_VIDEOINFOHEADER format{};
  format.DataFormat = range->DataRange;
  format.DataFormat.FormatSize = sizeof format;
  format.VideoInfoHeader = range->VideoInfoHeader;
  sc.openStream(format);
  sc.setState(KSSTATE_PAUSE);
  sc.setState(KSSTATE_RUN);
  const ULONG bytes = 640 * 480 * 3;
  // Reads stay queued the whole time, as a capture application keeps them: each one that completes
  // is handed back at once, so a frame never arrives with no read waiting.
  constexpr int kReadsInFlight = 3;
  std::vector<std::vector<uint8_t>> buffers(kReadsInFlight, std::vector<uint8_t>(bytes));
  std::deque<decltype(sc.submitRead(nullptr, 0))> reads;
  for (auto& buffer : buffers) reads.push_back(sc.submitRead(buffer.data(), bytes));
  long frames = 0;
  int next = 0;
  const pid_t self = CurrentTid();
  std::map<pid_t, int64_t> threads0 = ThreadTimes();
  int64_t camera0 = timed.cpuNs();
  std::clock_t cpu0 = std::clock();
  int64_t t0 = qnk::KernelTimeMs();
  for (auto _ : state) {
    auto read = reads.front();
    reads.pop_front();
    sc.wait(*read, 10000);
    frames += read->streamHeader()->DataUsed == bytes;
    reads.push_back(sc.submitRead(buffers[next].data(), bytes));
    next = (next + 1) % kReadsInFlight;
  }
  double seconds = double(qnk::KernelTimeMs() - t0) / 1000.0;
  double cpuMs = 1000.0 * double(std::clock() - cpu0) / CLOCKS_PER_SEC;
  double cameraMs = double(timed.cpuNs() - camera0) / 1e6;
  std::map<pid_t, int64_t> threads1 = ThreadTimes();
  double busMs = 0, workersMs = 0, appMs = 0;
  for (auto& [tid, ns] : threads1) {
    auto before = threads0.find(tid);
    double ms = double(ns - (before == threads0.end() ? 0 : before->second)) / 1e6;
    (tid == self ? appMs : tid == timed.busTid() ? busMs : workersMs) += ms;
  }
  // Every thread but the capture thread, less the camera: the bus thread with the driver's
  // completion routines (transfer assembly), the work-item pool and the timer engine.
  double completionsMs = busMs - cameraMs;
  double driverMs = completionsMs + workersMs;
  auto perFrame = [&](double ms) { return frames ? ms / double(frames) : 0; };
  state.counters["fps"] = seconds > 0 ? double(frames) / seconds : 0;
  state.counters["cpu_ms_per_frame"] = perFrame(cpuMs);
  state.counters["driver_cpu_ms_per_frame"] = perFrame(driverMs);
  state.counters["driver_bus_thread_ms_per_frame"] = perFrame(completionsMs);
  state.counters["driver_workers_ms_per_frame"] = perFrame(workersMs);
  state.counters["camera_cpu_ms_per_frame"] = perFrame(cameraMs);
  state.counters["app_cpu_ms_per_frame"] = perFrame(appMs);
  sc.setState(KSSTATE_STOP);
  for (auto& read : reads) sc.wait(*read, 10000);
  sc.forgetCompletedRequests();
  sc.closeStream();
  sc.uninitializeDevice();
}
BENCHMARK(BM_Capture640x480)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The driver's frame processing alone, on this thread: a 640 x 480 compressed camera frame
// through the same hook the stream calls (header check, decode, white balance, demosaic, colour
// transform, green filter, gains and gamma) under the default picture settings. Eight different
// frames in turn, as a stream brings them.
static void BM_ProcessFrame640x480(benchmark::State& state) {
  const int w = 640, h = 480;
  std::vector<std::vector<uint8_t>> frames;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::vector<uint8_t> plane(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        seed = seed * 1103515245u + 12345u;
        int v = (x * 255) / w / 2 + (y * 255) / h / 3 + ((x / 37 + y / 29) & 1) * 60 + int(seed >> 28) - 8;
        plane[size_t(y) * w + x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    std::vector<uint8_t> payload = FrameEncoder::encode(plane.data(), w, h, 0, 50);
    std::vector<uint8_t> frame((16 + payload.size() + 511) / 512 * 512, 0);
    const size_t units = (payload.size() + 511) / 512;
    frame[0] = 'Q';
    frame[1] = 'N';
    frame[4] = uint8_t(h / 8);
    frame[5] = uint8_t(w / 8);
    frame[6] = uint8_t(units >> 8);
    frame[7] = uint8_t(units);
    frame[13] = 50;
    std::copy(payload.begin(), payload.end(), frame.begin() + 16);
    frames.push_back(std::move(frame));
  }
  auto d = std::make_unique<qn7310c::CameraDevice>();
  std::vector<uint8_t> bayer(qn7310c::kPlaneBytes), client(size_t(w) * h * 3);
  d->bayerPlane = bayer.data();
  d->frameProcessing = true;
  d->width = w;
  d->height = h;
  qn7310c::Pipeline& p = d->pipe;
  // The settings' defaults.
  p.brightness = 60;
  p.contrast = 75;
  p.hue = 0;
  p.saturation = 80;
  p.sharpness = 3;
  p.gamma = 4;
  p.whiteBalance = 1;
  p.rGain = p.gGain = p.bGain = 128;
  p.badPixThreshold = 0;
  p.wbRMin = 40;
  p.wbRMax = 110;
  p.wbBMin = 35;
  p.wbBMax = 120;
  p.awbWhiteRange = 30;
  p.awbDebug = 0;
  p.currentR = p.currentB = 64;
  qn7310c::BuildToneTable(p.tone, 0, 128, 255);
  size_t next = 0;
  int64_t cpu = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& frame = frames[next++ % frames.size()];
    ULONG produced = 0;
    const int64_t t0 = ThreadCpuNs(CLOCK_THREAD_CPUTIME_ID);
    qn7310c::kCameraHooks.ProcessFrame(nullptr, d.get(), client.data(), ULONG(client.size()), frame.data(),
                                       ULONG(frame.size()), 1, &produced);
    cpu += ThreadCpuNs(CLOCK_THREAD_CPUTIME_ID) - t0;
    benchmark::DoNotOptimize(client.data());
  }
  state.counters["cpu_ms_per_frame"] = state.iterations() ? double(cpu) / 1e6 / double(state.iterations()) : 0;
}
BENCHMARK(BM_ProcessFrame640x480)->Unit(benchmark::kMillisecond);
