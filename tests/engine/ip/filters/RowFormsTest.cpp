// The row forms of the Wiener, selective-mean and edge filters against their pixel-by-pixel
// references, byte for byte, under every CPU level this processor runs: interior widths about the
// 2-, 4- and 8-pixel blocks and wider rows, and scenes that reach every branch (smooth noise, white
// noise, a few levels with many ties, flat steps whose windows have no variance, a checker of
// two bright colours).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/ip/filters/EnhanceEdges.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/filters/FilterImage.h"

namespace {

// kChecker: bright colours 90 apart in squared distance, (210, 220, 230) and (213, 229, 230).
enum class Scene { kNoisy, kRandom, kLevels, kSteps, kChecker };
const Scene kScenes[] = {Scene::kNoisy, Scene::kRandom, Scene::kLevels, Scene::kSteps, Scene::kChecker};

void Paint(FilterImage& img, Scene scene, uint32_t seed) {
  if (scene == Scene::kNoisy) img.Noisy(seed);
  if (scene == Scene::kRandom) img.Random(seed);
  if (scene == Scene::kLevels) {
    std::mt19937 gen(seed);
    const uint8_t levels[] = {0, 50, 100, 255};
    for (uint8_t& b : img.Bytes()) b = levels[gen() % 4];
  }
  if (scene == Scene::kSteps)
    for (int32_t y = 0; y < img.h; ++y)
      for (int32_t x = 0; x < img.w; ++x) {
        const uint8_t v = uint8_t(60 + 40 * (x / 5) + 25 * (y / 4));
        img.Set(x, y, v, uint8_t(v / 2), uint8_t(255 - v));
      }
  if (scene == Scene::kChecker)
    for (int32_t y = 0; y < img.h; ++y)
      for (int32_t x = 0; x < img.w; ++x) {
        if ((x + y) % 2)
          img.Set(x, y, 210, 220, 230);
        else
          img.Set(x, y, 213, 229, 230);
      }
}

struct Size {
  int32_t w, h;
};
// Widths 3 .. 20 put 1 .. 18 pixels in a row's interior; 33 .. 35 about a 32-lane block with its
// two neighbours, 64 and 131 several blocks and a tail.
std::vector<Size> Sizes() {
  std::vector<Size> sizes;
  for (int32_t w = 3; w <= 20; ++w) sizes.push_back({w, 3 + w % 4});
  for (int32_t w : {33, 34, 35, 64, 131}) sizes.push_back({w, 5});
  sizes.push_back({3, 17});
  return sizes;
}

using Filter = std::function<void(IPContext&)>;

using Setting = std::function<void(IPContext&)>;

// `fast` beside `reference` on every size and scene, under each setting of `setups` (applied to
// both contexts).
void ExpectSameBytes(const std::string& name, const Filter& fast, const Filter& reference,
                     const std::vector<Setting>& setups) {
  for (const Size& size : Sizes()) {
    FilterImage a(size.w, size.h), b(size.w, size.h);
    for (size_t s = 0; s < setups.size(); ++s)
      for (Scene scene : kScenes) {
        setups[s](a.ctx);
        setups[s](b.ctx);
        Paint(a, scene, uint32_t(size.w * 7 + size.h));
        const std::vector<uint8_t> input = a.Bytes();
        b.Bytes() = input;
        reference(b.ctx);
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          ScopedCpuLimit limit(level);
          a.Bytes() = input;
          fast(a.ctx);
          ASSERT_EQ(a.Bytes(), b.Bytes()) << name << " setting " << s << " " << CpuLevelName(level) << " " << size.w
                                          << "x" << size.h << " scene " << int(scene);
        }
      }
  }
}

}  // namespace

TEST(RowForms, WienerFiltersMatchTheirReference) {
  const struct {
    const char* name;
    Filter fast;
    WienerKind kind;
  } filters[] = {{"cross", WienerCross, WienerKind::kCross},
                 {"pooled variance", WienerCrossPooledVariance, WienerKind::kCrossPooledVariance},
                 {"pooled mean", WienerCrossPooledMean, WienerKind::kCrossPooledMean},
                 {"square max variance", WienerSquareMaxVariance, WienerKind::kSquareMaxVariance},
                 {"green", WienerGreen, WienerKind::kGreen}};
  // No noise (k = N / v = 0 unless the window is flat), a noise within the windows' spread, one
  // above every variance (k = 1), and one whose quotient is not a short binary fraction.
  std::vector<Setting> sigmas;
  for (double sigma : {0.0, 10.0, 1e4, 3.3}) sigmas.push_back([sigma](IPContext& c) { c.PH_SmoothSigma = sigma; });
  for (const auto& f : filters)
    ExpectSameBytes(
        f.name, f.fast, [&](IPContext& c) { WienerReference(c, f.kind); }, sigmas);
}

TEST(RowForms, EdgeTypesMatchTheirReference) {
  // Gains that keep the map near 128 and that saturate it, add-back limits inside, at and beyond
  // the byte range (and negative), the map shown, and difference-of-Gaussians widths whose
  // kernels are ordinary, sharp and near the width of 1 that has no sum.
  std::vector<Setting> settings;
  for (double edge : {10.0, 200.0})
    for (double gains : {1.3, 0.4, 1.9999})
      settings.push_back([edge, gains](IPContext& c) {
        c.PH_Edge = edge;
        c.PH_ESLevel = 1.7;
        c.StretchGains[0] = gains;
        c.StretchGains[1] = gains + 0.1;
        c.StretchGains[2] = gains * 0.9;
      });
  for (int32_t limit : {0, 20, 127, 128, 300, -5})
    settings.push_back([limit](IPContext& c) {
      c.PH_Edge = 150;
      c.PH_MaxEdgeAddIn = limit;
    });
  settings.push_back([](IPContext& c) {
    c.PH_Edge = 150;
    c.DebugFlags = kDebugEdgeDiagnostic;
  });
  for (int type = 1; type <= 21; ++type) {
    const auto typed = [type](const Filter& run) {
      return [type, run](IPContext& c) {
        c.PH_EdgeEnhanceType = type;
        for (int i = 0; i < 256; ++i) c.LevelsCurve[i] = uint8_t(std::min(255, i + 20));
        run(c);
      };
    };
    ExpectSameBytes("type " + std::to_string(type), typed(EnhanceEdges), typed(EnhanceEdgesReference), settings);
  }
}

TEST(RowForms, DirectSharpeningMatchesItsReferenceAtEveryGain) {
  // Types 1 and 4 (centre + gain x Laplacian): gains that barely move a pixel, that saturate it
  // both ways, negative ones, and ones that make no number (infinite times a zero Laplacian).
  std::vector<Setting> gains;
  for (double edge : {10.0, 0.3, 200.0, -37.5, 1e300, HUGE_VAL, -HUGE_VAL, double(NAN)})
    gains.push_back([edge](IPContext& c) { c.PH_Edge = edge; });
  for (int type : {1, 4}) {
    const auto typed = [type](const Filter& run) {
      return [type, run](IPContext& c) {
        c.PH_EdgeEnhanceType = type;
        run(c);
      };
    };
    ExpectSameBytes("type " + std::to_string(type), typed(EnhanceEdges), typed(EnhanceEdgesReference), gains);
  }
}

TEST(RowForms, SelectiveMeansMatchTheirReference) {
  const struct {
    const char* name;
    Filter fast;
    SelectiveMeanKind kind;
  } filters[] = {{"cross", SelectiveMeanCross, SelectiveMeanKind::kCross},
                 {"window", SelectiveMeanWindow, SelectiveMeanKind::kWindow},
                 {"curvature", SelectiveMeanCurvature, SelectiveMeanKind::kCurvature}};
  // Thresholds that take few neighbours, many and all, negative ones, and window limits (3 x the
  // square of the difference) that fall between the scaled distances of each class.
  std::vector<Setting> settings;
  // sqrt(21) makes the limit 63, which a distance of 90 scaled by 0.7 (62.999...) passes and
  // 7 x 90 / 10 would not.
  for (double diff : {10.0, 3.7, 40.0, 200.0, -6.0, std::sqrt(21.0)})
    for (double radius : {1.0, 2.0, 3.0})
      settings.push_back([diff, radius](IPContext& c) {
        c.PH_SmoothMaxDiff = diff;
        c.PH_SmoothRadius = radius;
        c.PH_SmoothSigma = diff;
      });
  for (const auto& f : filters)
    ExpectSameBytes(
        f.name, f.fast, [&](IPContext& c) { SelectiveMeanReference(c, f.kind); }, settings);
}

// The plane split by blocks of 16 pixels gives the pixel form's planes at counts about the block,
// the green split writes the green plane alone, and the split with a copy copies the image whole.
TEST(RowForms, PlaneSplitsMatchTheReference) {
  std::mt19937 gen(5);
  for (int32_t n : {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 49, 131}) {
    std::vector<uint8_t> src(3 * size_t(n) + 1);
    for (uint8_t& b : src) b = uint8_t(gen());
    std::vector<uint8_t> r0(n + 1, 7), g0(n + 1, 7), b0(n + 1, 7);
    SplitRGBPlanesReference(src.data(), n, r0.data(), g0.data(), b0.data());
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      ScopedCpuLimit limit(level);
      std::vector<uint8_t> r(n + 1, 7), g(n + 1, 7), b(n + 1, 7);
      SplitRGBPlanes(src.data(), n, r.data(), g.data(), b.data());
      EXPECT_EQ(r, r0) << n << " " << CpuLevelName(level);
      EXPECT_EQ(g, g0) << n << " " << CpuLevelName(level);
      EXPECT_EQ(b, b0) << n << " " << CpuLevelName(level);
    }
  }
  for (const Size& size : Sizes()) {
    FilterImage img(size.w, size.h);
    img.Random(uint32_t(size.w));
    const size_t n = size_t(size.w) * size.h;
    std::vector<uint8_t> r0(n), g0(n), b0(n);
    SplitRGBPlanesReference(img.Bytes().data(), int32_t(n), r0.data(), g0.data(), b0.data());
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      ScopedCpuLimit limit(level);
      FilterFrame f(img.ctx, false);
      std::fill(f.red, f.red + n, 3);
      std::fill(f.blue, f.blue + n, 3);
      f.SplitGreen();
      EXPECT_EQ(std::vector<uint8_t>(f.green, f.green + n), g0) << size.w << " " << CpuLevelName(level);
      EXPECT_EQ(std::vector<uint8_t>(f.red, f.red + n), std::vector<uint8_t>(n, 3)) << size.w;
      EXPECT_EQ(std::vector<uint8_t>(f.blue, f.blue + n), std::vector<uint8_t>(n, 3)) << size.w;
      std::vector<uint8_t> copy(3 * n + 1, 9);
      f.SplitAndCopy(copy.data());
      EXPECT_EQ(std::vector<uint8_t>(f.red, f.red + n), r0) << size.w << " " << CpuLevelName(level);
      EXPECT_EQ(std::vector<uint8_t>(f.blue, f.blue + n), b0) << size.w << " " << CpuLevelName(level);
      EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.end() - 1), img.Bytes()) << size.w;
      EXPECT_EQ(copy.back(), 9) << size.w;
    }
  }
}
