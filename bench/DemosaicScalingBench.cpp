// Nanoseconds per pixel of every demosaic method with a fast form, both engines, from the
// camera's smallest frame to a large still: a per-pixel cost that climbs with the frame points at
// cache or page-fault costs, one that falls at fixed per-call costs. Each size alternates ours with
// an OpenCV demosaic of the same frame (bilinear for the linear methods, VNG for the others), each
// side timed right after an untimed run of its own, so the anchor's own curve shows what the
// machine's caches do to any demosaic of that size. The second engine's stage also runs alone
// (BM_SecondEngineAlone), for its curve without the anchor's.
// The frame decoder's curve is FrameDecoderBench's BM_Scaling; scripts/bench scaling runs both.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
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
  std::vector<uint16_t> source(bytes.size()), plane;
  for (size_t i = 0; i < bytes.size(); ++i) source[i] = uint16_t(bytes[i] << 6);
  plane = source;
  const DemosaicRoutine routine = SelectDemosaicRoutine(method, 0, w, h);
  const cv::Mat src(h, w, CV_8UC1, bytes.data());
  cv::Mat dst;
  RunAlternatingWarm(
      state, [&] { if (method == 10) plane = source; },  // method 10 smooths its input in place
      [&] { routine(plane.data(), w, h, 0, 0, out.data()); benchmark::DoNotOptimize(out.data()); },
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

// A test frame of the given size and the stage's context on it, phase BGGR as OpenCV's code
// reads the frame.
struct StageFrame {
  StageFrame(int w, int h) : raw(BayerTestFrame(w, h)), rgb(raw.size() * 3) {
    info.Width = w;
    info.Height = h;
    info.BayerPhase = 2;
    info.SensorId = 1;
    ctx = MakeIspContext(&info, raw.data(), rgb.data());
  }
  StageFrame(const StageFrame&) = delete;
  StageFrame& operator=(const StageFrame&) = delete;
  std::vector<uint8_t> raw, rgb;
  IPImageInfo info{};
  ISPContext ctx;
};

// Arguments: method, width, height. The whole demosaic stage (its setting, the border fill, the
// method).
void BM_SecondEngine(benchmark::State& state) {
  cv::setNumThreads(1);
  const int method = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
  StageSettings settings(method);
  StageFrame frame(w, h);
  const cv::Mat src(h, w, CV_8UC1, frame.raw.data());
  cv::Mat dst;
  RunAlternatingWarm(
      state, [&] { DemosaicStage(frame.ctx, 0); benchmark::DoNotOptimize(frame.rgb.data()); },
      [&] { cv::demosaicing(src, dst, AnchorCode(method == 1)); benchmark::DoNotOptimize(dst.data); });
  PerPixel(state, w, h);
}

// The same stage with nothing run between its calls: its own curve, with no anchor in the run.
void BM_SecondEngineAlone(benchmark::State& state) {
  const int method = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
  StageSettings settings(method);
  StageFrame frame(w, h);
  double best = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    DemosaicStage(frame.ctx, 0);
    benchmark::DoNotOptimize(frame.rgb.data());
    best = std::min(best, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["ours_us"] = best;
  state.counters["ours_ns_per_px"] = best * 1000.0 / (double(w) * h);
}

constexpr int kSizes[][2] = {{160, 120}, {320, 240}, {640, 480}, {1280, 1024}};

void Methods(benchmark::internal::Benchmark* b, std::initializer_list<int> methods) {
  for (int method : methods)
    for (const auto& size : kSizes) b->Args({method, size[0], size[1]});
  b->ArgNames({"method", "w", "h"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_FirstEngine)->Apply([](benchmark::internal::Benchmark* b) { Methods(b, {4, 14, 1, 11, 0, 2, 3, 8, 9, 10, 13}); });
BENCHMARK(BM_SecondEngine)->Apply([](benchmark::internal::Benchmark* b) { Methods(b, {1, 9, 0, 6, 7, 8}); });
BENCHMARK(BM_SecondEngineAlone)->Apply([](benchmark::internal::Benchmark* b) { Methods(b, {1, 9, 0, 6, 7, 8}); });

}  // namespace
#endif
