// The row forms of the smoothing and median filters against their per-pixel references, byte for
// byte on the image and on the planes they leave behind, at every CPU level this processor runs,
// at widths around each block size (8, 16 and 32 lanes, with every kind of remainder) and on
// noise, on full-range random bytes, on few levels (ties and the clamps' ends) and on flat
// patches with steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/ip/filters/NoiseFilters.h"
#include "engine/ip/filters/SplitPlanesRows.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/filters/FilterImage.h"

namespace {

using Filter = void (*)(IPContext&);

// A reference of null: the filter's own plain form, which it takes on the x86-64 baseline.
struct RowFormCase {
  const char* name;
  Filter fast, reference;
  std::function<void(IPContext&)> settings;
};

void NoSettings(IPContext&) {}
std::function<void(IPContext&)> Sigma(double sigma) {
  return [sigma](IPContext& ctx) { ctx.PH_SmoothSigma = sigma; };
}
std::function<void(IPContext&)> Radius(double radius) {
  return [radius](IPContext& ctx) { ctx.PH_SmoothRadius = radius; };
}

const RowFormCase kCases[] = {
    {"ColourDiffPseudoMedian", ColourDiffPseudoMedian, ColourDiffPseudoMedianReference, NoSettings},
    {"MedianGreenCentre5", MedianGreenCentre5, MedianGreenCentre5Reference, NoSettings},
    {"MedianRGB", MedianRGB, nullptr, NoSettings},
    {"MedianRGBCentre3", MedianRGBCentre3, nullptr, NoSettings},
    {"MedianRGBCentre5", MedianRGBCentre5, nullptr, NoSettings},
    {"MedianRedBlue", MedianRedBlue, nullptr, NoSettings},
    {"MedianRedBlueGreenCentre5", MedianRedBlueGreenCentre5,
     [](IPContext& ctx) {
       MedianRedBlue(ctx);
       MedianGreenCentre5Reference(ctx);
     },
     NoSettings},
    {"MedianGreenCentre3", MedianGreenCentre3, nullptr, NoSettings},
    {"SmoothGaussianRB", SmoothGaussianRB, SmoothGaussianRBReference, NoSettings},
    {"SmoothGaussianRB sigma 0.6", SmoothGaussianRB, SmoothGaussianRBReference, Sigma(0.6)},
    {"SmoothGaussianRB sigma 0 (box)", SmoothGaussianRB, SmoothGaussianRBReference, Sigma(0)},
    {"SmoothGaussianRB sigma 0.1 (centre)", SmoothGaussianRB, SmoothGaussianRBReference, Sigma(0.1)},
    {"SmoothGaussianRB sigma 3", SmoothGaussianRB, SmoothGaussianRBReference, Sigma(3)},
    {"BinomialFilterLuma", BinomialFilterLuma, BinomialFilterLumaReference, NoSettings},
    {"PeakFilterLuma", PeakFilterLuma, PeakFilterLumaReference, NoSettings},
    {"BoxFilterLuma", BoxFilterLuma, BoxFilterLumaReference, NoSettings},
    {"BinomialFilterLumaChroma", BinomialFilterLumaChroma, BinomialFilterLumaChromaReference, NoSettings},
    {"MedianLuma", MedianLuma, MedianLumaReference, NoSettings},
    {"MedianLumaCentre3", MedianLumaCentre3, MedianLumaCentre3Reference, NoSettings},
    {"MedianLumaCentre5", MedianLumaCentre5, MedianLumaCentre5Reference, NoSettings},
    {"BoxFilterRgb", BoxFilterRgb, nullptr, NoSettings},
    {"PeakFilterRgb", PeakFilterRgb, nullptr, NoSettings},
    {"BinomialFilterGreen", BinomialFilterGreen, nullptr, NoSettings},
    {"RingPairFilter3x3", RingPairFilter3x3, nullptr, NoSettings},
    {"RingPairFilter5x5", RingPairFilter5x5, nullptr, NoSettings},
    {"RingPairFilter5x5Gamma", RingPairFilter5x5Gamma, nullptr, NoSettings},
    {"RingPairFilter7x7", RingPairFilter7x7, nullptr, NoSettings},
    {"RingDualFilter5x5", RingDualFilter5x5, nullptr, NoSettings},
    {"RingDualFilter5x5 sigma 1", RingDualFilter5x5, nullptr, Sigma(1)},
    {"SmoothBilateral r2", SmoothBilateral, SmoothBilateralReference, Radius(2)},
    {"SmoothBilateral r1 sigma 0.5", SmoothBilateral, SmoothBilateralReference,
     [](IPContext& ctx) { ctx.PH_SmoothRadius = 1, ctx.PH_SmoothSigma = 0.5; }},
    {"BilateralFilter3x3", BilateralFilter3x3, nullptr, NoSettings},
    {"BilateralFilter3x3 sigma 40", BilateralFilter3x3, nullptr, Sigma(40)},
    {"BilateralFilter5x5", BilateralFilter5x5, nullptr, NoSettings},
    {"BilateralFilter5x5 sigma 0", BilateralFilter5x5, nullptr, Sigma(0)},
    {"GaussPairFilter3x3", GaussPairFilter3x3, nullptr, NoSettings},
    {"GaussPairFilter5x5", GaussPairFilter5x5, nullptr, NoSettings},
    {"BinomialPairFilter", BinomialPairFilter, nullptr, NoSettings},
    {"BinomialPairFilterGreen", BinomialPairFilterGreen, nullptr, NoSettings},
    {"BinomialPairFilterGreenInverse", BinomialPairFilterGreenInverse, nullptr, NoSettings},
    {"GaussPairFilterRadius r2", GaussPairFilterRadius, nullptr, Radius(2)},
    {"GaussPairFilterRadius r3", GaussPairFilterRadius, nullptr, Radius(3)},
    {"GaussDualFilterRadius r2", GaussDualFilterRadius, nullptr, Radius(2)},
    // weights that vanish within a few levels, and ones that never do within the byte range
    {"GaussDualFilterRadius r2 sigma 1.5", GaussDualFilterRadius, nullptr,
     [](IPContext& ctx) { ctx.PH_SmoothRadius = 2, ctx.PH_SmoothSigma = 1.5; }},
    {"GaussDualFilterRadius r3 sigma 60", GaussDualFilterRadius, nullptr,
     [](IPContext& ctx) { ctx.PH_SmoothRadius = 3, ctx.PH_SmoothSigma = 60; }},
    {"GaussDualFilterRadius r1 sigma 0", GaussDualFilterRadius, nullptr,
     [](IPContext& ctx) { ctx.PH_SmoothRadius = 1, ctx.PH_SmoothSigma = 0; }},
};

constexpr int kScenes = 4;

void Paint(FilterImage& img, int scene, uint32_t seed) {
  if (scene == 0) img.Noisy(seed);
  if (scene == 1) img.Random(seed);
  if (scene == 2) {
    std::mt19937 gen(seed);
    const uint8_t levels[3] = {0, 128, 255};
    for (uint8_t& b : img.Bytes()) b = levels[gen() % 3];
  }
  if (scene == 3)  // flat patches and steps: windows with no difference, and differences that cancel
    for (int32_t y = 0; y < img.h; ++y)
      for (int32_t x = 0; x < img.w; ++x)
        for (int c = 0; c < 3; ++c) img.Px(x, y)[c] = uint8_t(((x / 4 + y / 3 + c) % 3) * 90 + (x % 2) * 6 * c);
}

const int kWidths[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 17, 18, 19, 20, 21, 27, 33, 34, 35, 36, 37, 43, 65, 66, 67, 68, 69, 75, 131};
const int kHeights[] = {1, 2, 5, 6, 9};


// Sets both images to the same scene, planes cleared, the loaded smoothing settings back in
// force before the case's own (an image serves every case in turn).
void Prepare(FilterImage& img, const SmoothingParams& loaded, const RowFormCase& c, int scene, uint32_t seed) {
  img.ctx.PH_SmoothSigma = loaded.sigma;
  img.ctx.PH_SmoothRadius = loaded.radius;
  img.ctx.PH_SmoothMaxDiff = loaded.maxDiff;
  c.settings(img.ctx);
  Paint(img, scene, seed);
  std::fill(img.step.raw.begin(), img.step.raw.end(), 0);
  std::fill(img.step.plane.begin(), img.step.plane.end(), 0);
}

}  // namespace

TEST(SmoothingRowForms, EachMatchesItsReferenceAtEveryLevelAndWidth) {
  for (int w : kWidths)
    for (int h : kHeights) {
      FilterImage fast(w, h), reference(w, h);
      const SmoothingParams loaded = CurrentSmoothing(fast.ctx);
      for (const RowFormCase& c : kCases)
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          ScopedCpuLimit limit(level);
          for (int scene = 0; scene < kScenes; ++scene) {
            const uint32_t seed = uint32_t(w * 131 + h * 7 + scene);
            Prepare(fast, loaded, c, scene, seed);
            Prepare(reference, loaded, c, scene, seed);
            c.fast(fast.ctx);
            if (c.reference) {
              c.reference(reference.ctx);
            } else {
              ScopedCpuLimit plain(CpuLevel::kSse2);
              c.fast(reference.ctx);
            }
            const std::string where = std::string(c.name) + " " + CpuLevelName(level) + " " + std::to_string(w) + "x" +
                                      std::to_string(h) + " scene " + std::to_string(scene);
            ASSERT_EQ(fast.step.rgb, reference.step.rgb) << where;
            ASSERT_EQ(fast.step.raw, reference.step.raw) << where << ": the planes left behind";
            ASSERT_EQ(fast.step.plane, reference.step.plane) << where << ": the planes left behind";
          }
        }
    }
}

// The ring filters' 32-bit lanes at ring weights from the sensor INI: where a sum could pass 2^31,
// or a weight is negative, the filter keeps to its 64-bit pixel form; a centre weight of 0 leaves
// lanes with no weight at all, which keep their pixels.
TEST(SmoothingRowForms, RingLanesHoldTheirSumsOrStandAside) {
  const char* sections[] = {"[1.0]\nr0w=0\n", "[1.0]\nr0w=0\nrs=0\n", "[1.0]\nr0w=3\nr1w=2000000\nr2w=900000\n",
                            "[1.0]\nr0w=16\nr1w=-4\nr2w=9\n", "[1.0]\nr0w=40000\nr1w=40000\nr2w=40000\nr3w=40000\n"};
  const Filter filters[] = {RingPairFilter3x3, RingPairFilter5x5, RingPairFilter7x7, RingDualFilter5x5};
  for (const char* section : sections)
    for (Filter filter : filters)
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        FilterImage fast(45, 9, "PH_SmoothSigma=0.7\n", section), reference(45, 9, "PH_SmoothSigma=0.7\n", section);
        fast.Noisy(5);
        reference.Noisy(5);
        {
          ScopedCpuLimit limit(level);
          filter(fast.ctx);
        }
        {
          ScopedCpuLimit plain(CpuLevel::kSse2);
          filter(reference.ctx);
        }
        ASSERT_EQ(fast.step.rgb, reference.step.rgb) << section << " " << CpuLevelName(level);
      }
}

TEST(SmoothingRowForms, PlaneSplitMatchesThePlainSplit) {
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    ScopedCpuLimit limit(level);
    for (int32_t n : {0, 1, 15, 16, 17, 31, 32, 33, 100}) {
      std::mt19937 gen(static_cast<uint32_t>(n));
      std::vector<uint8_t> image(3 * size_t(n) + 1);
      for (uint8_t& b : image) b = uint8_t(gen());
      std::vector<uint8_t> fast(3 * size_t(n) + 3, 7), plain(fast);
      SplitRGBPlanesRows(image.data(), n, fast.data(), fast.data() + n + 1, fast.data() + 2 * n + 2);
      SplitRGBPlanes(image.data(), n, plain.data(), plain.data() + n + 1, plain.data() + 2 * n + 2);
      ASSERT_EQ(fast, plain) << n << " " << CpuLevelName(level);
    }
  }
}

// The green Wiener filter and the green median on a plane of their own give the G bytes the image
// forms give on the inner pixels, and leave the destination's outermost frame as it was.
TEST(SmoothingRowForms, GreenPlaneFormsMatchTheImageForms) {
  using PlaneFilter = void (*)(const uint8_t*, int32_t, int32_t, uint8_t*);
  const struct {
    const char* name;
    PlaneFilter onPlane;
    Filter onImage;
  } forms[] = {{"Wiener", WienerGreenPlane, WienerGreen}, {"median", MedianGreenCentre5Plane, MedianGreenCentre5}};
  for (int w : kWidths)
    for (int h : kHeights) {
      FilterImage img(w, h);  // every scene paints all of it
      for (const auto& form : forms)
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          ScopedCpuLimit limit(level);
          for (int scene = 0; scene < kScenes; ++scene) {
            Paint(img, scene, uint32_t(w * 17 + h + scene));
            std::vector<uint8_t> green(size_t(w) * h), out(green.size(), 7);
            for (size_t i = 0; i < green.size(); ++i) green[i] = img.step.rgb[3 * i + 1];
            form.onPlane(green.data(), w, h, out.data());
            form.onImage(img.ctx);
            for (int32_t y = 0; y < h; ++y)
              for (int32_t x = 0; x < w; ++x) {
                const bool inner = x > 0 && y > 0 && x + 1 < w && y + 1 < h;
                ASSERT_EQ(out[size_t(y) * w + x], inner ? img.Px(x, y)[1] : 7)
                    << form.name << " " << CpuLevelName(level) << " " << w << "x" << h << " scene " << scene << " at "
                    << x << "," << y;
              }
          }
        }
    }
}
