// Each demosaic method of the first engine in MP/s at 1280 x 960 and 2560 x 1920, beside OpenCV's
// VNG and edge-aware demosaics of the same frame (bytes; OpenCV's VNG takes no 16-bit input).
// Single-threaded; run with --benchmark_enable_random_interleaving and repetitions so that
// ours and the anchors alternate.
#include <benchmark/benchmark.h>

#include <vector>

#include "BayerFrame.h"
#include "engine/ip/demosaic/DemosaicBayer.h"
#include "engine/ip/demosaic/DemosaicParams.h"

#ifdef VYN_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

std::vector<uint8_t> Frame(int32_t w, int32_t h) { return BayerTestFrame(w, h); }

void Rate(benchmark::State& state, int32_t w, int32_t h) {
  state.counters["MP/s"] = benchmark::Counter(double(w) * h * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_Method(benchmark::State& state) {
  const int32_t method = int32_t(state.range(0)), w = int32_t(state.range(1)), h = w * 3 / 4;
  SetDemosaicParams2(1.8, 0.2, 0, 1, 32767, 255, 0);
  SetDemosaicParams10(1.8, 0.2, 0, 1, 32767, 255, 0);
  SetDemosaicParams12(1.8, 0.2, 0, 1, 32767, 255, 0);
  const std::vector<uint8_t> raw = Frame(w, h);
  std::vector<uint16_t> source(raw.size()), plane;
  for (size_t i = 0; i < raw.size(); ++i) source[i] = uint16_t(raw[i] << 6);
  std::vector<uint8_t> out(raw.size() * 3);
  const DemosaicRoutine routine = SelectDemosaicRoutine(method, 0, w, h);
  for (auto _ : state) {
    if (method == 10) {  // method 10 smooths its input in place
      state.PauseTiming();
      plane = source;
      state.ResumeTiming();
    }
    routine(method == 10 ? plane.data() : source.data(), w, h, 0, 0, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  Rate(state, w, h);
}

void Methods(benchmark::internal::Benchmark* b) {
  for (int size : {1280, 2560})
    for (int method = 0; method <= 14; ++method) b->Args({method, size});
}
BENCHMARK(BM_Method)->Apply(Methods)->Unit(benchmark::kMillisecond)->ArgNames({"method", "width"});

#ifdef VYN_HAVE_OPENCV
void BM_OpenCv(benchmark::State& state) {
  cv::setNumThreads(1);
  const int code = state.range(0) == 0 ? cv::COLOR_BayerBG2BGR_VNG : cv::COLOR_BayerBG2BGR_EA;
  const int32_t w = int32_t(state.range(1)), h = w * 3 / 4;
  std::vector<uint8_t> raw = Frame(w, h);
  cv::Mat src(h, w, CV_8UC1, raw.data()), dst;
  for (auto _ : state) {
    cv::demosaicing(src, dst, code);
    benchmark::DoNotOptimize(dst.data);
  }
  Rate(state, w, h);
}
BENCHMARK(BM_OpenCv)
    ->Args({0, 1280})->Args({1, 1280})->Args({0, 2560})->Args({1, 2560})
    ->ArgNames({"ea", "width"})->Unit(benchmark::kMillisecond);
#endif

}  // namespace
