// Throughput of the first-generation engine: the whole pipeline with the default settings, the
// demosaic methods beside OpenCV's bilinear and VNG demosaics, method 11 also beside its whole work
// assembled from OpenCV operations, and ratios from alternating runs of the engine and its anchor
// on the same frame at several sizes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BayerFrame.h"
#include "engine/ip/EngineState.h"
#include "engine/ip/ImageExport.h"
#include "engine/ip/demosaic/DemosaicBilinear.h"
#include "engine/ip/demosaic/DemosaicGradientWeighted.h"
#include "engine/ip/demosaic/CandidateLabAvx512.h"
#include "engine/ip/demosaic/DemosaicVngHomogeneity.h"
#include "engine/ip/demosaic/InterpolatedLabAvx512.h"
#include "platform/registry/Registry.h"

#ifdef VYN_HAVE_OPENCV
#include "bench/AlternatingRatio.h"
#include "bench/VngHomogeneityAnchor.h"
#include <opencv2/imgproc.hpp>
#endif

namespace {
constexpr int32_t kWidth = 1280, kHeight = 960;

// A deterministic frame with ramps, waves and edges, as an RGGB mosaic of bytes.
std::vector<uint8_t> TestFrame(int32_t width = kWidth, int32_t height = kHeight) { return BayerTestFrame(width, height); }

std::vector<uint16_t> TestPlane(int32_t width = kWidth, int32_t height = kHeight) {
  std::vector<uint8_t> raw = TestFrame(width, height);
  std::vector<uint16_t> plane(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) plane[i] = static_cast<uint16_t>(raw[i] * 16383 / 255);
  return plane;
}

void SetPixelRate(benchmark::State& state) {
  state.counters["MPix/s"] =
      benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// An engine folder with its INI files and registry: the master INI names the sensor INI, which
// holds `sensorSection`; the image key's debug flags are `debugFlags`.
class EngineFolder {
 public:
  EngineFolder(const std::string& sensorSection, uint32_t debugFlags) {
    char pattern[] = "/tmp/qn-ip-bench-XXXXXX";
    folder_ = mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("/tmp/");
    std::ofstream(folder_ + "QN7310.INI") << "[SensorType]\n1=Bench.ini\n";
    std::ofstream(folder_ + "Bench.ini") << "[1]\n" << sensorSection;
    setenv("QN_REGISTRY_ROOT", (folder_ + "registry").c_str(), 1);
    QnRegistryReload();
    HKEY key = nullptr;
    // The engine reads a caller's key with "_<sensor id>" appended.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kImageKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      RegSetValueExA(key, "BAR_AWBDebug", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&debugFlags), sizeof debugFlags);
      RegCloseKey(key);
    }
    AttachEngine(folder_);
  }
  ~EngineFolder() { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  static constexpr const char* kKey = "SOFTWARE\\QN7310C";
  static constexpr const char* kImageKey = "SOFTWARE\\QN7310C_1";

 private:
  std::string folder_;
};

void BM_Pipeline(benchmark::State& state) {
  char folder[] = "/tmp/qn-ip-bench-XXXXXX";
  if (!mkdtemp(folder)) return state.SkipWithError("no temporary folder");
  AttachEngine(folder);
  setenv("QN_REGISTRY_ROOT", folder, 1);
  QnRegistryReload();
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

// Frame sizes of the ratio runs: the camera's smallest, its main size, and a large still.
void FrameSizes(benchmark::internal::Benchmark* b) {
  b->Args({160, 120})->Args({640, 480})->Args({1280, 1024})->Unit(benchmark::kMicrosecond);
}

// A demosaic method against an OpenCV demosaic of the 8-bit mosaic the plane was made from.
void BM_RatioDemosaic(benchmark::State& state, void (*routine)(uint16_t*, int32_t, int32_t, int32_t, int32_t, uint8_t*),
                      int anchorCode) {
  cv::setNumThreads(1);
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  std::vector<uint16_t> plane = TestPlane(w, h);
  std::vector<uint8_t> bytes = TestFrame(w, h), out(size_t(w) * h * 3);
  const cv::Mat src(h, w, CV_8UC1, bytes.data());
  cv::Mat dst;
  const homogeneity::CandidateLabCounts before = homogeneity::CandidateLabCountsSoFar();
  const homogeneity::ImageLabCounts imageBefore = homogeneity::ImageLabCountsSoFar();
  RunAlternatingWarm(
      state, [&] { routine(plane.data(), w, h, 0, 0, out.data()); benchmark::DoNotOptimize(out.data()); },
      [&] { cv::demosaicing(src, dst, anchorCode); benchmark::DoNotOptimize(dst.data); });
  state.counters["ours_ns_per_pixel"] = state.counters["ours_us"] * 1000.0 / (double(w) * h);
  // Method 11: the share of its candidates' Lab values that the polynomials left to the table.
  const homogeneity::CandidateLabCounts after = homogeneity::CandidateLabCountsSoFar();
  if (after.values > before.values)
    state.counters["lab_looked_up_percent"] =
        100.0 * double(after.lookedUp - before.lookedUp) / double(after.values - before.values);
  // And of the image's Lab values.
  const homogeneity::ImageLabCounts imageAfter = homogeneity::ImageLabCountsSoFar();
  if (imageAfter.values > imageBefore.values)
    state.counters["image_lab_looked_up_percent"] = 100.0 * double(imageAfter.lookedUp - imageBefore.lookedUp) /
                                                    double(imageAfter.values - imageBefore.values);
}
BENCHMARK_CAPTURE(BM_RatioDemosaic, BilinearVsOpenCvBilinear, DemosaicM4_RGGB, cv::COLOR_BayerBG2BGR)
    ->Apply(FrameSizes);
BENCHMARK_CAPTURE(BM_RatioDemosaic, GradientWeightedVsOpenCvVng, DemosaicGradientWeighted_RGGB,
                  cv::COLOR_BayerBG2BGR_VNG)
    ->Apply(FrameSizes);
// Kept for the record: OpenCV's VNG does one of method 11's stages, not the choice after it, so this
// ratio sets the whole method against a part of its work. BM_RatioVngHomogeneityVsAssembledAnchor
// sets it against all of it.
BENCHMARK_CAPTURE(BM_RatioDemosaic, VngHomogeneityVsOpenCvVng, DemosaicVngHomogeneity_RGGB, cv::COLOR_BayerBG2BGR_VNG)
    ->Apply(FrameSizes);

// Method 11 against the same work assembled from OpenCV operations: the VNG line above sets it
// against one of its stages only. VngHomogeneityAnchor.h says which operation stands for which
// stage and how they differ. The anchor's bytes are not ours, but they must come near them inside
// the ring of three that ours leaves to its interpolation: a mean difference of more than two
// levels there would say that the anchor no longer does the method's work.
void BM_RatioVngHomogeneityVsAssembledAnchor(benchmark::State& state) {
  cv::setNumThreads(1);
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  std::vector<uint16_t> plane = TestPlane(w, h);
  std::vector<uint8_t> bytes = TestFrame(w, h), out(size_t(w) * h * 3), anchorOut(out.size());
  VngHomogeneityAnchor anchor(plane.data(), bytes.data(), w, h);
  RunAlternatingWarm(
      state,
      [&] {
        DemosaicVngHomogeneity_RGGB(plane.data(), w, h, 0, 0, out.data());
        benchmark::DoNotOptimize(out.data());
      },
      [&] { anchor.Run(anchorOut.data()); benchmark::DoNotOptimize(anchorOut.data()); });
  state.counters["ours_ns_per_pixel"] = state.counters["ours_us"] * 1000.0 / (double(w) * h);
  double difference = 0;
  for (int32_t r = 3; r < h - 3; ++r)
    for (size_t i = 9; i < size_t(w - 3) * 3; ++i)
      difference += std::abs(int(out[size_t(r) * w * 3 + i]) - int(anchorOut[size_t(r) * w * 3 + i]));
  difference /= double(h - 6) * (w - 6) * 3;
  state.counters["mean_abs_diff"] = difference;
  if (difference > 2.0) state.SkipWithError("the assembled anchor's output is far from method 11's");
}
// Long enough for a dozen alternations at the largest size.
BENCHMARK(BM_RatioVngHomogeneityVsAssembledAnchor)->Apply(FrameSizes)->MinTime(2);

// Where the assembled anchor's time goes: the best time of each of its stages, in microseconds and
// as a share of OpenCV's VNG alone, which runs in turn with it (and method 11, for its share).
void BM_AssembledAnchorStages(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  cv::setNumThreads(1);
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  std::vector<uint16_t> plane = TestPlane(w, h);
  std::vector<uint8_t> bytes = TestFrame(w, h), out(size_t(w) * h * 3);
  VngHomogeneityAnchor anchor(plane.data(), bytes.data(), w, h);
  const cv::Mat src(h, w, CV_8UC1, bytes.data());
  cv::Mat vng;
  double best[VngHomogeneityAnchor::kStages], bestVng = 1e300, bestOurs = 1e300;
  std::fill(std::begin(best), std::end(best), 1e300);
  auto micros = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
  };
  for (auto _ : state) {
    double stages[VngHomogeneityAnchor::kStages] = {};
    anchor.Run(out.data(), stages);
    for (int s = 0; s < VngHomogeneityAnchor::kStages; ++s) best[s] = std::min(best[s], stages[s]);
    const auto t0 = Clock::now();
    cv::demosaicing(src, vng, cv::COLOR_BayerBG2BGR_VNG);
    const auto t1 = Clock::now();
    DemosaicVngHomogeneity_RGGB(plane.data(), w, h, 0, 0, out.data());
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(out.data());
    bestVng = std::min(bestVng, micros(t0, t1));
    bestOurs = std::min(bestOurs, micros(t1, t2));
  }
  state.counters["opencv_vng_us"] = bestVng;
  state.counters["ours_per_vng"] = bestOurs / bestVng;
  double sum = 0;
  for (int s = 0; s < VngHomogeneityAnchor::kStages; ++s) {
    state.counters[std::string(VngHomogeneityAnchor::kStageNames[s]) + "_per_vng"] = best[s] / bestVng;
    sum += best[s];
  }
  state.counters["stages_per_vng"] = sum / bestVng;
}
BENCHMARK(BM_AssembledAnchorStages)->Args({640, 480})->Args({1280, 1024})->Unit(benchmark::kMicrosecond)->MinTime(1);

// The whole buffer export (IP_pRGB24_Ex) with the bilinear method and the colour steps off,
// against OpenCV's bilinear demosaic of the same frame.
void BM_RatioBufferCallBilinearNoColourSteps(benchmark::State& state) {
  cv::setNumThreads(1);
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  EngineFolder folder("PH_BAR_INTERPOLATE=4\n", kDebugSkipColourChain | kDebugSkipAfterCrop);
  const std::vector<uint8_t> frame = TestFrame(w, h);
  std::vector<uint8_t> raw = frame, rgb(frame.size() * 3);
  IPImageInfo info = {};
  info.Width = w;
  info.Height = h;
  info.SensorId = 1;
  const cv::Mat src(h, w, CV_8UC1, const_cast<uint8_t*>(frame.data()));
  cv::Mat dst;
  RunAlternatingWarm(
      state, [&] { std::copy(frame.begin(), frame.end(), raw.begin()); },  // the engine uses the frame as scratch
      [&] {
        ProcessImageToBuffer(ExportKind{EngineFolder::kKey, true, 90}, &info, raw.data(), rgb.data());
        benchmark::DoNotOptimize(rgb.data());
      },
      [&] { cv::demosaicing(src, dst, cv::COLOR_BayerBG2BGR); benchmark::DoNotOptimize(dst.data); });
}
// The camera's half size too: the call's fixed costs show most at the small sizes.
BENCHMARK(BM_RatioBufferCallBilinearNoColourSteps)->Apply(FrameSizes)->Args({320, 240});
#endif
}  // namespace
