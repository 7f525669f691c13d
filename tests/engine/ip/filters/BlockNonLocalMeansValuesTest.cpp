// The block non-local-means luma filter on small noisy images: every byte against the padded luma,
// the patch kernel, the patch weights, the self weight and the gain as written out here from the
// filter's description, on their own, under a few search, patch and block radii.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/ip/filters/NoiseFilters.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/filters/FilterImage.h"

namespace {

struct Radii {
  int ar, sr, br;
  double sigma, sog;
};

void SetRadii(IPContext& ctx, const Radii& s) {
  ctx.PH_Ar = s.ar;
  ctx.PH_Sr = s.sr;
  ctx.PH_Br = s.br;
  ctx.PH_SmoothSigma = s.sigma;
  ctx.PH_SOG = s.sog;
}

// The filtered B, G, R bytes of an image of w x h pixels (rows in memory order).
std::vector<uint8_t> BlockNonLocalMeans(std::vector<uint8_t> rgb, int w, int h, const Radii& s) {
  const int M = s.ar + s.sr;
  auto luma = [&](int x, int y) {
    const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
    double v = (0.59 * p[1] + 0.30 * p[2]) + 0.11 * p[0];
    v = v <= 0 ? 0 : v >= 255 ? 255 : v;
    return int(v);
  };
  // Padded luma, mirrored about the first and last row and column without repeating them.
  const int pw = w + 2 * M, ph = h + 2 * M;
  std::vector<int> P(size_t(pw) * ph);
  auto mirror = [](int i, int n) { return i < 0 ? -i : i >= n ? 2 * (n - 1) - i : i; };
  for (int r = 0; r < ph; ++r)
    for (int c = 0; c < pw; ++c) P[size_t(r) * pw + c] = luma(mirror(c - M, w), mirror(r - M, h));
  auto at = [&](int r, int c) { return double(P[size_t(r) * pw + c]); };
  // Patch kernel: 1 over the block-sized core, Gaussian outside it.
  auto K = [&](int a, int b) {
    const int da = std::abs(a) > s.br ? std::abs(a) - s.br : 0, db = std::abs(b) > s.br ? std::abs(b) - s.br : 0;
    const double D = -(da * da + db * db) / (2 * s.sigma * s.sigma);
    return D > -150 ? std::exp(D) : 0.0;
  };
  double kernelSum = 0;
  for (int a = -s.sr; a <= s.sr; ++a)
    for (int b = -s.sr; b <= s.sr; ++b) kernelSum += K(a, b);
  std::vector<uint8_t> out = rgb;
  const int v = 2 * s.br + 1;
  for (int cy = s.br; cy < h - s.br; cy += v)
    for (int cx = s.br; cx < w - s.br; cx += v) {
      const int Y0 = M + cy, X0 = M + cx;
      std::vector<double> num(size_t(v) * v, 0), den(size_t(v) * v, 0);
      double J = 0;
      for (int Y = Y0 - s.ar; Y <= Y0 + s.ar; ++Y)
        for (int X = X0 - s.ar; X <= X0 + s.ar; ++X) {
          if (Y == Y0 && X == X0) continue;
          double d = 0;
          for (int a = -s.sr; a <= s.sr; ++a)
            for (int b = -s.sr; b <= s.sr; ++b) {
              const double diff = at(Y + a, X + b) - at(Y0 + a, X0 + b);
              d += K(a, b) * (diff * diff);
            }
          d /= kernelSum;
          const double W = std::exp(-d / (s.sog * s.sog));
          for (int p = -s.br; p <= s.br; ++p)
            for (int q = -s.br; q <= s.br; ++q) {
              num[size_t(p + s.br) * v + q + s.br] += W * at(Y + p, X + q);
              den[size_t(p + s.br) * v + q + s.br] += W;
            }
          if (W > J) J = W;
        }
      if (J == 0) J = 1;
      for (int p = -s.br; p <= s.br; ++p)
        for (int q = -s.br; q <= s.br; ++q) {
          const size_t i = size_t(p + s.br) * v + q + s.br;
          const double L0 = at(Y0 + p, X0 + q);
          den[i] += J;
          if (L0 == 0) continue;
          num[i] += J * L0;
          double L = num[i] / den[i];
          L = L <= 0 ? 0 : L >= 255 ? 255 : L;
          const double g = L / L0;
          uint8_t* px = &out[(size_t(cy + p) * w + cx + q) * 3];
          for (int c = 0; c < 3; ++c) {
            const double value = px[c] * g;
            px[c] = value >= 255 ? 255 : uint8_t(std::trunc(value));
          }
        }
    }
  return out;
}

}  // namespace

TEST(BlockNonLocalMeans, EveryByteFromThePatchWeightsAndTheGain) {
  const Radii radii[] = {
      {4, 2, 1, 3.0, 1.0}, {2, 1, 1, 3.0, 6.0}, {3, 2, 0, 1.5, 10.0}, {2, 2, 1, 0.05, 4.0}, {1, 1, 2, 3.0, 20.0}};
  const std::pair<int, int> sizes[] = {{9, 9}, {10, 8}, {8, 9}};
  for (const Radii& s : radii)
    for (const auto& size : sizes)
      for (uint32_t seed = 1; seed <= 3; ++seed) {
        const int w = size.first, h = size.second;
        if (s.ar + s.sr >= w || s.ar + s.sr >= h) continue;
        FilterImage img(w, h);
        img.Noisy(seed * 7 + uint32_t(w), seed == 3 ? 60 : 12);
        if (seed == 2) img.Set(w / 2, h / 2, 0, 0, 0);  // a black pixel keeps its value
        SetRadii(img.ctx, s);
        const std::vector<uint8_t> before = img.Bytes();
        const std::vector<uint8_t> want = BlockNonLocalMeans(before, w, h, s);
        BlockNonLocalMeansLuma(img.ctx);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const uint8_t* e = &want[(size_t(y) * w + x) * 3];
            ASSERT_EQ(img.Rgb(x, y), (std::vector<int>{e[2], e[1], e[0]}))
                << "Ar " << s.ar << " Sr " << s.sr << " Br " << s.br << " sigma " << s.sigma << " SOG " << s.sog << " "
                << w << "x" << h << " seed " << seed << " at " << x << "," << y;
          }
        EXPECT_NE(want, before) << "the case filters nothing";
      }
}

// Radii beyond 16 (search, patch) and 8 (block) count in full: a 35 x 35 search window, a 35 x 35
// patch, a 19 x 19 block and per-pixel means with a search radius of 18, each against the
// description written out above.
TEST(BlockNonLocalMeans, EveryByteUnderRadiiBeyondSixteenAndEight) {
  const struct {
    Radii radii;
    int w, h;
  } cases[] = {
      {{17, 1, 9, 3.0, 8.0}, 20, 20}, {{17, 1, 9, 3.0, 8.0}, 21, 23}, {{1, 17, 2, 3.0, 12.0}, 20, 21},
      {{1, 17, 9, 2.0, 12.0}, 22, 20}, {{18, 2, 0, 3.0, 6.0}, 22, 22},
  };
  for (const auto& c : cases)
    for (uint32_t seed = 1; seed <= 2; ++seed) {
      const Radii& s = c.radii;
      FilterImage img(c.w, c.h);
      img.Noisy(seed * 5 + uint32_t(c.w), seed == 2 ? 40 : 12);
      SetRadii(img.ctx, s);
      const std::vector<uint8_t> before = img.Bytes();
      const std::vector<uint8_t> want = BlockNonLocalMeans(before, c.w, c.h, s);
      BlockNonLocalMeansLuma(img.ctx);
      EXPECT_EQ(img.Bytes(), want) << "Ar " << s.ar << " Sr " << s.sr << " Br " << s.br << " " << c.w << "x" << c.h
                                   << " seed " << seed;
      EXPECT_NE(want, before) << "the case filters nothing";
    }
}

// The running-sum form against the per-candidate reference, byte for byte, under every CPU level,
// with every remainder of the width and height over the block size (the unfiltered edge strips),
// block columns on either side of each lane count, patches narrower and wider than blocks, flat
// kernels (Sr <= Br) and kernels cut to their core (sigma 0.05), the default radii (Sr 2, Br 1)
// among them.
TEST(BlockNonLocalMeans, RunningSumsMatchTheReferenceAtEveryEdgeWidth) {
  const Radii radii[] = {{4, 2, 1, 3.0, 10.0}, {3, 5, 1, 3.0, 10.0}, {2, 6, 2, 1.5, 20.0}, {5, 3, 0, 3.0, 8.0},
                         {1, 4, 3, 3.0, 10.0}, {2, 2, 4, 3.0, 10.0}, {2, 3, 1, 0.05, 6.0}, {0, 3, 1, 3.0, 10.0},
                         {6, 2, 1, 0.05, 6.0}, {3, 9, 1, 2.0, 10.0}};
  for (const Radii& s : radii) {
    const int v = 2 * s.br + 1, base = std::max(s.ar + s.sr + 1, 2 * v);
    std::vector<std::pair<int, int>> sizes;
    for (int dw = 0; dw < v; ++dw)
      for (int dh : {0, v - 1}) sizes.push_back({base + dw, base + 1 + dh});
    for (int blockCols : {3, 4, 5, 7, 8, 9, 15, 16, 17})
      for (int dw : {0, v - 1}) {
        const int w = (blockCols - 1) * v + v + dw;
        if (w > s.ar + s.sr) sizes.push_back({w, base});
      }
    for (const auto& size : sizes) {
      const int w = size.first, h = size.second;
      FilterImage reference(w, h);
      reference.Noisy(uint32_t(w * 31 + h), 30);
      SetRadii(reference.ctx, s);
      const std::vector<uint8_t> before = reference.Bytes();
      BlockNonLocalMeansLuma(reference.ctx, FilterForm::kReference);
      if (s.ar > 0) {
        EXPECT_NE(reference.Bytes(), before) << "the case filters nothing";
      }
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        ScopedCpuLimit limit(level);
        FilterImage running(w, h);
        running.Noisy(uint32_t(w * 31 + h), 30);
        SetRadii(running.ctx, s);
        BlockNonLocalMeansLuma(running.ctx, FilterForm::kBaseline);
        ASSERT_EQ(running.Bytes(), reference.Bytes()) << CpuLevelName(level) << " Ar " << s.ar << " Sr " << s.sr
                                                      << " Br " << s.br << " sigma " << s.sigma << " " << w << "x" << h;
      }
    }
  }
}
