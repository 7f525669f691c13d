// Filters of the green samples of the raw frame; red and blue samples stay as they are. Each
// reads a copy of the frame taken at its start.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"

namespace {

// Second-difference weights of the directional filter; 16 or more has none.
const int kDirectionWeight[16] = {255, 249, 233, 209, 180, 148, 116, 87, 63, 43, 29, 18, 11, 6, 3, 1};

struct Frame {
  int w = 0, h = 0;
  std::vector<uint8_t> copy;
  bool greenOnEvenDiagonal = false;  // phases 1 and 3: G where row and column parities agree
  int At(int r, int c) const { return copy[static_cast<size_t>(r) * w + c]; }
  bool IsGreen(int r, int c) const { return ((r ^ c) & 1) == (greenOnEvenDiagonal ? 0 : 1); }
};

bool Prepare(const ISPContext& ctx, Frame& f) {
  if (ctx.Raw == nullptr || ctx.Info == nullptr || ctx.Info->Width <= 0 || ctx.Info->Height <= 0) return false;
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return false;
  f.w = ctx.Info->Width;
  f.h = ctx.Info->Height;
  f.greenOnEvenDiagonal = ctx.Info->BayerPhase == 1 || ctx.Info->BayerPhase == 3;
  f.copy.assign(ctx.Raw, ctx.Raw + static_cast<size_t>(f.w) * f.h);
  return true;
}

// Reflection about the edge sample against the frame's own size (index -k is k, n - 1 + k is
// n - 1 - k); frames too small for one reflection clamp.
int Reflect(int i, int n) {
  if (i < 0) i = -i;
  else if (i >= n) i = 2 * n - 2 - i;
  return std::clamp(i, 0, n - 1);
}

inline uint8_t ToByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// (16 x + 2 diagonals - the eight greens at distance 2) / 16, rounding down.
template <typename Sample>
inline uint8_t Green13(int x, Sample g) {
  const int d = g(-1, -1) + g(-1, 1) + g(1, -1) + g(1, 1);
  const int e = g(-2, 0) + g(2, 0) + g(0, -2) + g(0, 2) + g(-2, -2) + g(-2, 2) + g(2, -2) + g(2, 2);
  return ToByte((16 * x + 2 * d - e) >> 4);
}

void FilterRawGreen13(ISPContext& ctx) {
  Frame f;
  if (!Prepare(ctx, f)) return;
  // Phases 1 and 3 filter every green site, reaching past the edges by reflection; phases 0
  // and 2 only sites with their whole neighbourhood inside.
  const int margin = f.greenOnEvenDiagonal ? 0 : 2;
  for (int r = margin; r < f.h - margin; ++r) {
    uint8_t* out = ctx.Raw + static_cast<size_t>(r) * f.w;
    for (int c = margin + (f.IsGreen(r, margin) ? 0 : 1); c < f.w - margin; c += 2) {
      const bool inside = r >= 2 && c >= 2 && r < f.h - 2 && c < f.w - 2;
      if (inside)
        out[c] = Green13(f.At(r, c), [&](int dy, int dx) { return f.At(r + dy, c + dx); });
      else
        out[c] = Green13(f.At(r, c), [&](int dy, int dx) { return f.At(Reflect(r + dy, f.h), Reflect(c + dx, f.w)); });
    }
  }
}

// Adds one direction through the centre: its second difference picks the weight.
inline void AddDirection(int x, int a, int b, int& s, int& t) {
  const int d = std::abs(2 * x - a - b);
  if (d >= 16) return;
  s += kDirectionWeight[d] * (a + 2 * x + b);
  t += 4 * kDirectionWeight[d];
}

// A green estimate at an axial position from a pair across it each way, each pair weighted by
// the inverse of one plus its difference.
inline int AxialEstimate(int p1, int p2, int q1, int q2) {
  const double h = 1.0 / (std::abs(p1 - p2) + 1);
  const double v = 1.0 / (std::abs(q1 - q2) + 1);
  return static_cast<int>((h * ((p1 + p2) >> 1) + v * ((q1 + q2) >> 1)) / (h + v));
}

void FilterRawGreenDirectional(ISPContext& ctx) {
  Frame f;
  if (!Prepare(ctx, f)) return;
  for (int r = 2; r < f.h - 2; ++r) {
    uint8_t* out = ctx.Raw + static_cast<size_t>(r) * f.w;
    for (int c = 2 + (f.IsGreen(r, 2) ? 0 : 1); c < f.w - 2; c += 2) {
      auto G = [&](int dy, int dx) { return f.At(r + dy, c + dx); };
      const int x = G(0, 0);
      int s = 0, t = 0;
      AddDirection(x, G(-1, -1), G(1, 1), s, t);
      AddDirection(x, G(-1, 1), G(1, -1), s, t);
      const int above = AxialEstimate(G(-1, -1), G(-1, 1), G(-2, 0), x);
      const int below = AxialEstimate(G(1, -1), G(1, 1), G(2, 0), x);
      const int right = AxialEstimate(G(-1, 1), G(1, 1), G(0, 2), x);
      const int left = AxialEstimate(G(-1, -1), G(1, -1), G(0, -2), x);
      AddDirection(x, above, below, s, t);
      AddDirection(x, left, right, s, t);
      if (t != 0) out[c] = ToByte(s / t);
    }
  }
}

}  // namespace

// Stage 2.
void FilterRawChoice(ISPContext& ctx) {
  switch (ReadStageInt("O0_A", 0)) {
    case 0: FilterRawGreen13(ctx); break;
    case 1: FilterRawGreenDirectional(ctx); break;
    default: break;
  }
}

// Stage 47: each green sample blended with its four diagonal greens.
void FilterRawSites(ISPContext& ctx) {
  Frame f;
  if (!Prepare(ctx, f)) return;
  const bool half = f.greenOnEvenDiagonal;  // phases 1 and 3 keep half, 0 and 2 seven eighths
  for (int r = 1; r < f.h - 1; ++r) {
    uint8_t* out = ctx.Raw + static_cast<size_t>(r) * f.w;
    for (int c = 1 + (f.IsGreen(r, 1) ? 0 : 1); c < f.w - 1; c += 2) {
      const int x = f.At(r, c);
      const int d = f.At(r - 1, c - 1) + f.At(r - 1, c + 1) + f.At(r + 1, c - 1) + f.At(r + 1, c + 1);
      out[c] = ToByte(half ? (4 * x + d) >> 3 : (28 * x + d) >> 5);
    }
  }
}
