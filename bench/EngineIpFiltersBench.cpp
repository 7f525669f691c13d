// Throughput of the first engine's noise filters in MP/s at 640 x 480 and 2048 x 1536, one thread,
// each beside the OpenCV filter of its class on the same frame (alternating runs): medians beside
// medianBlur, fixed kernels beside GaussianBlur / blur (the luma ones inside a YCrCb round trip,
// value 10 with a median of the green plane besides; the crop-and-enlarge one beside filter2D with
// its taps and a bilinear resize), the range, ring, Wiener, selective and
// sigma filters beside bilateralFilter over the same window, block non-local means beside
// fastNlMeansDenoising (also at wider radii, and its running-sum form beside its reference),
// false colour beside a YCrCb round trip with a 5 x 5 box, the edge types beside filter2D + medianBlur (type 5 beside its own square's Laplacian and a median, type 16 with the
// bilateral filter of its closing Wiener smoothing). The wavelet filter and the filters that keep
// a plane or rows report the memory they add, the pipeline its MP/s with NR_Type 8, 31 and 45.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/ProcessMemory.h"
#include "engine/ip/EngineState.h"
#include "engine/ip/LoadSettings.h"
#include "engine/ip/RunPipeline.h"
#include "engine/ip/filters/EnhanceEdges.h"
#include "engine/ip/filters/FalseColour.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "engine/ip/filters/NoiseReductionPasses.h"
#include "platform/cpu/CpuLimit.h"
#include "platform/registry/Registry.h"

#ifdef VYN_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "bench/AlternatingRatio.h"
#endif

namespace {

// A noisy frame of ramps and bars in a context whose scratch planes sit where the demosaic
// leaves them.
class FilterFrameBench {
 public:
  FilterFrameBench(int32_t w, int32_t h) : raw_(size_t(w) * h), plane_(size_t(w) * h), image_(size_t(w) * h * 3) {
    std::mt19937 gen(1);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const int base = ((x / 37 + y / 29) % 2 ? 60 : 150) + (x + 2 * y + 40 * c) % 60;
          const int v = base + int(gen() % 21) - 10;
          image_[(size_t(y) * w + x) * 3 + c] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    rgb_ = image_;
    info_ = {};
    info_.Width = w;
    info_.Height = h;
    info_.SensorId = 1;
    ctx = {};
    ctx.Info = &info_;
    ctx.Rgb = rgb_.data();
    ctx.Raw = raw_.data();
    ctx.WorkPlane = plane_.data();
    ctx.ScratchRed = reinterpret_cast<uint8_t*>(plane_.data());
    ctx.ScratchGreen = raw_.data();
    ctx.ScratchBlue = reinterpret_cast<uint8_t*>(plane_.data()) + size_t(w) * h;
    ctx.PH_SmoothSigma = 10;
    ctx.PH_SmoothRadius = 2;
    ctx.PH_SmoothMaxDiff = 10;
    ctx.PH_Ar = 4;
    ctx.PH_Sr = 2;
    ctx.PH_Br = 1;
    ctx.PH_SOG = 10;
    ctx.PH_Edge = 10;
    ctx.PH_ESLevel = 1;
    ctx.PH_MaxEdgeAddIn = 128;
    ctx.StretchGains[0] = ctx.StretchGains[1] = ctx.StretchGains[2] = 1.3;
    for (int i = 0; i < 256; ++i) ctx.LevelsCurve[i] = uint8_t(i);
  }
  void Reset() { rgb_ = image_; }
  IPContext ctx;
  std::vector<uint8_t>& Image() { return rgb_; }

 private:
  IPImageInfo info_;
  std::vector<uint8_t> raw_;
  std::vector<uint16_t> plane_;
  std::vector<uint8_t> image_, rgb_;
};

#ifdef VYN_HAVE_OPENCV
using Anchor = std::function<void(const cv::Mat&, cv::Mat&)>;

Anchor Median(int k) {
  return [k](const cv::Mat& in, cv::Mat& out) { cv::medianBlur(in, out, k); };
}
Anchor Gauss3() {
  return [](const cv::Mat& in, cv::Mat& out) { cv::GaussianBlur(in, out, cv::Size(3, 3), 0); };
}
Anchor Box3() {
  return [](const cv::Mat& in, cv::Mat& out) { cv::blur(in, out, cv::Size(3, 3)); };
}
Anchor Bilateral(int d) {
  return [d](const cv::Mat& in, cv::Mat& out) { cv::bilateralFilter(in, out, d, 10, 1.4); };
}
Anchor FalseColourAnchor() {
  return [](const cv::Mat& in, cv::Mat& out) {
    cv::Mat ycc, planes[3];
    cv::cvtColor(in, ycc, cv::COLOR_BGR2YCrCb);
    cv::split(ycc, planes);
    cv::boxFilter(planes[1], planes[1], -1, cv::Size(5, 5), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
    cv::boxFilter(planes[2], planes[2], -1, cv::Size(5, 5), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
    cv::merge(planes, 3, ycc);
    cv::cvtColor(ycc, out, cv::COLOR_YCrCb2BGR);
  };
}
// Its plane is kept from run to run, as the edge types keep theirs.
Anchor EdgeAnchor() {
  const auto sharp = std::make_shared<cv::Mat>();
  return [sharp](const cv::Mat& in, cv::Mat& out) {
    const cv::Mat k = (cv::Mat_<float>(3, 3) << -0.1f, -0.1f, -0.1f, -0.1f, 1.8f, -0.1f, -0.1f, -0.1f, -0.1f);
    cv::filter2D(in, *sharp, -1, k);
    cv::medianBlur(*sharp, out, 3);
  };
}

// SmoothCropEnlarge's work: its 16 taps behind and above each pixel of the frame less 3 on every
// side (a 6 x 4 kernel anchored at its right end, its zero column skipped by OpenCV), then the
// bilinear enlargement back to the full frame. Its planes are kept from run to run.
Anchor CropEnlargeAnchor() {
  struct Planes {
    cv::Mat kernel, filtered;
  };
  const auto planes = std::make_shared<Planes>();
  const float taps[4][6] = {{0, 0.048f, 0.069f, 0.056f, 0.022f, 0},
                            {0.029f, 0.073f, 0.113f, 0.096f, 0.050f, 0},
                            {0, 0.055f, 0.112f, 0.105f, 0.058f, 0},
                            {0, 0, 0.040f, 0.042f, 0.030f, 0}};
  planes->kernel = cv::Mat(4, 6, CV_32F, const_cast<float*>(&taps[0][0])).clone();
  return [planes](const cv::Mat& in, cv::Mat& out) {
    const cv::Mat inner = in(cv::Rect(3, 3, in.cols - 6, in.rows - 6));
    cv::filter2D(inner, planes->filtered, -1, planes->kernel, cv::Point(5, 2), 0, cv::BORDER_REPLICATE);
    cv::resize(planes->filtered, out, in.size(), 0, 0, cv::INTER_LINEAR);
  };
}

// Edge type 16's work: the map and its median, then a 3 x 3 Wiener smoothing of the whole
// sharpened image, whose class anchor is the 3 x 3 bilateral filter (as for the Wiener filters).
Anchor EdgeThenSmoothAnchor() {
  const auto sharpened = std::make_shared<cv::Mat>();
  const Anchor edge = EdgeAnchor(), smooth = Bilateral(3);
  return [sharpened, edge, smooth](const cv::Mat& in, cv::Mat& out) {
    edge(in, *sharpened);
    smooth(*sharpened, out);
  };
}

// Edge type 5's work: per channel the Laplacian over a square of side 2 r + 1 (cells x P minus
// the square's sum, mirrored borders), scaled about 128, through the curve, a 3 x 3 median and
// added back about 128. Its planes are kept from run to run.
Anchor EdgeSquareAnchor(int radius, double edge) {
  struct Planes {
    cv::Mat curve = cv::Mat(1, 256, CV_8U);
    cv::Mat sum, scaled, lap, map, median, wide;
  };
  const auto planes = std::make_shared<Planes>();
  BuildEdgeCurve(1.5, false, planes->curve.ptr<uint8_t>());
  return [radius, edge, planes](const cv::Mat& in, cv::Mat& out) {
    Planes& p = *planes;
    const int side = 2 * radius + 1, cells = side * side;
    cv::boxFilter(in, p.sum, CV_32S, cv::Size(side, side), cv::Point(-1, -1), false, cv::BORDER_REFLECT_101);
    in.convertTo(p.scaled, CV_32S, cells);
    cv::subtract(p.scaled, p.sum, p.lap);
    p.lap.convertTo(p.map, CV_8U, edge / ((20.0 * radius + 10) * side), 128);
    cv::LUT(p.map, p.curve, p.map);
    cv::medianBlur(p.map, p.median, 3);
    cv::add(in, p.median, p.wide, cv::noArray(), CV_16S);
    cv::subtract(p.wide, cv::Scalar::all(128), p.wide);
    p.wide.convertTo(out, CV_8U);
  };
}

// The luma filters' work in OpenCV's terms: into YCrCb and back around the filter, which takes
// the luma plane alone or, where the colour differences are filtered too, all three. Its planes
// are kept from run to run.
Anchor LumaRoundTrip(Anchor filter, bool allPlanes) {
  struct Planes {
    cv::Mat ycc, filtered, planes[3];
  };
  const auto planes = std::make_shared<Planes>();
  return [filter, allPlanes, planes](const cv::Mat& in, cv::Mat& out) {
    Planes& p = *planes;
    cv::cvtColor(in, p.ycc, cv::COLOR_BGR2YCrCb);
    if (allPlanes) {
      filter(p.ycc, p.filtered);
    } else {
      cv::split(p.ycc, p.planes);
      filter(p.planes[0].clone(), p.planes[0]);
      cv::merge(p.planes, 3, p.filtered);
    }
    cv::cvtColor(p.filtered, out, cv::COLOR_YCrCb2BGR);
  };
}

// Noise-table value 10's work: the 3 x 3 Gaussian (on all three channels, where ours smooths red
// and blue) and a 3 x 3 median of the green plane.
Anchor GaussAndGreenMedian() {
  struct Green {
    cv::Mat plane, median;
  };
  const auto green = std::make_shared<Green>();
  return [green](const cv::Mat& in, cv::Mat& out) {
    cv::GaussianBlur(in, out, cv::Size(3, 3), 0);
    cv::extractChannel(in, green->plane, 1);
    cv::medianBlur(green->plane, green->median, 3);
    cv::insertChannel(green->median, out, 1);
  };
}

struct Case {
  std::string name;
  std::function<void(IPContext&)> ours;
  Anchor anchor;
};

void RunCase(benchmark::State& state, const Case& c) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  FilterFrameBench frame(w, h);
  cv::Mat in(h, w, CV_8UC3, frame.Image().data());
  const cv::Mat source = in.clone();
  cv::Mat out;
  cv::setNumThreads(1);
  RunAlternating(
      state, [&] { frame.Reset(); }, [&] { c.ours(frame.ctx); }, [&] { c.anchor(source, out); });
  state.counters["MPps"] = double(w) * h / state.counters["ours_us"];
}

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"MedianRGB", MedianRGB, Median(3)},
      {"MedianRGBCentre3", MedianRGBCentre3, Median(3)},
      {"MedianRGBCentre5", MedianRGBCentre5, Median(3)},
      {"MedianLuma", MedianLuma, LumaRoundTrip(Median(3), false)},
      {"MedianLumaCentre5", MedianLumaCentre5, LumaRoundTrip(Median(3), false)},
      {"MedianRGB5x5", [](IPContext& c) { MedianRGB5x5(c); }, Median(5)},
      {"MedianRedBlue_GreenCentre5", [](IPContext& c) { RunNoiseFilter(c, 11); }, Median(3)},
      {"ColourDiffPseudoMedian", ColourDiffPseudoMedian, Median(5)},
      {"BinomialFilterRgb", BinomialFilterRgb, Gauss3()},
      {"PeakFilterRgb", PeakFilterRgb, Gauss3()},
      {"BoxFilterRgb", BoxFilterRgb, Box3()},
      {"BinomialFilterLuma", BinomialFilterLuma, LumaRoundTrip(Gauss3(), false)},
      {"BinomialFilterLumaChroma", BinomialFilterLumaChroma, LumaRoundTrip(Gauss3(), true)},
      {"BinomialFilterGreen", BinomialFilterGreen, Gauss3()},
      {"SmoothCropEnlarge", SmoothCropEnlarge, CropEnlargeAnchor()},
      {"SmoothGaussianRB_GreenCentre5", [](IPContext& c) { RunNoiseFilter(c, 10); }, GaussAndGreenMedian()},
      {"SmoothDirectional", SmoothDirectional, Bilateral(3)},
      {"SigmaClippedMean", SigmaClippedMean, Bilateral(3)},
      {"SmoothBilateral_r2", SmoothBilateral, Bilateral(5)},
      {"SelectiveMeanCross", SelectiveMeanCross, Bilateral(3)},
      {"SelectiveMeanWindow_r2", SelectiveMeanWindow, Bilateral(5)},
      {"SelectiveMeanCurvature", SelectiveMeanCurvature, Bilateral(3)},
      {"WienerCross", WienerCross, Bilateral(3)},
      {"WienerCrossPooledMean", WienerCrossPooledMean, Bilateral(3)},
      {"WienerSquareMaxVariance", WienerSquareMaxVariance, Bilateral(3)},
      {"BilateralFilter3x3", BilateralFilter3x3, Bilateral(3)},
      {"BilateralFilter5x5", BilateralFilter5x5, Bilateral(5)},
      {"GaussPairFilter3x3", GaussPairFilter3x3, Bilateral(3)},
      {"GaussPairFilter5x5", GaussPairFilter5x5, Bilateral(5)},
      {"BinomialPairFilter", BinomialPairFilter, Bilateral(3)},
      {"GaussPairFilterRadius_r2", GaussPairFilterRadius, Bilateral(5)},
      {"GaussDualFilterRadius_r2", GaussDualFilterRadius, Bilateral(5)},
      {"RingPairFilter3x3", RingPairFilter3x3, Bilateral(3)},
      {"RingDualFilter5x5", RingDualFilter5x5, Bilateral(5)},
      {"RingPairFilter5x5", RingPairFilter5x5, Bilateral(5)},
      {"RingPairFilter7x7", RingPairFilter7x7, Bilateral(7)},
      {"BlockNonLocalMeansLuma", [](IPContext& c) { BlockNonLocalMeansLuma(c); },
       [](const cv::Mat& in, cv::Mat& out) {
         cv::Mat grey;
         cv::cvtColor(in, grey, cv::COLOR_BGR2GRAY);
         cv::fastNlMeansDenoising(grey, out, 10, 5, 9);
       }},
      {"WaveletFilterLuma", WaveletFilterLuma, Bilateral(9)},
      {"SuppressFalseColour", [](IPContext& c) { SuppressFalseColour(c); }, FalseColourAnchor()},
  };
  for (int type : {1, 3, 9, 12, 15, 16, 20, 21})
    cases.push_back({"EnhanceEdges_type" + std::to_string(type),
                     [type](IPContext& c) {
                       c.PH_EdgeEnhanceType = type;
                       EnhanceEdges(c);
                     },
                     type == 16 ? EdgeThenSmoothAnchor() : EdgeAnchor()});
  // Type 5's square at the default radius of 2 and at radii a 640 x 480 frame allows beyond it,
  // each beside the same square.
  for (int radius : {2, 8, 24})
    cases.push_back({radius == 2 ? std::string("EnhanceEdges_type5") : "EnhanceEdges_type5_r" + std::to_string(radius),
                     [radius](IPContext& c) {
                       c.PH_EdgeEnhanceType = 5;
                       c.PH_SmoothRadius = radius;
                       EnhanceEdges(c);
                     },
                     EdgeSquareAnchor(radius, 10)});
  return cases;
}

// Block non-local means at radii beyond the defaults, beside fastNlMeansDenoising with the same
// patch and search windows: the filter as the noise table calls it, and its running-sum form
// beside its reference (ratio = running sums / reference).
struct NonLocalMeansRadii {
  int32_t ar, sr, br;
};
const NonLocalMeansRadii kWideRadii[] = {{4, 8, 1}, {10, 8, 1}, {10, 16, 2}, {20, 4, 1}};

void SetRadii(IPContext& c, const NonLocalMeansRadii& r) {
  c.PH_Ar = r.ar;
  c.PH_Sr = r.sr;
  c.PH_Br = r.br;
}

void WideNonLocalMeans(benchmark::State& state, NonLocalMeansRadii r) {
  RunCase(state, {"", [r](IPContext& c) {
                    SetRadii(c, r);
                    BlockNonLocalMeansLuma(c);
                  },
                  [r](const cv::Mat& in, cv::Mat& out) {
                    cv::Mat grey;
                    cv::cvtColor(in, grey, cv::COLOR_BGR2GRAY);
                    cv::fastNlMeansDenoising(grey, out, 10, 2 * r.sr + 1, 2 * r.ar + 1);
                  }});
}

void NonLocalMeansForms(benchmark::State& state, NonLocalMeansRadii r) {
  FilterFrameBench running(640, 480), reference(640, 480);
  SetRadii(running.ctx, r);
  SetRadii(reference.ctx, r);
  RunAlternating(
      state, [&] { running.Reset(), reference.Reset(); },
      [&] { BlockNonLocalMeansLuma(running.ctx, FilterForm::kBaseline); },
      [&] { BlockNonLocalMeansLuma(reference.ctx, FilterForm::kReference); });
  state.counters["same"] = running.Image() == reference.Image();
}

// Fast forms beside the forms they replaced, each on a frame of its own, in the same iterations:
// ratio = fast / reference (what the fast form saves), and whether their bytes agree. The reference
// is the kept per-pixel or whole-plane form, or the filter itself held to the x86-64 baseline where
// its plain form is the reference.
struct FormPair {
  std::string name;
  std::function<void(IPContext&)> fast, reference;
};

std::function<void(IPContext&)> OnTheBaseline(void (*filter)(IPContext&)) {
  return [filter](IPContext& c) {
    const CpuLevel before = SetCpuLimit(CpuLevel::kSse2);
    filter(c);
    SetCpuLimit(before);
  };
}

std::vector<FormPair> FormPairs() {
  std::vector<FormPair> pairs = {
      {"ColourDiffPseudoMedian", ColourDiffPseudoMedian, ColourDiffPseudoMedianReference},
      {"SmoothGaussianRB_GreenCentre5", [](IPContext& c) { RunNoiseFilter(c, 10); },
       [](IPContext& c) {
         SmoothGaussianRBReference(c);
         MedianGreenCentre5Reference(c);
       }},
      {"BinomialFilterLuma", BinomialFilterLuma, BinomialFilterLumaReference},
      {"BinomialFilterLumaChroma", BinomialFilterLumaChroma, BinomialFilterLumaChromaReference},
      {"MedianLuma", MedianLuma, MedianLumaReference},
      {"BilateralFilter3x3", BilateralFilter3x3, OnTheBaseline(BilateralFilter3x3)},
      {"BilateralFilter5x5", BilateralFilter5x5, OnTheBaseline(BilateralFilter5x5)},
      {"GaussPairFilter3x3", GaussPairFilter3x3, OnTheBaseline(GaussPairFilter3x3)},
      {"GaussPairFilter5x5", GaussPairFilter5x5, OnTheBaseline(GaussPairFilter5x5)},
      {"BinomialPairFilter", BinomialPairFilter, OnTheBaseline(BinomialPairFilter)},
      {"GaussPairFilterRadius_r2", GaussPairFilterRadius, OnTheBaseline(GaussPairFilterRadius)},
      {"GaussDualFilterRadius_r2", GaussDualFilterRadius, OnTheBaseline(GaussDualFilterRadius)},
      {"SmoothBilateral_r2", SmoothBilateral, SmoothBilateralReference},
      {"SigmaClippedMean", SigmaClippedMean, SigmaClippedMeanReference},
      {"RingPairFilter3x3", RingPairFilter3x3, OnTheBaseline(RingPairFilter3x3)},
      {"RingDualFilter5x5", RingDualFilter5x5, OnTheBaseline(RingDualFilter5x5)},
      {"RingPairFilter5x5", RingPairFilter5x5, OnTheBaseline(RingPairFilter5x5)},
      {"RingPairFilter7x7", RingPairFilter7x7, OnTheBaseline(RingPairFilter7x7)},
      {"BoxFilterRgb", BoxFilterRgb, OnTheBaseline(BoxFilterRgb)},
      {"PeakFilterRgb", PeakFilterRgb, OnTheBaseline(PeakFilterRgb)},
      {"BinomialFilterGreen", BinomialFilterGreen, OnTheBaseline(BinomialFilterGreen)},
      {"BinomialFilterRgb", BinomialFilterRgb, BinomialFilterRgbReference},
      {"SmoothCropEnlarge", SmoothCropEnlarge, SmoothCropEnlargeReference},
      {"MedianRGB", MedianRGB, OnTheBaseline(MedianRGB)},
      {"MedianLumaCentre5", MedianLumaCentre5, MedianLumaCentre5Reference},
      {"MedianRedBlue_GreenCentre5", [](IPContext& c) { RunNoiseFilter(c, 11); },
       [](IPContext& c) {
         MedianRedBlue(c);
         MedianGreenCentre5(c);
       }},
  };
  const struct {
    const char* name;
    void (*fast)(IPContext&);
    WienerKind kind;
  } wiener[] = {{"WienerCross", WienerCross, WienerKind::kCross},
                {"WienerCrossPooledMean", WienerCrossPooledMean, WienerKind::kCrossPooledMean},
                {"WienerSquareMaxVariance", WienerSquareMaxVariance, WienerKind::kSquareMaxVariance},
                {"WienerGreen", WienerGreen, WienerKind::kGreen}};
  for (const auto& w : wiener) {
    const WienerKind kind = w.kind;
    pairs.push_back({w.name, w.fast, [kind](IPContext& c) { WienerReference(c, kind); }});
  }
  const struct {
    const char* name;
    void (*fast)(IPContext&);
    SelectiveMeanKind kind;
  } selective[] = {{"SelectiveMeanCross", SelectiveMeanCross, SelectiveMeanKind::kCross},
                   {"SelectiveMeanWindow_r2", SelectiveMeanWindow, SelectiveMeanKind::kWindow},
                   {"SelectiveMeanCurvature", SelectiveMeanCurvature, SelectiveMeanKind::kCurvature}};
  for (const auto& m : selective) {
    const SelectiveMeanKind kind = m.kind;
    pairs.push_back({m.name, m.fast, [kind](IPContext& c) { SelectiveMeanReference(c, kind); }});
  }
  for (int type : {1, 3, 12, 15, 16, 21}) {
    const auto typed = [type](void (*run)(IPContext&)) {
      return [type, run](IPContext& c) {
        c.PH_EdgeEnhanceType = type;
        run(c);
      };
    };
    pairs.push_back({"EnhanceEdges_type" + std::to_string(type), typed(EnhanceEdges), typed(EnhanceEdgesReference)});
  }
  return pairs;
}

void RunForms(benchmark::State& state, const FormPair& p) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  FilterFrameBench fast(w, h), reference(w, h);
  RunAlternating(
      state, [&] { fast.Reset(), reference.Reset(); }, [&] { p.fast(fast.ctx); }, [&] { p.reference(reference.ctx); });
  state.counters["same"] = fast.Image() == reference.Image();
}

const bool registered = [] {
  static const std::vector<FormPair> forms = FormPairs();
  for (const FormPair& p : forms)
    benchmark::RegisterBenchmark(("Forms/" + p.name + "_BesideReference").c_str(),
                                 [&p](benchmark::State& s) { RunForms(s, p); })
        ->Args({640, 480})
        ->Args({2048, 1536})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  for (const NonLocalMeansRadii& r : kWideRadii) {
    const std::string radii =
        "_Ar" + std::to_string(r.ar) + "_Sr" + std::to_string(r.sr) + "_Br" + std::to_string(r.br);
    benchmark::RegisterBenchmark(("Filter/BlockNonLocalMeansLuma" + radii).c_str(), WideNonLocalMeans, r)
        ->Args({640, 480})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark(("NonLocalMeansForms/RunningSumsBesideReference" + radii).c_str(),
                                 NonLocalMeansForms, r)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
  }
  static const std::vector<Case> cases = Cases();
  for (const Case& c : cases) {
    const std::string name = "Filter/" + c.name;
    benchmark::RegisterBenchmark(name.c_str(), [&c](benchmark::State& s) { RunCase(s, c); })
        ->Args({640, 480})
        ->Args({2048, 1536})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  return true;
}();
#endif

// A filter alone, with the working memory it keeps between calls. grown_MB is the resident peak
// during the calls over the resident size before them: what the filter's memory adds where this
// process has not run it on a frame as large before (run one filter at one size alone).
void RunMemory(benchmark::State& state, const std::function<void(IPContext&)>& filter) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  FilterFrameBench frame(w, h);
  ResetPeak();
  const long before = StatusKilobytes("VmRSS:");
  for (auto _ : state) {
    state.PauseTiming();
    frame.Reset();
    state.ResumeTiming();
    filter(frame.ctx);
  }
  state.counters["grown_MB"] = double(StatusKilobytes("VmHWM:") - before) / 1e3;
  state.counters["MPps"] = benchmark::Counter(double(w) * h * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// The wavelet filter's memory: rings of rows, the band its four levels' filters reach (some 450
// input rows), and the line buffers.
void WaveletMemory(benchmark::State& state) { RunMemory(state, WaveletFilterLuma); }
BENCHMARK(WaveletMemory)->Args({640, 480})->Args({2048, 1536})->Unit(benchmark::kMillisecond)->Iterations(2);

// Filters whose working memory is a plane kept by the thread (a guide, a copy of a plane) or rows.
const bool memoryRegistered = [] {
  const std::pair<const char*, std::function<void(IPContext&)>> filters[] = {
      {"SuppressFalseColour", [](IPContext& c) { SuppressFalseColour(c); }},
      {"BilateralFilter3x3", BilateralFilter3x3},
      {"GaussPairFilter3x3", GaussPairFilter3x3},
      {"RingPairFilter5x5", RingPairFilter5x5},
      {"EnhanceEdges_type20", [](IPContext& c) {
         c.PH_EdgeEnhanceType = 20;
         EnhanceEdges(c);
       }}};
  for (const auto& f : filters) {
    const std::function<void(IPContext&)> filter = f.second;
    benchmark::RegisterBenchmark((std::string("Memory/") + f.first).c_str(),
                                 [filter](benchmark::State& s) { RunMemory(s, filter); })
        ->Args({640, 480})
        ->Args({2048, 1536})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
  }
  return true;
}();

// The whole pipeline on a Bayer frame with the loader's defaults and one noise-table value.
void Pipeline(benchmark::State& state) {
  const int32_t w = 1280, h = 960;
  const int nr = int(state.range(0));
  char pattern[] = "/tmp/qn-ip-filters-bench-XXXXXX";
  const std::string folder = mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("/tmp/");
  std::ofstream(folder + "QN7310.INI") << "[1]\nNR_Type=" << nr << "\n";
  setenv("QN_REGISTRY_ROOT", (folder + "registry").c_str(), 1);
  setenv("XDG_STATE_HOME", (folder + "state").c_str(), 1);
  QnRegistryReload();
  AttachEngine(folder);
  std::vector<uint8_t> frame(size_t(w) * h), raw;
  std::mt19937 gen(2);
  for (uint8_t& v : frame) v = uint8_t(80 + gen() % 60);
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  IPImageInfo info = {};
  info.Width = w;
  info.Height = h;
  info.SensorId = 1;
  for (auto _ : state) {
    state.PauseTiming();
    raw = frame;
    IPContext ctx = {};
    ctx.Info = &info;
    ctx.Raw = raw.data();
    LoadSettings(ctx);
    ctx.Rgb = rgb.data();
    state.ResumeTiming();
    RunPipeline(ctx);
  }
  state.counters["MPps"] = benchmark::Counter(double(w) * h * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(Pipeline)->Arg(8)->Arg(31)->Arg(45)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
