// Integer range-weighted means: ring weights from the sensor INI's exposure section times a Q10
// range table of the quarter luma's pair curvature (flat up to `rs`, then Gaussian).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/ip/EngineState.h"
#include "engine/ip/NoiseFilterFrame.h"
#include "engine/ip/SettingsReaders.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

namespace {

struct RingKeys {
  int32_t rs, ring[4];
};

RingKeys ReadRingKeys(const IPContext& ctx, const int32_t (&defaults)[4], int rings) {
  char name[32];
  std::snprintf(name, sizeof name, "%d.%d", ctx.Info->SensorId, ctx.Info->ExposureIndex);
  const std::string& file = Engine().SensorIniPath;
  std::string section = name;
  const std::string ref = ReadIniText(section, "Ref", "", file).substr(0, 7);
  if (!ref.empty()) section = ref;
  RingKeys k{};
  k.rs = static_cast<int32_t>(ReadIniInt(section, "rs", 0, file));
  const char* keys[4] = {"r0w", "r1w", "r2w", "r3w"};
  for (int r = 0; r <= rings; ++r) k.ring[r] = static_cast<int32_t>(ReadIniInt(section, keys[r], defaults[r], file));
  return k;
}

// T(k) for k = -511..511 at index k + 511.
std::vector<int64_t> RangeTable(int32_t rs, double sigma, bool integerHalving) {
  std::vector<int64_t> t(1023);
  for (int i = 0; i <= 511; ++i) {
    int64_t v = 1024;
    if (i > rs) {
      const int64_t over = static_cast<int64_t>(i) - rs;  // rs may be any 32-bit value
      const double u = integerHalving ? static_cast<double>(over / 2) : over * 0.5;
      v = static_cast<int64_t>(1024 * GaussWeight(u, sigma));
    }
    t[511 + i] = t[511 - i] = v;
  }
  return t;
}

inline uint8_t IntegerMean(int64_t a, int64_t w) {
  const int64_t v = a / w;
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

struct PairOffset {
  ptrdiff_t offset;
  int ring;
};

std::vector<PairOffset> HalfRing(int32_t r, int32_t w) {
  std::vector<PairOffset> half;
  for (int32_t dy = -r; dy <= r; ++dy)
    for (int32_t dx = -r; dx <= r; ++dx) {
      if (dy > 0 || (dy == 0 && dx >= 0)) continue;
      half.push_back({static_cast<ptrdiff_t>(dy) * w + dx, std::max(std::abs(dx), std::abs(dy))});
    }
  return half;
}

std::vector<uint8_t> QuarterGuide(const FilterFrame& f, bool gamma) {
  std::vector<uint8_t> q(f.n);
  ComputeLumaApprox(f.rgb, static_cast<int32_t>(f.n), q.data());
  if (gamma) {
    uint8_t curve[256];
    curve[0] = 0;
    for (int v = 1; v < 256; ++v) {
      const double x = 255 * std::pow(v * (1.0 / 255), 1.6);
      curve[v] = x <= 0 ? 0 : (x >= 255 ? 255 : static_cast<uint8_t>(x));
    }
    for (uint8_t& v : q) v = curve[v];
  }
  return q;
}

void RingPair(IPContext& ctx, int32_t r, const int32_t (&defaults)[4], bool integerHalving, bool gamma) {
  const RingKeys keys = ReadRingKeys(ctx, defaults, r);
  const std::vector<int64_t> T = RangeTable(keys.rs, ctx.PH_SmoothSigma, integerHalving);
  FilterFrame f(ctx);
  if (f.w <= 2 * r || f.h <= 2 * r) return;
  std::vector<uint8_t> guide;
  try {
    guide = QuarterGuide(f, gamma);
  } catch (const std::bad_alloc&) {
    return;
  }
  const uint8_t* Q = guide.data();
  const std::vector<PairOffset> half = HalfRing(r, f.w);
  const int64_t r0 = keys.ring[0];
  for (int32_t y = r; y < f.h - r; ++y) {
    for (int32_t x = r; x < f.w - r; ++x) {
      const size_t c = static_cast<size_t>(y) * f.w + x;
      int64_t W = r0, ar = r0 * f.red[c], ag = r0 * f.green[c], ab = r0 * f.blue[c];
      const int32_t q2 = 2 * Q[c];
      for (const PairOffset& p : half) {
        const size_t a = c + p.offset, b = c - p.offset;
        const int64_t w = T[511 + Q[a] + Q[b] - q2] * keys.ring[p.ring];
        W += 2 * w;
        ar += w * (f.red[a] + f.red[b]);
        ag += w * (f.green[a] + f.green[b]);
        ab += w * (f.blue[a] + f.blue[b]);
      }
      if (W == 0) continue;  // no weight at all (centre weight 0): the pixel keeps its value
      uint8_t* px = f.rgb + 3 * c;
      px[0] = IntegerMean(ab, W);
      px[1] = IntegerMean(ag, W);
      px[2] = IntegerMean(ar, W);
    }
  }
}

}  // namespace

void RingPairFilter3x3(IPContext& ctx) { RingPair(ctx, 1, {1, 1, 0, 0}, true, false); }
void RingPairFilter5x5(IPContext& ctx) { RingPair(ctx, 2, {16, 4, 1, 0}, false, false); }
void RingPairFilter5x5Gamma(IPContext& ctx) { RingPair(ctx, 2, {16, 4, 1, 0}, false, true); }
void RingPairFilter7x7(IPContext& ctx) { RingPair(ctx, 3, {64, 16, 4, 1}, false, false); }

void RingDualFilter5x5(IPContext& ctx) {
  const RingKeys keys = ReadRingKeys(ctx, {16, 4, 1, 0}, 2);
  const double sigma = ctx.PH_SmoothSigma;
  std::vector<int64_t> T8(768);
  for (int m = 0; m < 768; ++m)
    T8[m] = m > 384 ? 0 : (m <= keys.rs ? 256 : static_cast<int64_t>(256 * GaussWeight(double(m) - keys.rs, sigma)));
  FilterFrame f(ctx);
  if (f.w <= 4 || f.h <= 4) return;
  std::vector<uint8_t> guide;
  try {
    guide = QuarterGuide(f, false);
  } catch (const std::bad_alloc&) {
    return;
  }
  const uint8_t* Q = guide.data();
  const std::vector<PairOffset> half = HalfRing(2, f.w);
  const int64_t r0 = keys.ring[0];
  for (int32_t y = 2; y < f.h - 2; ++y) {
    for (int32_t x = 2; x < f.w - 2; ++x) {
      const size_t c = static_cast<size_t>(y) * f.w + x;
      int64_t W = r0, ar = r0 * f.red[c], ag = r0 * f.green[c], ab = r0 * f.blue[c];
      const int32_t qc = Q[c];
      for (const PairOffset& p : half) {
        const size_t a = c + p.offset, b = c - p.offset;
        const int32_t curvature = std::abs(Q[a] + Q[b] - 2 * qc);
        const int64_t ring = keys.ring[p.ring];
        const int64_t wa = T8[curvature + std::abs(Q[a] - qc)] * ring;
        const int64_t wb = T8[curvature + std::abs(Q[b] - qc)] * ring;
        W += wa + wb;
        ar += wa * f.red[a] + wb * f.red[b];
        ag += wa * f.green[a] + wb * f.green[b];
        ab += wa * f.blue[a] + wb * f.blue[b];
      }
      if (W == 0) continue;
      uint8_t* px = f.rgb + 3 * c;
      px[0] = IntegerMean(ab, W);
      px[1] = IntegerMean(ag, W);
      px[2] = IntegerMean(ar, W);
    }
  }
}
