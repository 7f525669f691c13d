// Throughput of the first-generation engine on a 1280 x 960 frame: the whole pipeline with the
// default settings, and the demosaic methods beside OpenCV's bilinear and VNG demosaics.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "BayerFrame.h"
#include "engine/ip/EngineState.h"
#include "engine/ip/ImageExport.h"
#include "engine/ip/demosaic/DemosaicBilinear.h"
#include "engine/ip/demosaic/DemosaicGradientWeighted.h"

#ifdef VYN_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {
constexpr int32_t kWidth = 1280, kHeight = 960;

std::vector<uint8_t> TestFrame() { return BayerTestFrame(kWidth, kHeight); }

std::vector<uint16_t> TestPlane() {
  std::vector<uint8_t> raw = TestFrame();
  std::vector<uint16_t> plane(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) plane[i] = static_cast<uint16_t>(raw[i] * 16383 / 255);
  return plane;
}

void SetPixelRate(benchmark::State& state) {
  state.counters["MPix/s"] =
      benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_Pipeline(benchmark::State& state) {
  char folder[] = "/tmp/qn-ip-bench-XXXXXX";
  if (!mkdtemp(folder)) return state.SkipWithError("no temporary folder");
  AttachEngine(folder);
  setenv("QN_REGISTRY_ROOT", folder, 1);
  const std::vector<uint8_t> frame = TestFrame();
  std::vector<uint8_t> raw, rgb(size_t(kWidth) * kHeight * 3);
  IPImageInfo info = {};
  info.Width = kWidth;
  info.Height = kHeight;
  info.SensorId = 1;
  for (auto _ : state) {
    raw = frame;  // the engine uses the raw frame as scratch
    ProcessImageToBuffer(ExportKind{"SOFTWARE\\QN7310C", true, 90}, &info, raw.data(), rgb.data());
    benchmark::DoNotOptimize(rgb.data());
  }
  SetPixelRate(state);
  rmdir(folder);
}
BENCHMARK(BM_Pipeline)->Unit(benchmark::kMillisecond);

template <void (*Routine)(uint16_t*, int32_t, int32_t, int32_t, int32_t, uint8_t*)>
void BM_Demosaic(benchmark::State& state) {
  std::vector<uint16_t> plane = TestPlane();
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
  for (auto _ : state) {
    Routine(plane.data(), kWidth, kHeight, 0, 0, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  SetPixelRate(state);
}
BENCHMARK_TEMPLATE(BM_Demosaic, DemosaicM4_RGGB)->Name("BM_DemosaicBilinear")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Demosaic, DemosaicGradientWeighted_RGGB)
    ->Name("BM_DemosaicGradientWeighted")
    ->Unit(benchmark::kMillisecond);

#ifdef VYN_HAVE_OPENCV
// OpenCV's demosaics on the same frame: bilinear on the 16-bit plane and on the bytes, VNG
// (bytes only). Single thread, so that the comparison is per core.
void BM_OpenCv(benchmark::State& state, int code, bool sixteenBit) {
  cv::setNumThreads(1);
  std::vector<uint16_t> plane = TestPlane();
  std::vector<uint8_t> bytes = TestFrame();
  cv::Mat src = sixteenBit ? cv::Mat(kHeight, kWidth, CV_16UC1, plane.data()) : cv::Mat(kHeight, kWidth, CV_8UC1, bytes.data());
  cv::Mat dst;
  for (auto _ : state) {
    cv::demosaicing(src, dst, code);
    benchmark::DoNotOptimize(dst.data);
  }
  SetPixelRate(state);
}
BENCHMARK_CAPTURE(BM_OpenCv, Bilinear16, cv::COLOR_BayerBG2BGR, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCv, Bilinear8, cv::COLOR_BayerBG2BGR, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCv, Vng8, cv::COLOR_BayerBG2BGR_VNG, false)->Unit(benchmark::kMillisecond);
#endif
}  // namespace
