// Throughput of the first engine's raw corrections and colour steps in MP/s at two frame sizes,
// with ratios beside OpenCV on the same frame (alternating runs): the white balance beside a
// histogram and a table look-up, saturation beside an HLS round trip, the matrix beside
// cv::transform, the raw filters beside a 3 x 3 median, the pair-weighted smoothing beside a 5 x 5
// bilateral filter of the raw plane (12 neighbours each weighed by a difference, as its 12). The two
// raw smoothings also report the memory they add.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BayerFrame.h"
#include "bench/ProcessMemory.h"
#include "engine/ip/CorrectDefects.h"
#include "engine/ip/EngineState.h"
#include "engine/ip/GradientSmoothRaw.h"
#include "engine/ip/LoadSettings.h"
#include "engine/ip/RgbToneCurve.h"
#include "engine/ip/awb/AutoWhiteBalance.h"
#include "engine/ip/colour/ChannelLevels.h"
#include "engine/ip/colour/RawFilters.h"
#include "engine/ip/colour/SaturationAndCurves.h"
#include "platform/cpu/CpuLimit.h"
#include "platform/registry/Registry.h"

#ifdef VYN_HAVE_OPENCV
#include <opencv2/imgproc.hpp>

#include "bench/AlternatingRatio.h"
#endif

namespace {

// A loaded context on a test frame; the image is the frame's gray levels tinted.
class StepFrame {
 public:
  StepFrame(int32_t w, int32_t h, const std::string& keys) : raw_(BayerTestFrame(w, h)), plane_(raw_.size()) {
    char pattern[] = "/tmp/qn-ip-colour-bench-XXXXXX";
    folder_ = mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("/tmp/");
    std::ofstream(folder_ + "QN7310.INI") << "[1]\n" << keys;
    setenv("QN_REGISTRY_ROOT", (folder_ + "registry").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder_ + "state").c_str(), 1);
    QnRegistryReload();
    AttachEngine(folder_);
    info_ = {};
    info_.Width = w;
    info_.Height = h;
    info_.SensorId = 1;
    original_ = raw_;
    image_.resize(raw_.size() * 3);
    for (size_t i = 0; i < raw_.size(); ++i) {
      image_[i * 3] = uint8_t(raw_[i] * 7 / 8);
      image_[i * 3 + 1] = raw_[(i + 1) % raw_.size()];
      image_[i * 3 + 2] = uint8_t(std::min(255, raw_[(i + 2) % raw_.size()] * 9 / 8));
    }
    rgb_ = image_;
    Reset();
  }
  void Reset() {
    raw_ = original_;
    rgb_ = image_;
    ctx = {};
    ctx.Info = &info_;
    ctx.Raw = raw_.data();
    LoadSettings(ctx);
    ctx.WorkPlane = plane_.data();
    ctx.Rgb = rgb_.data();
    ctx.StretchGains[0] = ctx.StretchGains[1] = ctx.StretchGains[2] = 1.0;
  }
  IPContext ctx;
  std::vector<uint8_t>& Raw() { return raw_; }
  std::vector<uint8_t>& Image() { return rgb_; }

 private:
  std::string folder_;
  IPImageInfo info_;
  std::vector<uint8_t> raw_, original_, image_, rgb_;
  std::vector<uint16_t> plane_;
};

int32_t Width(const benchmark::State& s) { return int32_t(s.range(0)); }
int32_t Height(const benchmark::State& s) { return int32_t(s.range(0)) * 3 / 4; }

void SetRate(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(double(Width(state)) * Height(state) * state.iterations() / 1e6,
                                              benchmark::Counter::kIsRate);
}

template <typename Step>
void RunStepOn(benchmark::State& state, StepFrame& f, Step step) {
  for (auto _ : state) {
    state.PauseTiming();
    f.Reset();
    state.ResumeTiming();
    step(f.ctx);
    benchmark::DoNotOptimize(f.Raw().data());
  }
  SetRate(state);
}

template <typename Step>
void RunStep(benchmark::State& state, const std::string& keys, Step step) {
  StepFrame f(Width(state), Height(state), keys);
  RunStepOn(state, f, step);
}

// A step alone with the working memory it keeps between calls: grown_MB is the resident peak during
// the calls over the resident size before them (run one step at one size alone).
template <typename Step>
void RunStepMemory(benchmark::State& state, const std::string& keys, Step step) {
  StepFrame f(Width(state), Height(state), keys);
  ResetPeak();
  const long before = StatusKilobytes("VmRSS:");
  RunStepOn(state, f, step);
  state.counters["grown_MB"] = double(StatusKilobytes("VmHWM:") - before) / 1e3;
}

void BM_CorrectDefects(benchmark::State& s) { RunStep(s, "", CorrectDefects); }
void BM_GradientSmoothRawMemory(benchmark::State& s) { RunStepMemory(s, "PH_VD_iterate=1\n", GradientSmoothRaw); }
void BM_PairWeightedSmoothRawMemory(benchmark::State& s) { RunStepMemory(s, "", PairWeightedSmoothRaw); }
void BM_GradientSmoothRaw(benchmark::State& s) { RunStep(s, "PH_VD_iterate=1\n", GradientSmoothRaw); }
void BM_AutoLevelsRaw(benchmark::State& s) { RunStep(s, "", AutoLevelsRaw); }
void BM_GreenContrastFilter(benchmark::State& s) { RunStep(s, "", GreenContrastFilter); }
void BM_ContrastStretchRgb(benchmark::State& s) { RunStep(s, "", ContrastStretchRgb); }
void BM_GainAndToneCurveRgb(benchmark::State& s) { RunStep(s, "", GainAndToneCurveRgb); }
void BM_RgbToneCurve(benchmark::State& s) { RunStep(s, "", RgbToneCurve); }
void BM_AwbMethod1(benchmark::State& s) { RunStep(s, "PH_AM=1\nPH_D_M_GR=900\n", AutoWhiteBalance); }
void BM_AwbMethod14(benchmark::State& s) { RunStep(s, "PH_AM=14\n", AutoWhiteBalance); }

#ifdef VYN_HAVE_OPENCV
// Ours against an OpenCV anchor on the same frame; `prepare` restores the input untimed.
template <typename Ours, typename Anchor>
void RunBeside(benchmark::State& state, const std::string& keys, Ours ours, Anchor anchor) {
  cv::setNumThreads(1);  // per core, as ours: a pinned run with OpenCV's pool stalls its threads
  StepFrame f(Width(state), Height(state), keys);
  cv::Mat image(Height(state), Width(state), CV_8UC3, f.Image().data());
  cv::Mat raw(Height(state), Width(state), CV_8UC1, f.Raw().data());
  cv::Mat out;
  RunAlternating(state, [&] { f.Reset(); }, [&] { ours(f.ctx); }, [&] { anchor(image, raw, out); });
  SetRate(state);
}

void CalcHistAndLutAnchor(cv::Mat& image, cv::Mat&, cv::Mat& out) {
  const int channels[] = {0, 1, 2};
  cv::Mat hist;
  const int size[] = {256};
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  for (int c = 0; c < 3; ++c) cv::calcHist(&image, 1, &channels[c], cv::Mat(), hist, 1, size, ranges);
  cv::Mat lut(1, 256, CV_8UC3);
  for (int i = 0; i < 256; ++i) lut.at<cv::Vec3b>(0, i) = cv::Vec3b(uint8_t(i), uint8_t(i * 7 / 8), uint8_t(i));
  cv::LUT(image, lut, out);
}

// A step with the baseline instruction set, where the table and white-balance steps take their
// per-pixel forms: the figures before their fast forms, in the same run.
template <void (*step)(IPContext&)>
void AtBaseline(IPContext& ctx) {
  const CpuLevel before = SetCpuLimit(CpuLevel::kSse2);
  step(ctx);
  SetCpuLimit(before);
}

// White balance by five fixed lights (method 1): the counting passes and the sum-keeping gains.
void BM_AwbMethod1BesideCalcHistAndLut(benchmark::State& s) {
  RunBeside(s, "PH_AM=1\nPH_D_M_GR=900\n", AutoWhiteBalance, CalcHistAndLutAnchor);
}
void BM_AwbMethod1Sse2BesideCalcHistAndLut(benchmark::State& s) {
  RunBeside(s, "PH_AM=1\nPH_D_M_GR=900\n", AtBaseline<AutoWhiteBalance>, CalcHistAndLutAnchor);
}

// By the light table (method 14): the counting and candidate passes, the linear matrix stage.
void BM_AwbMethod14BesideCalcHistAndLut(benchmark::State& s) { RunBeside(s, "PH_AM=14\n", AutoWhiteBalance, CalcHistAndLutAnchor); }
void BM_AwbMethod14Sse2BesideCalcHistAndLut(benchmark::State& s) {
  RunBeside(s, "PH_AM=14\n", AtBaseline<AutoWhiteBalance>, CalcHistAndLutAnchor);
}

// The tone steps: the stretch is one table look-up of every byte, the tone curve a luma
// histogram and a look-up, the gains with the curve tables, a rescale and a look-up.
void LutAnchor(cv::Mat& image, cv::Mat&, cv::Mat& out) {
  cv::Mat lut(1, 256, CV_8U);
  for (int i = 0; i < 256; ++i) lut.at<uint8_t>(0, i) = uint8_t(i < 20 ? 0 : std::min(255, (i - 20) * 5 / 4));
  cv::LUT(image, lut, out);
}

void LumaHistAndLutAnchor(cv::Mat& image, cv::Mat& raw, cv::Mat& out) {
  cv::Mat gray, hist;
  cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
  const int channel = 0, size = 256;
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  cv::calcHist(&gray, 1, &channel, cv::Mat(), hist, 1, &size, ranges);
  LutAnchor(image, raw, out);
}

void BM_ContrastStretchBesideLut(benchmark::State& s) { RunBeside(s, "", ContrastStretchRgb, LutAnchor); }
void BM_ContrastStretchSse2BesideLut(benchmark::State& s) { RunBeside(s, "", AtBaseline<ContrastStretchRgb>, LutAnchor); }
void BM_RgbToneCurveBesideLumaHistAndLut(benchmark::State& s) { RunBeside(s, "", RgbToneCurve, LumaHistAndLutAnchor); }
void BM_RgbToneCurveSse2BesideLumaHistAndLut(benchmark::State& s) {
  RunBeside(s, "", AtBaseline<RgbToneCurve>, LumaHistAndLutAnchor);
}
void BM_GainAndToneCurveBesideCalcHistAndLut(benchmark::State& s) {
  RunBeside(s, "", GainAndToneCurveRgb, CalcHistAndLutAnchor);
}

void BM_WhiteBalanceBesideCalcHistAndLut(benchmark::State& s) { RunBeside(s, "", AutoWhiteBalance, CalcHistAndLutAnchor); }
void BM_WhiteBalanceSse2BesideCalcHistAndLut(benchmark::State& s) {
  RunBeside(s, "", AtBaseline<AutoWhiteBalance>, CalcHistAndLutAnchor);
}

// A round trip of the image in floats through the colour space of `to` and back by `from`.
template <int to, int from>
void RoundTripAnchor(cv::Mat& image, cv::Mat&, cv::Mat& out) {
  cv::Mat f, space;
  image.convertTo(f, CV_32FC3, 1 / 255.0);
  cv::cvtColor(f, space, to);
  cv::cvtColor(space, f, from);
  f.convertTo(out, CV_8UC3, 255);
}
const auto HlsRoundTripAnchor = RoundTripAnchor<cv::COLOR_BGR2HLS_FULL, cv::COLOR_HLS2BGR_FULL>;
const auto HsvRoundTripAnchor = RoundTripAnchor<cv::COLOR_BGR2HSV_FULL, cv::COLOR_HSV2BGR_FULL>;

void BM_SaturationHslBesideHlsRoundTrip(benchmark::State& s) {
  RunBeside(s, "PH_RetinexDomain=0\nPH_Saturation=1.3\n", AdjustSaturation, HlsRoundTripAnchor);
}
void BM_SaturationHslReferenceBesideHlsRoundTrip(benchmark::State& s) {
  RunBeside(s, "PH_RetinexDomain=0\nPH_Saturation=1.3\n", AdjustSaturationReference, HlsRoundTripAnchor);
}

void BM_SaturationHsvBesideHsvRoundTrip(benchmark::State& s) {
  RunBeside(s, "PH_RetinexDomain=1\nPH_Saturation=1.3\n", AdjustSaturation, HsvRoundTripAnchor);
}
void BM_SaturationHsvReferenceBesideHsvRoundTrip(benchmark::State& s) {
  RunBeside(s, "PH_RetinexDomain=1\nPH_Saturation=1.3\n", AdjustSaturationReference, HsvRoundTripAnchor);
}

void TransformAnchor(cv::Mat& image, cv::Mat&, cv::Mat& out) {
  const cv::Matx33f m(1.5f, -0.25f, -0.25f, -0.25f, 1.5f, -0.25f, -0.25f, -0.25f, 1.5f);
  cv::transform(image, out, m);
}

void BM_MatrixBesideTransform(benchmark::State& s) {
  RunBeside(s, "PH_RetinexDomain=3\nPH_Saturation=1.5\n", AdjustSaturation, TransformAnchor);
}

// The reference forms beside the same anchors: the figures before the fast forms, in the same run.
void BM_MatrixReferenceBesideTransform(benchmark::State& s) {
  const ColourMatrix spread = {{{1.5, -0.25, -0.25}, {-0.25, 1.5, -0.25}, {-0.25, -0.25, 1.5}}};
  RunBeside(s, "", [&](IPContext& ctx) { ApplyMatrixTablesReference(ctx, spread, false); }, TransformAnchor);
}

void Median3Anchor(cv::Mat&, cv::Mat& raw, cv::Mat& out) { cv::medianBlur(raw, out, 3); }

// The raw corrections: defects beside a 3 x 3 median, the automatic levels beside a histogram
// and a look-up of the raw plane.
void BM_CorrectDefectsBesideMedian3(benchmark::State& s) { RunBeside(s, "", CorrectDefects, Median3Anchor); }
void BM_AutoLevelsRawBesideCalcHistAndLut(benchmark::State& s) {
  RunBeside(s, "", AutoLevelsRaw, [](cv::Mat&, cv::Mat& raw, cv::Mat& out) {
    const int channel = 0, size = 256;
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::Mat hist, lut(1, 256, CV_8U);
    cv::calcHist(&raw, 1, &channel, cv::Mat(), hist, 1, &size, ranges);
    for (int i = 0; i < 256; ++i) lut.at<uint8_t>(0, i) = uint8_t(i * 7 / 8);
    cv::LUT(raw, lut, out);
  });
}

void BM_SmoothAllSitesBesideMedian3(benchmark::State& s) { RunBeside(s, "", SmoothAllSites, Median3Anchor); }
void BM_SmoothAllSitesReferenceBesideMedian3(benchmark::State& s) {
  RunBeside(s, "", SmoothAllSitesReference, Median3Anchor);
}

// The green contrast filter's 13 taps as a 5 x 5 kernel over the raw plane.
void Filter5x5Anchor(cv::Mat&, cv::Mat& raw, cv::Mat& out) {
  cv::Mat k = cv::Mat::zeros(5, 5, CV_32F);
  for (int y = 0; y < 5; y += 2)
    for (int x = 0; x < 5; x += 2) k.at<float>(y, x) = -1 / 16.f;
  for (int y = 1; y < 5; y += 2)
    for (int x = 1; x < 5; x += 2) k.at<float>(y, x) = 2 / 16.f;
  k.at<float>(2, 2) = 1;
  cv::filter2D(raw, out, -1, k);
}

void BM_GreenContrastFilterBesideFilter5x5(benchmark::State& s) { RunBeside(s, "", GreenContrastFilter, Filter5x5Anchor); }
void BM_GreenContrastFilterSse2BesideFilter5x5(benchmark::State& s) {
  RunBeside(s, "", AtBaseline<GreenContrastFilter>, Filter5x5Anchor);
}

// The gradient-selective smoothing (one pass) beside the same edge-keeping 5 x 5 filter.
void Bilateral5Anchor(cv::Mat&, cv::Mat& raw, cv::Mat& out) { cv::bilateralFilter(raw, out, 5, 10, 1.4); }
void BM_GradientSmoothRawBesideBilateral5(benchmark::State& s) {
  RunBeside(s, "PH_VD_iterate=1\n", GradientSmoothRaw, Bilateral5Anchor);
}
void BM_GradientSmoothRawReferenceBesideBilateral5(benchmark::State& s) {
  RunBeside(s, "PH_VD_iterate=1\n", GradientSmoothRawReference, Bilateral5Anchor);
}

void BM_PairWeightedSmoothBesideBilateral5(benchmark::State& s) {
  RunBeside(s, "", PairWeightedSmoothRaw,
            [](cv::Mat&, cv::Mat& raw, cv::Mat& out) { cv::bilateralFilter(raw, out, 5, 10, 1.4); });
}

void BM_MedianOnGreenImbalanceBesideMedian3(benchmark::State& s) {
  RunBeside(s, "", MedianOnGreenImbalance, [](cv::Mat&, cv::Mat& raw, cv::Mat& out) { cv::medianBlur(raw, out, 3); });
}

BENCHMARK(BM_ContrastStretchBesideLut)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_ContrastStretchSse2BesideLut)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_RgbToneCurveBesideLumaHistAndLut)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_RgbToneCurveSse2BesideLumaHistAndLut)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_GainAndToneCurveBesideCalcHistAndLut)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_WhiteBalanceBesideCalcHistAndLut)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_AwbMethod1BesideCalcHistAndLut)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_AwbMethod1Sse2BesideCalcHistAndLut)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_AwbMethod14BesideCalcHistAndLut)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_AwbMethod14Sse2BesideCalcHistAndLut)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_WhiteBalanceSse2BesideCalcHistAndLut)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_SaturationHslBesideHlsRoundTrip)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_SaturationHslReferenceBesideHlsRoundTrip)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_SaturationHsvBesideHsvRoundTrip)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_SaturationHsvReferenceBesideHsvRoundTrip)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_MatrixBesideTransform)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_MatrixReferenceBesideTransform)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_CorrectDefectsBesideMedian3)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_AutoLevelsRawBesideCalcHistAndLut)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_SmoothAllSitesBesideMedian3)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_SmoothAllSitesReferenceBesideMedian3)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_GreenContrastFilterBesideFilter5x5)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_GreenContrastFilterSse2BesideFilter5x5)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_GradientSmoothRawBesideBilateral5)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_GradientSmoothRawReferenceBesideBilateral5)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_PairWeightedSmoothBesideBilateral5)->Arg(640)->Arg(2048)->UseRealTime();
BENCHMARK(BM_MedianOnGreenImbalanceBesideMedian3)->Arg(640)->Arg(2048)->UseRealTime();
#endif

BENCHMARK(BM_CorrectDefects)->Arg(640)->Arg(2048);
BENCHMARK(BM_GradientSmoothRawMemory)->Arg(640)->Arg(2048)->Iterations(2);
BENCHMARK(BM_PairWeightedSmoothRawMemory)->Arg(640)->Arg(2048)->Iterations(2);
BENCHMARK(BM_GradientSmoothRaw)->Arg(640)->Arg(2048);
BENCHMARK(BM_AutoLevelsRaw)->Arg(640)->Arg(2048);
BENCHMARK(BM_GreenContrastFilter)->Arg(640)->Arg(2048);
BENCHMARK(BM_ContrastStretchRgb)->Arg(640)->Arg(2048);
BENCHMARK(BM_GainAndToneCurveRgb)->Arg(640)->Arg(2048);
BENCHMARK(BM_RgbToneCurve)->Arg(640)->Arg(2048);
BENCHMARK(BM_AwbMethod1)->Arg(640)->Arg(2048);
BENCHMARK(BM_AwbMethod14)->Arg(640)->Arg(2048);

}  // namespace
