// Range-weighted means in real arithmetic: a spatial Gaussian times a range weight from a guide
// plane, either the difference to the centre or the curvature of an opposite pair. A pixel whose
// weights all vanish (a sigma or radius of 0) keeps its value.
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/ip/NoiseFilterFrame.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

namespace {

// TK(k) for k = -511..511 at index k + 511; `halve` takes |k| / 2 in real arithmetic.
std::vector<double> CurvatureTable(double sigma, bool halve) {
  std::vector<double> t(1023);
  for (int k = 0; k <= 511; ++k) t[511 + k] = t[511 - k] = GaussWeight(halve ? k / 2.0 : k, sigma);
  return t;
}
// TD(d) for d = -255..255 at index d + 255.
std::vector<double> DifferenceTable(double sigma) {
  std::vector<double> t(511);
  for (int d = 0; d <= 255; ++d) t[255 + d] = t[255 - d] = GaussWeight(d, sigma);
  return t;
}

struct Position {
  ptrdiff_t offset;  // in samples of a plane
  double spatial;
};

enum class Guide { Luma, Quarter, Green, GreenInverse };

std::vector<uint8_t> MakeGuide(IPContext& ctx, const FilterFrame& f, Guide g) {
  std::vector<uint8_t> guide(f.n);
  if (g == Guide::Luma) ComputeLuma(f.rgb, static_cast<int32_t>(f.n), guide.data());
  if (g == Guide::Quarter) ComputeLumaApprox(f.rgb, static_cast<int32_t>(f.n), guide.data());
  if (g == Guide::Green) guide.assign(f.green, f.green + f.n);
  if (g == Guide::GreenInverse) {
    uint8_t inv[256];
    InverseLevelsCurve(ctx.LevelsCurve, inv);
    for (size_t i = 0; i < f.n; ++i) guide[i] = inv[f.green[i]];
  }
  return guide;
}

inline void Store(FilterFrame& f, size_t c, double W, double ar, double ag, double ab) {
  if (!(W != 0)) return;
  const double inv = 1 / W;
  uint8_t* px = f.rgb + 3 * c;
  px[0] = ClampToByte(ab * inv);
  px[1] = ClampToByte(ag * inv);
  px[2] = ClampToByte(ar * inv);
}

// Centre weight, then one half of every opposite pair: the pair's weight goes to both positions.
void PairFilter(IPContext& ctx, Guide g, int32_t r, double centre, const std::vector<Position>& half,
                const std::vector<double>& tk) {
  FilterFrame f(ctx);
  if (f.w <= 2 * r || f.h <= 2 * r) return;
  std::vector<uint8_t> guide;
  try {
    guide = MakeGuide(ctx, f, g);
  } catch (const std::bad_alloc&) {
    return;
  }
  const uint8_t* Y = guide.data();
  for (int32_t y = r; y < f.h - r; ++y) {
    for (int32_t x = r; x < f.w - r; ++x) {
      const size_t c = static_cast<size_t>(y) * f.w + x;
      double W = centre, ar = centre * f.red[c], ag = centre * f.green[c], ab = centre * f.blue[c];
      const int32_t yc2 = 2 * Y[c];
      for (const Position& p : half) {
        const size_t a = c + p.offset, b = c - p.offset;
        const double w = p.spatial * tk[511 + Y[a] + Y[b] - yc2];
        W += 2 * w;
        ar += w * (f.red[a] + f.red[b]);
        ag += w * (f.green[a] + f.green[b]);
        ab += w * (f.blue[a] + f.blue[b]);
      }
      Store(f, c, W, ar, ag, ab);
    }
  }
}

enum class Range { Difference, Dual, Curvature };

// Every position of the window, centre included, row by row from the top-left.
void WindowFilter(IPContext& ctx, int32_t r, const std::vector<Position>& all, Range range,
                  const std::vector<double>& td, const std::vector<double>& tk) {
  FilterFrame f(ctx);
  if (f.w <= 2 * r || f.h <= 2 * r) return;
  std::vector<uint8_t> guide;
  try {
    guide = MakeGuide(ctx, f, Guide::Luma);
  } catch (const std::bad_alloc&) {
    return;
  }
  const uint8_t* Y = guide.data();
  for (int32_t y = r; y < f.h - r; ++y) {
    for (int32_t x = r; x < f.w - r; ++x) {
      const size_t c = static_cast<size_t>(y) * f.w + x;
      const int32_t yc = Y[c];
      double W = 0, ar = 0, ag = 0, ab = 0;
      for (const Position& p : all) {
        const size_t a = c + p.offset;
        double rw;
        if (range == Range::Difference) {
          rw = td[255 + Y[a] - yc];
        } else {
          const double k = tk[511 + Y[a] + Y[c - p.offset] - 2 * yc];
          rw = range == Range::Curvature ? k : std::fmin(td[255 + Y[a] - yc], k);
        }
        const double w = p.spatial * rw;
        W += w;
        ar += w * f.red[a];
        ag += w * f.green[a];
        ab += w * f.blue[a];
      }
      Store(f, c, W, ar, ag, ab);
    }
  }
}

// Positions of a (2r + 1)^2 window in row order with Gaussian spatial weights.
std::vector<Position> Window(int32_t r, int32_t w, double spatialSigma) {
  std::vector<Position> all;
  for (int32_t dy = -r; dy <= r; ++dy)
    for (int32_t dx = -r; dx <= r; ++dx)
      all.push_back(
          {static_cast<ptrdiff_t>(dy) * w + dx, GaussWeight(std::sqrt(double(dx * dx + dy * dy)), spatialSigma)});
  return all;
}
// One position of each opposite pair: the ones before the centre in row order.
std::vector<Position> HalfWindow(int32_t r, int32_t w, double spatialSigma) {
  std::vector<Position> all = Window(r, w, spatialSigma);
  all.resize(all.size() / 2);
  return all;
}

int32_t Width(const IPContext& ctx) { return ctx.Info->Width; }

// The radius in force when its window has positions beyond the centre (whose spatial weight is 0)
// and fits the frame; 0 otherwise.
int32_t FittingRadius(const IPContext& ctx) {
  const int32_t r = TruncToInt(ctx.PH_SmoothRadius);
  if (r <= 0 || 2 * int64_t(r) >= ctx.Info->Width || 2 * int64_t(r) >= ctx.Info->Height) return 0;
  return r;
}

void BinomialPair(IPContext& ctx, Guide g, bool halve, bool centreFromTable) {
  const int32_t w = Width(ctx);
  const std::vector<double> tk = CurvatureTable(ctx.PH_SmoothSigma, halve);
  const std::vector<Position> half = {{-w - 1, 1}, {-w, 2}, {-w + 1, 1}, {-1, 2}};
  // The quarter-luma member keeps the constant centre weight 4 whatever sigma is.
  PairFilter(ctx, g, 1, centreFromTable ? 4 * tk[511] : 4.0, half, tk);
}

}  // namespace

void InverseLevelsCurve(const uint8_t curve[256], uint8_t inv[256]) {
  int i = 0;
  for (int j = 0; j < 256; ++j) {
    while (i < 255 && curve[i] <= j) ++i;
    inv[j] = static_cast<uint8_t>(i);
  }
}

void BilateralFilter3x3(IPContext& ctx) {
  WindowFilter(ctx, 1, Window(1, Width(ctx), 0.85), Range::Difference, DifferenceTable(ctx.PH_SmoothSigma), {});
}
void BilateralFilter5x5(IPContext& ctx) {
  WindowFilter(ctx, 2, Window(2, Width(ctx), 1.4), Range::Difference, DifferenceTable(ctx.PH_SmoothSigma), {});
}
void GaussPairFilter3x3(IPContext& ctx) {
  const std::vector<double> tk = CurvatureTable(ctx.PH_SmoothSigma, true);
  PairFilter(ctx, Guide::Luma, 1, tk[511], HalfWindow(1, Width(ctx), 0.85), tk);
}
void GaussPairFilter5x5(IPContext& ctx) {
  const std::vector<double> tk = CurvatureTable(ctx.PH_SmoothSigma, true);
  PairFilter(ctx, Guide::Luma, 2, tk[511], HalfWindow(2, Width(ctx), 1.4), tk);
}
void BinomialPairFilter(IPContext& ctx) { BinomialPair(ctx, Guide::Quarter, false, false); }
void BinomialPairFilterGreen(IPContext& ctx) { BinomialPair(ctx, Guide::Green, true, true); }
void BinomialPairFilterGreenInverse(IPContext& ctx) { BinomialPair(ctx, Guide::GreenInverse, true, true); }

void GaussPairFilterRadius(IPContext& ctx) {
  const int32_t r = FittingRadius(ctx);
  if (r == 0) return;
  WindowFilter(ctx, r, Window(r, Width(ctx), 0.75 * r), Range::Curvature, {}, CurvatureTable(ctx.PH_SmoothSigma, true));
}
void GaussDualFilterRadius(IPContext& ctx) {
  const int32_t r = FittingRadius(ctx);
  if (r == 0) return;
  WindowFilter(ctx, r, Window(r, Width(ctx), 0.75 * r), Range::Dual, DifferenceTable(2 * ctx.PH_SmoothSigma),
               CurvatureTable(ctx.PH_SmoothSigma, true));
}
