// Nanoseconds per pixel of every demosaic method with a fast form, both engines, from the
// camera's smallest frame to a large still: a per-pixel cost that climbs with the frame points at
// cache or page-fault costs, one that falls at fixed per-call costs. Each size alternates ours with
// an OpenCV demosaic of the same frame (bilinear for the linear methods, VNG for the others), so
// the anchor's own curve shows what the machine's caches do to any demosaic of that size.
// The frame decoder's curve is FrameDecoderBench's BM_Scaling; scripts/bench scaling runs both.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "BayerFrame.h"
#include "engine/ip/demosaic/DemosaicBayer.h"
#include "engine/isp/DemosaicStage.h"
#include "engine/isp/IspSettings.h"

#ifdef VYN_HAVE_OPENCV
#include <opencv2/imgproc.hpp>

#include "bench/AlternatingRatio.h"

namespace {

int AnchorCode(bool linear) { return linear ? cv::COLOR_BayerBG2BGR : cv::COLOR_BayerBG2BGR_VNG; }

void PerPixel(benchmark::State& state, int w, int h) {
  const double pixels = double(w) * h;
  state.counters["ours_ns_per_px"] = state.counters["ours_us"] * 1000.0 / pixels;
  state.counters["anchor_ns_per_px"] = state.counters["anchor_us"] * 1000.0 / pixels;
}

// Arguments: method, width, height. The 14-bit plane the first engine takes, phase RGGB.
void BM_FirstEngine(benchmark::State& state) {
  cv::setNumThreads(1);
  const int32_t method = int32_t(state.range(0)), w = int32_t(state.range(1)), h = int32_t(state.range(2));
  std::vector<uint8_t> bytes = BayerTestFrame(w, h), out(bytes.size() * 3);
  std::vector<uint16_t> plane(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) plane[i] = uint16_t(bytes[i] << 6);
  const DemosaicRoutine routine = SelectDemosaicRoutine(method, 0, w, h);
  const cv::Mat src(h, w, CV_8UC1, bytes.data());
  cv::Mat dst;
  RunAlternating(
      state, [&] { routine(plane.data(), w, h, 0, 0, out.data()); benchmark::DoNotOptimize(out.data()); },
      [&] { cv::demosaicing(src, dst, AnchorCode(method == 4)); benchmark::DoNotOptimize(dst.data); });
  PerPixel(state, w, h);
}

// A master INI and a sensor INI whose tuning section picks the method.
struct StageSettings {
  explicit StageSettings(int method) {
    char pattern[] = "/tmp/qnisp-scaling-XXXXXX";
    folder = std::string(mkdtemp(pattern)) + "/";
    std::ofstream(folder + "QNISP.INI") << "[SensorType]\n1=Bench.INI\n";
    std::ofstream(folder + "Bench.INI") << "[48]\nCI=" << method << "\n";
    SetMasterIniPath(folder + "QNISP.INI");
    ChooseSettings(1, 48);
  }
  ~StageSettings() {
    unlink((folder + "QNISP.INI").c_str());
    unlink((folder + "Bench.INI").c_str());
    rmdir(folder.c_str());
  }
  std::string folder;
};

// Arguments: method, width, height. The whole demosaic stage (its setting, the border fill, the
// method), phase BGGR as OpenCV's code reads the frame.
void BM_SecondEngine(benchmark::State& state) {
  cv::setNumThreads(1);
  const int method = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
  StageSettings settings(method);
  std::vector<uint8_t> raw = BayerTestFrame(w, h), rgb(raw.size() * 3);
  IPImageInfo info{};
  info.Width = w;
  info.Height = h;
  info.BayerPhase = 2;
  info.SensorId = 1;
  ISPContext ctx = MakeIspContext(&info, raw.data(), rgb.data());
  const cv::Mat src(h, w, CV_8UC1, raw.data());
  cv::Mat dst;
  RunAlternating(
      state, [&] { DemosaicStage(ctx, 0); benchmark::DoNotOptimize(rgb.data()); },
      [&] { cv::demosaicing(src, dst, AnchorCode(method == 1)); benchmark::DoNotOptimize(dst.data); });
  PerPixel(state, w, h);
}

constexpr int kSizes[][2] = {{160, 120}, {320, 240}, {640, 480}, {1280, 1024}};

void Methods(benchmark::internal::Benchmark* b, std::initializer_list<int> methods) {
  for (int method : methods)
    for (const auto& size : kSizes) b->Args({method, size[0], size[1]});
  b->ArgNames({"method", "w", "h"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_FirstEngine)->Apply([](benchmark::internal::Benchmark* b) { Methods(b, {4, 14, 1, 11}); });
BENCHMARK(BM_SecondEngine)->Apply([](benchmark::internal::Benchmark* b) { Methods(b, {1, 9, 0, 6, 7, 8}); });

}  // namespace
#endif
