// The second engine's colour stages at 640 x 480 and 2048 x 1536, each in megapixels per second
// and, alternating in the same iterations, beside OpenCV doing the same kind of work on the same
// image: a histogram and a table pass (cv::calcHist + cv::LUT) for the tone, levels, black-level
// and white-balance stages, a table pass alone (cv::LUT) for the fixed tone curves that count
// nothing (5, 10), cv::transform for the matrices (for the square-law one, 56, between a float
// table pass to the linear values and a byte table pass through the root), cv::boxFilter for the chroma
// smoothing; the automatic finish (49) beside its six steps: three histogram and table passes
// (white balance, black level, tone), two 5 x 5 bilateral filters (its two 3 x 3 range filters,
// which weigh 16 neighbour terms a pixel) and a transform. Then the shipped script and a colour script through the whole image call, with the
// parsed-INI cache cold (the files touched before every call) and warm.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/isp/IspImage.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/StageScript.h"
#include "platform/profile/ProfileCache.h"

#ifdef VYN_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/AlternatingRatio.h"
#endif

namespace {

// A smooth colour scene with a little noise, B, G, R.
std::vector<uint8_t> Scene(int width, int height) {
  std::mt19937 rng(11);
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      uint8_t* p = &rgb[(static_cast<size_t>(r) * width + c) * 3];
      p[0] = static_cast<uint8_t>(40 + (c * 150) / width + (rng() & 7));
      p[1] = static_cast<uint8_t>(30 + (r * 180) / height + (rng() & 7));
      p[2] = static_cast<uint8_t>(60 + ((r + c) * 120) / (width + height) + (rng() & 7));
    }
  return rgb;
}

// Master and sensor INI files in a private folder; the sensor INI's tuning section holds
// `section` and its "common" section `common`.
struct Settings {
  Settings(const std::string& section, const std::string& common = "") {
    char pattern[] = "/tmp/qnisp-colour-bench-XXXXXX";
    folder = std::string(mkdtemp(pattern)) + "/";
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    std::ofstream(folder + "QNISP.INI") << "[SensorType]\n1=Bench.INI\n";
    std::ofstream(folder + "Bench.INI") << "[common]\n" << common << "\n[48]\n" << section;
    SetMasterIniPath(folder + "QNISP.INI");
    ChooseSettings(1, 48);
  }
  ~Settings() {
    unlink((folder + "QNISP.INI").c_str());
    unlink((folder + "Bench.INI").c_str());
    unlink((folder + "qn7310/QN.TXT").c_str());
    rmdir((folder + "qn7310").c_str());
    rmdir(folder.c_str());
  }
  std::string folder;
};

// The grid keys of the shading stages, 1.0 everywhere.
std::string Grid(const char* prefix, int count) {
  std::ostringstream s;
  for (int n = 0; n < count; ++n) s << prefix << "_" << n << "=1.0\n";
  return s.str();
}

void Megapixels(benchmark::State& state, double pixels) {
  state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

struct StageCase {
  int code;
  const char* settings;
  bool raw;  // works on the raw plane
};

// Which OpenCV work stands beside a stage.
enum class Anchor { HistogramAndTable, Table, Transform, SquareLawTransform, BoxFilter, RawHistogramAndTable, RawTable, AutoAdjustSteps };

Anchor AnchorOf(int code, bool raw) {
  if (raw) return code == 5 ? Anchor::RawTable : Anchor::RawHistogramAndTable;
  switch (code) {
    case 10: return Anchor::Table;
    case 8: case 14: case 67: case 7: return Anchor::Transform;
    case 56: return Anchor::SquareLawTransform;
    case 12: return Anchor::BoxFilter;
    case 49: return Anchor::AutoAdjustSteps;
    default: return Anchor::HistogramAndTable;
  }
}

void BM_Stage(benchmark::State& state, StageCase stage) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  Settings settings(stage.settings, "C1_A=1.2\nC1_B=-0.1\nC1_C=-0.1\n");
  const std::vector<uint8_t> scene = Scene(width, height);
  std::vector<uint8_t> rgb = scene, raw(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = scene[i * 3 + (i % 3)];
  const std::vector<uint8_t> rawScene = raw;
  IPImageInfo info{};
  info.Width = width;
  info.Height = height;
  info.ExposureIndex = 48;
  ISPContext ctx;
  ctx.Info = &info;
  ctx.Width = width;
  ctx.Height = height;
  ctx.Rgb = rgb.data();
  ctx.Raw = raw.data();
  const auto restore = [&] {
    if (stage.raw)
      raw = rawScene;
    else
      rgb = scene;
  };
  // One read of the settings files per call, as the image call reads them for all its stages.
  const auto ours = [&] {
    const qn::ProfileReadScope settingsRead;
    RunStage(ctx, stage.code, 0, 0);
  };
#ifdef VYN_HAVE_OPENCV
  cv::setNumThreads(1);
  cv::Mat image(height, width, CV_8UC3, rgb.data()), plane(height, width, CV_8UC1, raw.data());
  cv::Mat out, filtered, hist, lut(1, 256, CV_8U);
  for (int i = 0; i < 256; ++i) lut.at<uint8_t>(i) = static_cast<uint8_t>(255 - i);
  const cv::Matx33f matrix(1.2f, -0.1f, -0.1f, -0.1f, 1.2f, -0.1f, -0.1f, -0.1f, 1.2f);
  // The square law's tables: each code's linear value in float, and the root of each byte.
  cv::Mat toLinear(1, 256, CV_32F), root(1, 256, CV_8U), linear, mixed;
  for (int i = 0; i < 256; ++i) {
    toLinear.at<float>(i) = static_cast<float>(255 * (i / 255.0) * (i / 255.0));
    root.at<uint8_t>(i) = static_cast<uint8_t>(255 * std::sqrt(i / 255.0));
  }
  // The box filter sums the scene's own colour differences, B - G and R - G, as the stage does.
  cv::Mat diff(height, width, CV_16SC2), sums;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const uint8_t* p = &scene[(static_cast<size_t>(r) * width + c) * 3];
      diff.at<cv::Vec2s>(r, c) = cv::Vec2s(static_cast<short>(p[0] - p[1]), static_cast<short>(p[2] - p[1]));
    }
  const Anchor which = AnchorOf(stage.code, stage.raw);
  const auto anchor = [&] {
    const int channels[] = {0};
    const int size[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    switch (which) {
      case Anchor::HistogramAndTable:
        cv::calcHist(&image, 1, channels, cv::Mat(), hist, 1, size, ranges);
        cv::LUT(image, lut, out);
        break;
      case Anchor::Table:
        cv::LUT(image, lut, out);
        break;
      case Anchor::RawHistogramAndTable:
        cv::calcHist(&plane, 1, channels, cv::Mat(), hist, 1, size, ranges);
        cv::LUT(plane, lut, out);
        break;
      case Anchor::RawTable:
        cv::LUT(plane, lut, out);
        break;
      case Anchor::Transform:
        cv::transform(image, out, matrix);
        break;
      case Anchor::SquareLawTransform:
        cv::LUT(image, toLinear, linear);
        cv::transform(linear, mixed, matrix);
        mixed.convertTo(filtered, CV_8U);
        cv::LUT(filtered, root, out);
        break;
      case Anchor::BoxFilter:
        cv::boxFilter(diff, sums, CV_32S, cv::Size(5, 5), cv::Point(-1, -1), false);
        break;
      case Anchor::AutoAdjustSteps:
        for (int pass = 0; pass < 2; ++pass) {
          cv::calcHist(&image, 1, channels, cv::Mat(), hist, 1, size, ranges);
          cv::LUT(image, lut, out);
        }
        cv::bilateralFilter(out, filtered, 5, 10, 1.4);
        cv::bilateralFilter(filtered, out, 5, 10, 1.4);
        cv::transform(out, filtered, matrix);
        cv::calcHist(&filtered, 1, channels, cv::Mat(), hist, 1, size, ranges);
        cv::LUT(filtered, lut, out);
        break;
    }
    benchmark::DoNotOptimize(out.data);
  };
  RunAlternating(state, restore, ours, anchor);
#else
  for (auto _ : state) {
    state.PauseTiming();
    restore();
    state.ResumeTiming();
    ours();
  }
#endif
  Megapixels(state, double(width) * height);
}

const std::string kShading = Grid("NCS0", 256) + Grid("NCS1", 256) + Grid("NCS2", 256);

void RegisterStages() {
  static const StageCase stages[] = {
      {3, "", true},    {4, "", true},     {5, "", true},    {44, "B0_B=8\n", true}, {66, "", true},
      {68, "", true},   {71, "", true},    {72, "", true},   {73, "", true},         {74, "", true},
      {77, "", true},   {80, "", true},    {7, "", false},   {8, "C0_A=1.3\n", false}, {9, "", false},
      {10, "", false},  {12, "", false},   {13, "", false},  {14, "C0_A=1.3\nC1_A=1.2\nC1_B=-0.1\n", false},
      {15, "", false},  {17, "", false},   {28, "", false},  {29, "", false},        {42, "", false},
      {45, "", false},  {46, "", false},   {49, "", false},  {50, "", false},        {51, "", false},
      {53, "", false},  {54, "", false},   {55, "", false},  {56, "", false},        {60, "", false},
      {61, "", false},  {62, "", false},   {63, "", false},  {64, "", false},        {65, "", false},
      {67, "C0_A=1.3\n", false},
  };
  for (const StageCase& s : stages) {
    auto* b = benchmark::RegisterBenchmark(("Stage/" + std::to_string(s.code)).c_str(), BM_Stage, s)
                  ->Args({640, 480})
                  ->Args({2048, 1536})
                  ->Unit(benchmark::kMillisecond);
    // The colour grids also at the decoder's tallest frame, whose cell rows run far past the nodes.
    if (s.code == 77 || s.code == 80) b->Args({320, 16384});
  }
}

// A whole image call of `script`; cold: the INI files are touched before every call, so the
// parsed-INI cache reads them again.
void BM_Script(benchmark::State& state, const char* section, bool cold) {
  const int width = 2048, height = 1536;
  Settings settings(section, std::string("C1_A=1.2\n") + Grid("NCS0", 192) + Grid("NCS1", 192));
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
  std::mt19937 rng(5);
  for (auto& v : frame) v = static_cast<uint8_t>(60 + (rng() % 120));
  std::vector<uint8_t> raw = frame, rgb(frame.size() * 3);
  IPImageInfo info{};
  info.Width = width;
  info.Height = height;
  info.BayerPhase = 2;
  info.SensorId = 1;
  info.ExposureIndex = 48;
  for (auto _ : state) {
    state.PauseTiming();
    raw = frame;
    if (cold) {
      const std::string files[] = {settings.folder + "QNISP.INI", settings.folder + "Bench.INI"};
      for (const std::string& f : files) {
        std::ifstream in(f);
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        std::ofstream(f, std::ios::trunc) << text.str();  // a new file state: the cache reads it anew
      }
    }
    state.ResumeTiming();
    ProcessIspImage(&info, raw.data(), rgb.data(), 0);
    benchmark::DoNotOptimize(rgb.data());
  }
  Megapixels(state, double(width) * height);
}

const char kShippedScript[] = "f0=6\nf1=10\nCI=1\n";
const char kColourScript[] = "f0=4\nf1=6\nf2=9\nf3=14\nf4=43\nf5=49\nCI=1\n";
// The grid shading reads 384 keys a call: where the cache shows most.
const char kShadingScript[] = "f0=73\nf1=6\nCI=1\n";
BENCHMARK_CAPTURE(BM_Script, shipped_warm, kShippedScript, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Script, shipped_cold, kShippedScript, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Script, colour_warm, kColourScript, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Script, colour_cold, kColourScript, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Script, shading_warm, kShadingScript, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Script, shading_cold, kShadingScript, true)->Unit(benchmark::kMillisecond);

const int kRegistered = (RegisterStages(), 0);

}  // namespace
