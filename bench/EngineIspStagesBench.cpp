// Megapixels per second of the second-generation engine's demosaic methods and filter stages,
// single-threaded, each alternating in the same iterations with the OpenCV routine that does the
// same kind of work on the same frame, the ratio printed: cv::demosaicing for the methods, medianBlur on the Bayer planes for the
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

#include "bench/AlternatingRatio.h"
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

// The OpenCV work each stage is set beside.
enum class Anchor { kBilinear, kVng, kEdgeAware, kBayerMedian, kFilter2DMedian, kBilateral3, kBilateral5,
                    kBilateral7, kNlMeans3, kNlMeans5, kGauss3 };

#ifdef VYN_HAVE_OPENCV
// The anchor's inputs and outputs, made once per benchmark from the same scene as the stage's.
class AnchorWork {
 public:
  AnchorWork(Anchor anchor, const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& raw, const Size& s)
      : anchor_(anchor), rgb_(rgb), raw_(raw), rgbIn_(s.h, s.w, CV_8UC3, rgb_.data()),
        rawIn_(s.h, s.w, CV_8UC1, raw_.data()) {
    for (int i = 0; i < 4; ++i) planes_[i].create(s.h / 2, s.w / 2, CV_8UC1);
  }

  void Run() {
    switch (anchor_) {
      case Anchor::kBilinear: cv::demosaicing(rawIn_, out_, cv::COLOR_BayerBG2BGR); break;
      case Anchor::kVng: cv::demosaicing(rawIn_, out_, cv::COLOR_BayerBG2BGR_VNG); break;
      case Anchor::kEdgeAware: cv::demosaicing(rawIn_, out_, cv::COLOR_BayerBG2BGR_EA); break;
      case Anchor::kBayerMedian:
        // Median 3 x 3 of each of the four Bayer planes, the outlier stages' kind of work.
        for (int r = 0; r < rawIn_.rows; ++r)
          for (int c = 0; c < rawIn_.cols; ++c)
            planes_[(r & 1) * 2 + (c & 1)].at<uint8_t>(r / 2, c / 2) = rawIn_.at<uint8_t>(r, c);
        for (int i = 0; i < 4; ++i) cv::medianBlur(planes_[i], medians_[i], 3);
        out_ = medians_[3];
        break;
      case Anchor::kFilter2DMedian: {
        static const cv::Mat k = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 8, -1, -1, -1, -1);
        cv::filter2D(rgbIn_, edges_, -1, k);
        cv::medianBlur(edges_, out_, 3);
        break;
      }
      case Anchor::kBilateral3: cv::bilateralFilter(rgbIn_, out_, 3, 20, 2); break;
      case Anchor::kBilateral5: cv::bilateralFilter(rgbIn_, out_, 5, 20, 2); break;
      case Anchor::kBilateral7: cv::bilateralFilter(rgbIn_, out_, 7, 20, 3); break;
      case Anchor::kNlMeans3: cv::fastNlMeansDenoisingColored(rgbIn_, out_, 3, 3, 3, 3); break;
      case Anchor::kNlMeans5: cv::fastNlMeansDenoisingColored(rgbIn_, out_, 3, 3, 3, 5); break;
      case Anchor::kGauss3: cv::GaussianBlur(rgbIn_, out_, cv::Size(3, 3), 0); break;
    }
    benchmark::DoNotOptimize(out_.data);
  }

 private:
  Anchor anchor_;
  std::vector<uint8_t> rgb_, raw_;
  cv::Mat rgbIn_, rawIn_, planes_[4], medians_[4], edges_, out_;
};
#endif

// One stage code on a fresh copy of the frame each iteration (the copy is outside the timing),
// beside its anchor on the same scene in the same iterations, the ratio printed.
void RunCode(benchmark::State& state, int code, const std::string& settings, bool rawStage, Anchor anchor) {
  const Size s = kSizes[state.range(0)];
  Settings ini(settings);
  const std::vector<uint8_t> rgb0 = SceneRgb(s.w, s.h), raw0 = Mosaic(rgb0, s.w, s.h);
  std::vector<uint8_t> rgb = rgb0, raw = raw0;
  IPImageInfo info{};
  info.Width = s.w;
  info.Height = s.h;
  ISPContext ctx = MakeIspContext(&info, raw.data(), rgb.data());
  auto restore = [&] {
    if (rawStage) raw = raw0; else rgb = rgb0;
  };
  auto ours = [&] {
    {
      // One read of the settings files per call, as the image call reads them for all its stages.
      const qn::ProfileReadScope settingsRead;
      RunStage(ctx, code, 80, 0);
    }
    benchmark::DoNotOptimize(rgb.data());
    benchmark::DoNotOptimize(raw.data());
  };
#ifdef VYN_HAVE_OPENCV
  cv::setNumThreads(1);  // the engine runs on the caller's thread alone
  AnchorWork work(anchor, rgb0, raw0, s);
  RunAlternating(state, restore, ours, [&] { work.Run(); });
#else
  (void)anchor;
  for (auto _ : state) {
    state.PauseTiming();
    restore();
    state.ResumeTiming();
    ours();
  }
#endif
  Rate(state, s);
}

void BM_Demosaic(benchmark::State& state, int method, Anchor anchor) {
  RunCode(state, 6, "CI=" + std::to_string(method) + "\n", false, anchor);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(0.3);
}

}  // namespace

// Demosaic methods, each beside its class in OpenCV: the bilinear ones beside OpenCV's bilinear,
// the others beside its VNG and, for the record, its edge-aware one.
#define ISP_METHOD(m, anchor) BENCHMARK_CAPTURE(BM_Demosaic, method##m, m, Anchor::anchor)->Apply(Sizes);
ISP_METHOD(3, kBilinear) ISP_METHOD(1, kBilinear)
ISP_METHOD(0, kVng) ISP_METHOD(2, kVng) ISP_METHOD(4, kVng) ISP_METHOD(5, kVng) ISP_METHOD(6, kVng)
ISP_METHOD(7, kVng) ISP_METHOD(8, kVng) ISP_METHOD(9, kVng)
BENCHMARK_CAPTURE(BM_Demosaic, method9_edgeAware, 9, Anchor::kEdgeAware)->Apply(Sizes);

// Raw outlier stages beside median 3 x 3 of the Bayer planes.
BENCHMARK_CAPTURE(RunCode, clamp8_1, 1, "", true, Anchor::kBayerMedian)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, clamp4_52, 52, "", true, Anchor::kBayerMedian)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, median_75, 75, "", true, Anchor::kBayerMedian)->Apply(Sizes);

// Edge enhancement beside a 3 x 3 high-pass and a median.
BENCHMARK_CAPTURE(RunCode, edges_11, 11, "", false, Anchor::kFilter2DMedian)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, edges_57, 57, "", false, Anchor::kFilter2DMedian)->Apply(Sizes);

// Range filters beside the bilateral filter of the same window.
BENCHMARK_CAPTURE(RunCode, range_18, 18, "", false, Anchor::kBilateral3)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, range_21, 21, "", false, Anchor::kBilateral3)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, range_37, 37, "", false, Anchor::kBilateral3)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, range_19, 19, "", false, Anchor::kBilateral5)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, range_22, 22, "", false, Anchor::kBilateral5)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, range_40, 40, "", false, Anchor::kBilateral5)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, range_20, 20, "", false, Anchor::kBilateral7)->Apply(Sizes);

// Patch filters beside non-local means with a 3 x 3 template.
BENCHMARK_CAPTURE(RunCode, patch_26, 26, "", false, Anchor::kNlMeans3)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, patch_24, 24, "", false, Anchor::kNlMeans3)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, patch_27, 27, "", false, Anchor::kNlMeans5)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, patch_25, 25, "", false, Anchor::kNlMeans5)->Apply(Sizes);

// Fixed and directional smoothings beside a 3 x 3 Gaussian.
BENCHMARK_CAPTURE(RunCode, binomial_23, 23, "", false, Anchor::kGauss3)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, directional_58, 58, "", false, Anchor::kGauss3)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, directional_59, 59, "", false, Anchor::kGauss3)->Apply(Sizes);
BENCHMARK_CAPTURE(RunCode, directional_76, 76, "", false, Anchor::kGauss3)->Apply(Sizes);
