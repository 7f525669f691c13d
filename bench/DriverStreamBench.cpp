// Frames per second of the driver's capture path at 640 x 480 in real-time mode, and the process
// CPU time per delivered frame (all threads: bus, transfer completions, work items). The budget
// is 40 ms a frame at 25 fps; the goal is under 5 ms of CPU a frame.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "driver/CameraDevice.h"
#include "platform/usb/UsbPort.h"
#include "sim/camera/SimCamera.h"

static void BM_Capture640x480(benchmark::State& state) {
  qnk::SetClockMode(qnk::ClockMode::Real);
  qnk::SleepMs(1);
  SimCamera camera({0, 0, 0x0208, 0, true});
  UsbPort port(&camera, UsbSpeed::High);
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
  std::vector<uint8_t> a(bytes), b(bytes);
  long frames = 0;
  std::clock_t cpu0 = std::clock();
  int64_t t0 = qnk::KernelTimeMs();
  for (auto _ : state) {
    // Two reads in flight, as a capture application keeps them.
    auto r1 = sc.submitRead(a.data(), bytes);
    auto r2 = sc.submitRead(b.data(), bytes);
    sc.wait(*r1, 10000);
    sc.wait(*r2, 10000);
    frames += (r1->streamHeader()->DataUsed == bytes) + (r2->streamHeader()->DataUsed == bytes);
    sc.forgetCompletedRequests();
  }
  double seconds = double(qnk::KernelTimeMs() - t0) / 1000.0;
  double cpuMs = 1000.0 * double(std::clock() - cpu0) / CLOCKS_PER_SEC;
  state.counters["fps"] = seconds > 0 ? double(frames) / seconds : 0;
  state.counters["cpu_ms_per_frame"] = frames ? cpuMs / double(frames) : 0;
  sc.setState(KSSTATE_STOP);
  sc.closeStream();
  sc.uninitializeDevice();
}
BENCHMARK(BM_Capture640x480)->Iterations(25)->Unit(benchmark::kMillisecond)->UseRealTime();
