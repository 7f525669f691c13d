// Each demosaic method of the first engine at 1280 x 960 and 2560 x 1920 against OpenCV's VNG
// demosaic of the same frame (bytes; OpenCV's VNG takes no 16-bit input), and methods 0 and 3
// also against its edge-aware demosaic. Ours and the anchor alternate in every iteration, single
// threaded; the counters give the best time of each side, their ratio and our MP/s.
#include <benchmark/benchmark.h>

#include <vector>

#include "BayerFrame.h"
#include "engine/ip/demosaic/DemosaicBayer.h"
#include "engine/ip/demosaic/DemosaicParams.h"

#ifdef VYN_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/AlternatingRatio.h"

namespace {

// Arguments: method, frame width (height 3/4 of it), anchor (0 VNG, 1 edge-aware).
void BM_MethodVsOpenCv(benchmark::State& state) {
  cv::setNumThreads(1);
  const int32_t method = int32_t(state.range(0)), w = int32_t(state.range(1)), h = w * 3 / 4;
  const int code = state.range(2) == 0 ? cv::COLOR_BayerBG2BGR_VNG : cv::COLOR_BayerBG2BGR_EA;
  SetDemosaicParams2(1.8, 0.2, 0, 1, 32767, 255, 0);
  SetDemosaicParams10(1.8, 0.2, 0, 1, 32767, 255, 0);
  SetDemosaicParams12(1.8, 0.2, 0, 1, 32767, 255, 0);
  std::vector<uint8_t> bytes = BayerTestFrame(w, h), out(bytes.size() * 3);
  std::vector<uint16_t> source(bytes.size()), plane;
  for (size_t i = 0; i < bytes.size(); ++i) source[i] = uint16_t(bytes[i] << 6);
  plane = source;
  const DemosaicRoutine routine = SelectDemosaicRoutine(method, 0, w, h);
  const cv::Mat src(h, w, CV_8UC1, bytes.data());
  cv::Mat dst;
  RunAlternating(
      state, [&] { if (method == 10) plane = source; },  // method 10 smooths its input in place
      [&] { routine(plane.data(), w, h, 0, 0, out.data()); benchmark::DoNotOptimize(out.data()); },
      [&] { cv::demosaicing(src, dst, code); benchmark::DoNotOptimize(dst.data); });
  state.counters["ours_MP_per_s"] = double(w) * h / state.counters["ours_us"];
}

void Methods(benchmark::internal::Benchmark* b) {
  for (int width : {1280, 2560})
    for (int method = 0; method <= 14; ++method) {
      b->Args({method, width, 0});
      if (method == 0 || method == 3) b->Args({method, width, 1});
    }
  b->ArgNames({"method", "width", "ea"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_MethodVsOpenCv)->Apply(Methods);

}  // namespace
#endif
