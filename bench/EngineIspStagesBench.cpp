// Megapixels per second of the second-generation engine's demosaic methods and filter stages,
// single-threaded, each registered next to the OpenCV routine that does the same kind of work
// on the same frame: cv::demosaicing for the methods, medianBlur on the Bayer planes for the
// raw outlier stages, filter2D + medianBlur for edge enhancement, bilateralFilter for the range
// filters, fastNlMeansDenoisingColored for the patch filters and GaussianBlur 3 x 3 for the
// fixed smoothings.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/isp/DemosaicStage.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/StageScript.h"
#include "platform/profile/ProfileCache.h"

#ifdef VYN_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#endif

namespace {

struct Size { int w, h; };
const Size kSizes[] = {{640, 480}, {2048, 1536}};

// A soft colour scene with noise and edges, mosaicked in phase 0.
std::vector<uint8_t> SceneRgb(int w, int h) {
  std::mt19937 rng(11);
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      for (int k = 0; k < 3; ++k) {
        const double x = double(c) / w, y = double(r) / h;
        double v = 128 + 80 * std::sin(9 * x + 3 * k) * std::cos(7 * y - k) + ((c / 37 + r / 29) % 2) * 30;
        v += int(rng() % 9) - 4;
        rgb[(static_cast<size_t>(r) * w + c) * 3 + k] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
  return rgb;
}

std::vector<uint8_t> Mosaic(const std::vector<uint8_t>& rgb, int w, int h) {
  static const int kChannel[4] = {2, 1, 1, 0};
  std::vector<uint8_t> raw(static_cast<size_t>(w) * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) raw[static_cast<size_t>(r) * w + c] = rgb[(static_cast<size_t>(r) * w + c) * 3 + kChannel[(r & 1) * 2 + (c & 1)]];
  return raw;
}

// The tuning section every stage reads, written once per benchmark.
class Settings {
 public:
  explicit Settings(const std::string& section) {
    char pattern[] = "/tmp/qnisp-stages-bench-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    std::ofstream(folder_ + "S.INI") << "[48]\n" << section;
    SetCurrentSettings(folder_ + "S.INI", "48");
  }
  ~Settings() {
    unlink((folder_ + "S.INI").c_str());
    rmdir(folder_.c_str());
  }

 private:
  std::string folder_;
};

void Rate(benchmark::State& state, const Size& s) {
  state.counters["MP/s"] = benchmark::Counter(double(s.w) * s.h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// One stage code on a fresh copy of the frame each iteration (the copy is outside the timing).
void RunCode(benchmark::State& state, int code, const std::string& settings, bool rawStage) {
  const Size s = kSizes[state.range(0)];
  Settings ini(settings);
  const std::vector<uint8_t> rgb0 = SceneRgb(s.w, s.h), raw0 = Mosaic(rgb0, s.w, s.h);
  std::vector<uint8_t> rgb = rgb0, raw = raw0;
  IPImageInfo info{};
  info.Width = s.w;
  info.Height = s.h;
  ISPContext ctx = MakeIspContext(&info, raw.data(), rgb.data());
  for (auto _ : state) {
    state.PauseTiming();
    if (rawStage) raw = raw0; else rgb = rgb0;
    state.ResumeTiming();
    {
      // One read of the settings files per call, as the image call reads them for all its stages.
      const qn::ProfileReadScope settingsRead;
      RunStage(ctx, code, 80, 0);
    }
    benchmark::DoNotOptimize(rgb.data());
    benchmark::DoNotOptimize(raw.data());
  }
  Rate(state, s);
}

void BM_Demosaic(benchmark::State& state, int method) {
  RunCode(state, 6, "CI=" + std::to_string(method) + "\n", false);
}

#ifdef VYN_HAVE_OPENCV
void BM_CvDemosaic(benchmark::State& state, int code) {
  const Size s = kSizes[state.range(0)];
  std::vector<uint8_t> raw = Mosaic(SceneRgb(s.w, s.h), s.w, s.h);
  cv::Mat in(s.h, s.w, CV_8UC1, raw.data()), out;
  for (auto _ : state) {
    cv::demosaicing(in, out, code);
    benchmark::DoNotOptimize(out.data);
  }
  Rate(state, s);
}

// Median 3 x 3 of each of the four Bayer planes, the outlier stages' kind of work.
void BM_CvBayerMedian(benchmark::State& state) {
  const Size s = kSizes[state.range(0)];
  std::vector<uint8_t> raw = Mosaic(SceneRgb(s.w, s.h), s.w, s.h);
  cv::Mat in(s.h, s.w, CV_8UC1, raw.data());
  cv::Mat planes[4], out[4];
  for (int i = 0; i < 4; ++i) planes[i].create(s.h / 2, s.w / 2, CV_8UC1);
  for (auto _ : state) {
    for (int r = 0; r < s.h; ++r)
      for (int c = 0; c < s.w; ++c) planes[(r & 1) * 2 + (c & 1)].at<uint8_t>(r / 2, c / 2) = in.at<uint8_t>(r, c);
    for (int i = 0; i < 4; ++i) cv::medianBlur(planes[i], out[i], 3);
    benchmark::DoNotOptimize(out[3].data);
  }
  Rate(state, s);
}

template <typename Fn>
void CvOnRgb(benchmark::State& state, Fn fn) {
  const Size s = kSizes[state.range(0)];
  std::vector<uint8_t> rgb = SceneRgb(s.w, s.h);
  cv::Mat in(s.h, s.w, CV_8UC3, rgb.data()), out;
  for (auto _ : state) {
    fn(in, out);
    benchmark::DoNotOptimize(out.data);
  }
  Rate(state, s);
}
#endif

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(0.3);
}

}  // namespace

// Demosaic methods, each beside its class in OpenCV.
#define ISP_METHOD(m) BENCHMARK_CAPTURE(BM_Demosaic, method##m, m)->Apply(Sizes);
ISP_METHOD(3)
#ifdef VYN_HAVE_OPENCV
BENCHMARK_CAPTURE(BM_CvDemosaic, bilinear, cv::COLOR_BayerBG2BGR)->Apply(Sizes);
#endif
ISP_METHOD(0) ISP_METHOD(1) ISP_METHOD(2) ISP_METHOD(4) ISP_METHOD(5) ISP_METHOD(6) ISP_METHOD(7) ISP_METHOD(8) ISP_METHOD(9)
#ifdef VYN_HAVE_OPENCV
BENCHMARK_CAPTURE(BM_CvDemosaic, vng, cv::COLOR_BayerBG2BGR_VNG)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_CvDemosaic, edgeAware, cv::COLOR_BayerBG2BGR_EA)->Apply(Sizes);
#endif

// Raw outlier stages beside median 3 x 3 of the Bayer planes.
BENCHMARK_CAPTURE(RunCode, clamp8_1, 1, "", true)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, clamp4_52, 52, "", true)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, median_75, 75, "", true)->Apply(Sizes);
#ifdef VYN_HAVE_OPENCV
BENCHMARK(BM_CvBayerMedian)->Apply(Sizes);
#endif

// Edge enhancement beside a 3 x 3 high-pass and a median.
BENCHMARK_CAPTURE(RunCode, edges_11, 11, "", false)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, edges_57, 57, "", false)->Apply(Sizes);
#ifdef VYN_HAVE_OPENCV
BENCHMARK_CAPTURE(CvOnRgb, filter2DMedian, [](const cv::Mat& in, cv::Mat& out) {
  static const cv::Mat k = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 8, -1, -1, -1, -1);
  cv::Mat e;
  cv::filter2D(in, e, -1, k);
  cv::medianBlur(e, out, 3);
})->Apply(Sizes);
#endif

// Range filters beside the bilateral filter of the same window.
BENCHMARK_CAPTURE(RunCode, range_18, 18, "", false)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, range_21, 21, "", false)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, range_37, 37, "", false)->Apply(Sizes);
#ifdef VYN_HAVE_OPENCV
BENCHMARK_CAPTURE(CvOnRgb, bilateral3, [](const cv::Mat& in, cv::Mat& out) { cv::bilateralFilter(in, out, 3, 20, 2); })->Apply(Sizes);
#endif
BENCHMARK_CAPTURE(RunCode, range_19, 19, "", false)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, range_22, 22, "", false)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, range_40, 40, "", false)->Apply(Sizes);
#ifdef VYN_HAVE_OPENCV
BENCHMARK_CAPTURE(CvOnRgb, bilateral5, [](const cv::Mat& in, cv::Mat& out) { cv::bilateralFilter(in, out, 5, 20, 2); })->Apply(Sizes);
#endif
BENCHMARK_CAPTURE(RunCode, range_20, 20, "", false)->Apply(Sizes);
#ifdef VYN_HAVE_OPENCV
BENCHMARK_CAPTURE(CvOnRgb, bilateral7, [](const cv::Mat& in, cv::Mat& out) { cv::bilateralFilter(in, out, 7, 20, 3); })->Apply(Sizes);
#endif

// Patch filters beside non-local means with a 3 x 3 template.
BENCHMARK_CAPTURE(RunCode, patch_26, 26, "", false)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, patch_24, 24, "", false)->Apply(Sizes);
#ifdef VYN_HAVE_OPENCV
BENCHMARK_CAPTURE(CvOnRgb, nlMeans3, [](const cv::Mat& in, cv::Mat& out) { cv::fastNlMeansDenoisingColored(in, out, 3, 3, 3, 3); })->Apply(Sizes);
#endif
BENCHMARK_CAPTURE(RunCode, patch_27, 27, "", false)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, patch_25, 25, "", false)->Apply(Sizes);
#ifdef VYN_HAVE_OPENCV
BENCHMARK_CAPTURE(CvOnRgb, nlMeans5, [](const cv::Mat& in, cv::Mat& out) { cv::fastNlMeansDenoisingColored(in, out, 3, 3, 3, 5); })->Apply(Sizes);
#endif

// Fixed and directional smoothings beside a 3 x 3 Gaussian.
BENCHMARK_CAPTURE(RunCode, binomial_23, 23, "", false)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, directional_58, 58, "", false)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, directional_59, 59, "", false)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, directional_76, 76, "", false)->Apply(Sizes);
#ifdef VYN_HAVE_OPENCV
BENCHMARK_CAPTURE(CvOnRgb, gauss3, [](const cv::Mat& in, cv::Mat& out) { cv::GaussianBlur(in, out, cv::Size(3, 3), 0); })->Apply(Sizes);
#endif
