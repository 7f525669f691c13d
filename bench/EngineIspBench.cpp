// Megapixels per second of the second-generation engine on a 1280 x 960 frame: the image call
// with a script of the demosaic stage alone (settings choice, script, demosaic, row reversal),
// the demosaic stage alone, and the resampler; OpenCV's bilinear and VNG demosaicing of the
// same frame for comparison, and from alternating runs at several frame sizes the ratios of the
// linear 5x5 demosaic to OpenCV's bilinear one and of the default method 9 to OpenCV's VNG, and of
// the whole image call with the shipped settings to the sum of its stages' anchors.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/common/ImageResample.h"
#include "engine/isp/DemosaicStage.h"
#include "engine/isp/IspImage.h"
#include "engine/isp/IspSettings.h"
#include "platform/profile/ProfileCache.h"

#ifdef VYN_HAVE_OPENCV
#include "bench/AlternatingRatio.h"
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kWidth = 1280, kHeight = 960;

// Ramps with a little noise, read as phase 2 (B G / G R) by the engine.
std::vector<uint8_t> Frame(int width = kWidth, int height = kHeight) {
  std::mt19937 rng(7);
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      raw[static_cast<size_t>(r) * width + c] = static_cast<uint8_t>((r * 3 + c * 5 + (rng() & 15)) & 0xFF);
  return raw;
}

// A master INI and a sensor INI whose section runs the demosaic with the given method (the
// linear 5x5 one unless said).
struct Settings {
  explicit Settings(int method = 1) {
    char pattern[] = "/tmp/qnisp-bench-XXXXXX";
    folder = std::string(mkdtemp(pattern)) + "/";
    std::ofstream(folder + "QNISP.INI") << "[SensorType]\n1=Bench.INI\n";
    std::ofstream(folder + "Bench.INI") << "[48]\nf0=6\nCI=" << method << "\n";
    SetMasterIniPath(folder + "QNISP.INI");
  }
  ~Settings() {
    unlink((folder + "QNISP.INI").c_str());
    unlink((folder + "Bench.INI").c_str());
    rmdir(folder.c_str());
  }
  std::string folder;
};

void Megapixels(benchmark::State& state, double pixels) {
  state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_IspImageCallDemosaicScript(benchmark::State& state) {
  Settings settings;
  const std::vector<uint8_t> frame = Frame();
  std::vector<uint8_t> raw = frame, rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  IPImageInfo info{};
  info.Width = kWidth;
  info.Height = kHeight;
  info.BayerPhase = 2;
  info.SensorId = 1;
  info.ExposureIndex = 48;
  for (auto _ : state) {
    ProcessIspImage(&info, raw.data(), rgb.data(), 0);
    benchmark::DoNotOptimize(rgb.data());
  }
  Megapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_IspImageCallDemosaicScript)->Unit(benchmark::kMillisecond);

// A frame and its output plane in a stage context, the settings chosen for the linear 5x5 method.
struct DemosaicFrame {
  DemosaicFrame(int width, int height) : raw(Frame(width, height)), rgb(raw.size() * 3) {
    ChooseSettings(1, 48);
    info.Width = width;
    info.Height = height;
    info.BayerPhase = 2;
    ctx.Info = &info;
    ctx.Raw = raw.data();
    ctx.Width = width;
    ctx.Height = height;
    ctx.Rgb = rgb.data();
  }
  DemosaicFrame(const DemosaicFrame&) = delete;
  DemosaicFrame& operator=(const DemosaicFrame&) = delete;
  std::vector<uint8_t> raw, rgb;
  IPImageInfo info{};
  ISPContext ctx;
};

void BM_IspDemosaicLinear5x5(benchmark::State& state) {
  Settings settings;
  DemosaicFrame frame(kWidth, kHeight);
  for (auto _ : state) {
    DemosaicStage(frame.ctx, 0);
    benchmark::DoNotOptimize(frame.rgb.data());
  }
  Megapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_IspDemosaicLinear5x5)->Unit(benchmark::kMillisecond);

void BM_ResampleDouble(benchmark::State& state) {
  std::vector<uint8_t> src(640 * 480 * 3), dst(1280 * 960 * 3);
  std::mt19937 rng(3);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  for (auto _ : state) {
    ImageResample(src.data(), 640, 480, dst.data(), 1280, 960);
    benchmark::DoNotOptimize(dst.data());
  }
  Megapixels(state, 1280.0 * 960);
}
BENCHMARK(BM_ResampleDouble)->Unit(benchmark::kMillisecond);

void BM_ResampleBilinear(benchmark::State& state) {
  std::vector<uint8_t> src(1280 * 960 * 3), dst(1024 * 768 * 3);
  std::mt19937 rng(3);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  for (auto _ : state) {
    ImageResample(src.data(), 1280, 960, dst.data(), 1024, 768);
    benchmark::DoNotOptimize(dst.data());
  }
  Megapixels(state, 1024.0 * 768);
}
BENCHMARK(BM_ResampleBilinear)->Unit(benchmark::kMillisecond);

#ifdef VYN_HAVE_OPENCV
void OpenCvDemosaic(benchmark::State& state, int code) {
  cv::setNumThreads(1);  // the engine runs on the caller's thread alone
  std::vector<uint8_t> frame = Frame();
  const cv::Mat raw(kHeight, kWidth, CV_8UC1, frame.data());
  cv::Mat bgr;
  for (auto _ : state) {
    cv::demosaicing(raw, bgr, code);
    benchmark::DoNotOptimize(bgr.data);
  }
  Megapixels(state, double(kWidth) * kHeight);
}
void BM_OpenCvBilinear(benchmark::State& state) { OpenCvDemosaic(state, cv::COLOR_BayerBG2BGR); }
void BM_OpenCvVng(benchmark::State& state) { OpenCvDemosaic(state, cv::COLOR_BayerBG2BGR_VNG); }
BENCHMARK(BM_OpenCvBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvVng)->Unit(benchmark::kMillisecond);

// The demosaic stage with a method (its setting read, the border fill, the method) against
// OpenCV's demosaic `code` of the same frame.
void RatioAgainstOpenCv(benchmark::State& state, int method, int code) {
  cv::setNumThreads(1);
  const int w = int(state.range(0)), h = int(state.range(1));
  Settings settings(method);
  DemosaicFrame frame(w, h);
  const cv::Mat src(h, w, CV_8UC1, frame.raw.data());
  cv::Mat bgr;
  RunAlternatingWarm(
      state, [&] { DemosaicStage(frame.ctx, 0); benchmark::DoNotOptimize(frame.rgb.data()); },
      [&] { cv::demosaicing(src, bgr, code); benchmark::DoNotOptimize(bgr.data); });
  state.counters["ours_ns_per_pixel"] = state.counters["ours_us"] * 1000.0 / (double(w) * h);
}

void FrameSizes(benchmark::internal::Benchmark* b) {
  b->Args({160, 120})->Args({640, 480})->Args({1280, 1024})->Unit(benchmark::kMicrosecond);
}

// The linear 5x5 method against OpenCV's bilinear demosaic.
void BM_RatioLinear5x5VsOpenCvBilinear(benchmark::State& state) { RatioAgainstOpenCv(state, 1, cv::COLOR_BayerBG2BGR); }
BENCHMARK(BM_RatioLinear5x5VsOpenCvBilinear)->Apply(FrameSizes);

// The same stage as the image call runs it: inside the call's read scope, whose one look for changes
// to the settings serves all of the call's stages. The image call's own figure, that look included,
// is the shipped-script ratio below.
void BM_RatioLinear5x5InCallVsOpenCvBilinear(benchmark::State& state) {
  const qn::ProfileReadScope call;
  RatioAgainstOpenCv(state, 1, cv::COLOR_BayerBG2BGR);
}
BENCHMARK(BM_RatioLinear5x5InCallVsOpenCvBilinear)->Apply(FrameSizes);

// The shipped default, method 9 (directional green by activity sums, chroma by colour
// differences), against OpenCV's variable-number-of-gradients demosaic.
void BM_RatioMethod9VsOpenCvVng(benchmark::State& state) { RatioAgainstOpenCv(state, 9, cv::COLOR_BayerBG2BGR_VNG); }
BENCHMARK(BM_RatioMethod9VsOpenCvVng)->Apply(FrameSizes);
// The image call with the shipped settings files (the master INI and both tunings as installed,
// gamma off: method 9, then the Rec. 709 gamma, then the rows reversed), beside the sum of its
// stages' anchors on the same frame: OpenCV's VNG demosaic, a table pass (LUT) for the gamma, which
// counts nothing, and a vertical flip for the row reversal. `method` other than 9
// writes it into the tuning as "CI", with OpenCV's bilinear demosaic for the linear 5x5 one.
void ShippedScriptAgainstAnchors(benchmark::State& state, int method) {
  cv::setNumThreads(1);
  const int w = int(state.range(0)), h = int(state.range(1));
  char pattern[] = "/tmp/qnisp-shipped-bench-XXXXXX";
  const std::string folder = std::string(mkdtemp(pattern)) + "/";
  const char* const names[] = {"QNISP.INI", "Unknown.INI", "QNISP-GOn.INI"};
  for (const char* name : names) {
    std::ifstream in(std::string(VYN_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string ini = text.str();
    const std::string tuning = "[Tuning]\n";
    if (method != 9 && ini.find(tuning) != std::string::npos)
      ini.insert(ini.find(tuning) + tuning.size(), "CI=" + std::to_string(method) + "\n");
    std::ofstream(folder + name, std::ios::binary) << ini;
  }
  SetMasterIniPath(folder + "QNISP.INI");
  const std::vector<uint8_t> frame = Frame(w, h);
  std::vector<uint8_t> raw = frame, rgb(frame.size() * 3);
  IPImageInfo info{};
  info.Width = w;
  info.Height = h;
  info.BayerPhase = 2;
  info.SensorId = 1;
  info.ExposureIndex = 48;
  const cv::Mat src(h, w, CV_8UC1, const_cast<uint8_t*>(frame.data()));
  cv::Mat bgr, toned, flipped, lut(1, 256, CV_8U);
  for (int i = 0; i < 256; ++i) lut.at<uint8_t>(i) = static_cast<uint8_t>(255 - i);
  const int code = method == 1 ? cv::COLOR_BayerBG2BGR : cv::COLOR_BayerBG2BGR_VNG;
  RunAlternatingWarm(
      state, [&] { raw = frame; },
      [&] {
        ProcessIspImage(&info, raw.data(), rgb.data(), 0);
        benchmark::DoNotOptimize(rgb.data());
      },
      [&] {
        cv::demosaicing(src, bgr, code);
        cv::LUT(bgr, lut, toned);
        cv::flip(toned, flipped, 0);
        benchmark::DoNotOptimize(flipped.data);
      });
  for (const char* name : names) unlink((folder + name).c_str());
  rmdir(folder.c_str());
}

void SmallFrames(benchmark::internal::Benchmark* b) {
  b->Args({160, 120})->Args({640, 480})->Unit(benchmark::kMicrosecond);
}

void BM_RatioShippedScriptVsAnchorSum(benchmark::State& state) { ShippedScriptAgainstAnchors(state, 9); }
BENCHMARK(BM_RatioShippedScriptVsAnchorSum)->Apply(SmallFrames);

// The same with the linear 5x5 demosaic.
void BM_RatioShippedScriptMethod1VsAnchorSum(benchmark::State& state) { ShippedScriptAgainstAnchors(state, 1); }
BENCHMARK(BM_RatioShippedScriptMethod1VsAnchorSum)->Apply(SmallFrames);
#endif

}  // namespace
