// Edge enhancement: a shaped 3 x 3 high-pass of the channel sum, smoothed by the 13-sample rank
// network, added equally to the three bytes of each pixel.
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/common/Median13.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"

namespace {

constexpr uint8_t kNoEdge = 128;
constexpr int kStage11Limit = 48;
constexpr int kPreviewWidth = 320, kPreviewHeight = 240;
constexpr int kAwbStates[] = {1, 17};

inline uint8_t ToByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

double EdgeGain(const ISPContext& ctx) {
  double gain = (ctx.Width == kPreviewWidth && ctx.Height == kPreviewHeight) ? ReadStageReal("E0_D", 0.125)
                                                                             : ReadStageReal("E0_A", 0.125);
  const int awb = ctx.Info ? ctx.Info->ContinueAwb : 0;
  if (awb == kAwbStates[0] || awb == kAwbStates[1]) gain = ReadStageReal("E0_C", gain);
  return gain;
}

// The edge value t (0..255) of a gain and a high-pass value.
inline int EdgeIndex(double gain, int e) {
  const double t = gain * e + 128.0;
  if (t <= 0) return 0;
  if (t >= 255) return 255;
  return static_cast<int>(t);
}

// Shaping curve, then the lookup from an edge index to the edge-map byte. A limit outside
// 0..128 (an INI value) gives map bytes clamped into the byte range; beyond +-256 every byte is
// already at its bound, so the limit is held there before it meets the arithmetic.
void BuildLookup(double exponent, int limit, uint8_t lookup[256]) {
  limit = limit < -256 ? -256 : (limit > 256 ? 256 : limit);
  int curve[128];
  double previous = 0;
  for (int i = 0; i < 128; ++i) {
    double v = previous + 1;
    const double power = 128.0 * std::pow(i / 128.0, exponent);
    if (power < v) v = power;
    if (128.0 < v) v = 128.0;
    curve[i] = static_cast<int>(v);
    previous = curve[i];
  }
  for (int j = 0; j < 128; ++j) {
    const int a = curve[j] < limit ? curve[j] : limit;
    lookup[128 + j] = ToByte(128 + a);
    lookup[128 - j] = ToByte(128 - a);
  }
  lookup[0] = ToByte(128 - limit);
}

void EnhanceEdges(ISPContext& ctx, double gain, int limit) {
  const int w = ctx.Width, h = ctx.Height;
  if (ctx.Rgb == nullptr || w < 3 || h < 3) return;
  uint8_t lookup[256];
  BuildLookup(ReadStageReal("E0_B", 1.0), limit, lookup);

  const size_t stride = static_cast<size_t>(w) * 3;
  std::vector<uint8_t> map(static_cast<size_t>(w) * h, kNoEdge);
  // Channel sums of three rows at a time; the high-pass is 9 x centre - the 3 x 3 sum.
  std::vector<int> sums(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < sums.size(); ++i) sums[i] = ctx.Rgb[3 * i] + ctx.Rgb[3 * i + 1] + ctx.Rgb[3 * i + 2];
  for (int y = 1; y < h - 1; ++y) {
    const int* up = &sums[static_cast<size_t>(y - 1) * w];
    const int* mid = up + w;
    const int* down = mid + w;
    uint8_t* m = &map[static_cast<size_t>(y) * w];
    for (int x = 1; x < w - 1; ++x) {
      const int box = up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x] + mid[x + 1] + down[x - 1] + down[x] + down[x + 1];
      m[x] = lookup[EdgeIndex(gain, 9 * mid[x] - box)];
    }
  }
  for (int y = 1; y < h - 1; ++y) {
    const uint8_t* up = &map[static_cast<size_t>(y - 1) * w];
    const uint8_t* mid = up + w;
    const uint8_t* down = mid + w;
    uint8_t* px = ctx.Rgb + static_cast<size_t>(y) * stride;
    for (int x = 1; x < w - 1; ++x) {
      const uint8_t c = mid[x];
      uint8_t s[13] = {up[x - 1], up[x], up[x + 1], mid[x - 1], c, c, c, c, c, mid[x + 1], down[x - 1], down[x], down[x + 1]};
      const int add = Median13(s) - kNoEdge;
      uint8_t* p = px + static_cast<size_t>(x) * 3;
      p[2] = ToByte(p[2] + add);
      p[1] = ToByte(p[1] + add);
      p[0] = ToByte(p[0] + add);
    }
  }
}

}  // namespace

// Stage 11.
void EnhanceEdgesE0(ISPContext& ctx) { EnhanceEdges(ctx, EdgeGain(ctx), kStage11Limit); }

// Stage 57: the gain is halved for low qualities.
void EnhanceEdgesE0Q(ISPContext& ctx, int quality) {
  double gain = EdgeGain(ctx);
  if ((quality & 255) < ReadStageInt("E0_F", 0)) gain = gain / 2;
  EnhanceEdges(ctx, gain, ReadStageInt("E0_E", 32));
}
