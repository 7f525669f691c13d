// The two-pass methods 0 and 6-9: green at R and B sites along the direction of least change,
// then the two missing colours of every pixel from colour differences to green.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/isp/BilinearSites.h"
#include "engine/isp/CropStretch.h"
#include "engine/isp/DemosaicStage.h"
#include "engine/isp/IspSettings.h"

namespace {

constexpr int kStretchedSensor = 6;

struct Variant {
  int halfSize;        // activity window half-size; 0 for the two-gradient test of method 0
  bool floorShifts;    // method 6 rounds by arithmetic shifts, the others by truncating division
  bool weights121;     // method 7's activity weights
  bool plusOne;        // methods 6 and 7 add 1 to both activities
  int flatDefault, busyDefault;
  bool mirroredChroma;  // methods 8 and 9: chroma of every pixel, mirrored at the edges
  bool cropKeys;        // methods 6, 8, 9 read CI_A and CI_B
};

const Variant kMethod0{0, false, false, false, 0, 0, false, false};
const Variant kMethod6{2, true, false, true, 200, 500, false, true};
const Variant kMethod7{2, false, true, true, 50, 500, false, false};
const Variant kMethod8{3, false, false, false, 10, 2000, true, true};
const Variant kMethod9{4, false, false, false, 10, 2000, true, true};

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
inline int Div(int v, int shift, bool floor) { return floor ? v >> shift : v / (1 << shift); }

struct Raw {
  const uint8_t* data;
  int w, h;
  int operator()(int r, int c) const { return data[static_cast<size_t>(r) * w + c]; }
};

// Directional terms of the activity sums, one per position, as whole planes: TH compares a
// column with the one two to its right over three rows, TV a row with the one two below over
// three columns; a green middle sample takes weights (1, 4, 1) halved, another (1, 1, 1);
// method 7 takes (1, 2, 1) everywhere. The sums over a window are then running box sums.
void ActivityTerms(const Raw& P, const Variant& v, int phase, std::vector<int>& th, std::vector<int>& tv) {
  const int w = P.w, h = P.h;
  th.assign(static_cast<size_t>(w) * h, 0);
  tv.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    // The weights of the row's even and odd columns (one of them green).
    int w2[2], halve[2];
    for (int parity = 0; parity < 2; ++parity) {
      const BayerSite kind = SiteAt(phase, y, parity);
      const bool green = kind == kSiteGr || kind == kSiteGb;
      w2[parity] = v.weights121 ? 2 : (green ? 4 : 1);
      halve[parity] = (!v.weights121 && green) ? 1 : 0;
    }
    const uint8_t* row = P.data + static_cast<size_t>(y) * w;
    if (y >= 1 && y + 1 < h) {
      const uint8_t *up = row - w, *down = row + w;
      int* out = th.data() + static_cast<size_t>(y) * w;
      for (int x = 0; x + 2 < w; ++x) {
        const int d = (up[x] - up[x + 2]) + w2[x & 1] * (row[x] - row[x + 2]) + (down[x] - down[x + 2]);
        out[x] = std::abs(d) >> halve[x & 1];
      }
    }
    if (y + 2 < h) {
      const uint8_t* below = row + 2 * static_cast<size_t>(w);
      int* out = tv.data() + static_cast<size_t>(y) * w;
      for (int x = 1; x + 1 < w; ++x) {
        const int d = (row[x - 1] - below[x - 1]) + w2[x & 1] * (row[x] - below[x]) + (row[x + 1] - below[x + 1]);
        out[x] = std::abs(d) >> halve[x & 1];
      }
    }
  }
}

struct GreenRules {
  int flat, busy;
  bool floor;
};

inline int GreenByActivity(const Raw& P, int r, int c, int ah, int av, const GreenRules& g) {
  const int C = P(r, c);
  const int hL = 2 * C - P(r, c - 2) - P(r, c + 2);
  const int vL = 2 * C - P(r - 2, c) - P(r + 2, c);
  const int a4 = (P(r, c - 1) + P(r, c + 1) + P(r - 1, c) + P(r + 1, c)) >> 2;
  if (av < g.flat && ah < g.flat) return a4;
  if (av > g.busy && ah > g.busy) return Clamp255(a4 + (hL + vL) / 12);
  if (av > ah) return Clamp255(((P(r, c - 1) + P(r, c + 1)) >> 1) + Div(hL, 2, g.floor));
  if (av < ah) return Clamp255(((P(r - 1, c) + P(r + 1, c)) >> 1) + Div(vL, 2, g.floor));
  return Clamp255(a4 + Div(hL + vL, 3, g.floor));
}

inline int GreenTwoGradients(const Raw& P, int r, int c) {
  const int C = P(r, c);
  const int hL = 2 * C - P(r, c - 2) - P(r, c + 2);
  const int vL = 2 * C - P(r - 2, c) - P(r + 2, c);
  const int dH = std::abs(P(r, c - 1) - P(r, c + 1)) + std::abs(hL);
  const int dV = std::abs(P(r - 1, c) - P(r + 1, c)) + std::abs(vL);
  if (dH < dV) return Clamp255(((P(r, c - 1) + P(r, c + 1)) >> 1) + hL / 4);
  if (dV < dH) return Clamp255(((P(r - 1, c) + P(r + 1, c)) >> 1) + vL / 4);
  return Clamp255(((P(r, c - 1) + P(r, c + 1) + P(r - 1, c) + P(r + 1, c)) >> 2) + (hL + vL) / 8);
}

// Pass 1 over rows and columns m .. n - 1 - m: native sample in its byte, green estimated at R
// and B sites, copied at G sites; the third byte of R and B sites is set by pass 2.
void GreenPass(ISPContext& ctx, const Raw& P, const Variant& v, int phase) {
  const int w = P.w, h = P.h, k = v.halfSize, m = std::max(2, k);
  if (w <= 2 * m || h <= 2 * m) return;
  GreenRules rules{v.flatDefault, v.busyDefault, v.floorShifts};
  std::vector<int> th, tv, columnH, columnV;
  if (k > 0) {
    rules.flat = ReadStageInt("I0_A", v.flatDefault);
    rules.busy = ReadStageInt("I0_B", v.busyDefault);
    ActivityTerms(P, v, phase, th, tv);
    columnH.assign(static_cast<size_t>(w), 0);
    columnV.assign(static_cast<size_t>(w), 0);
  }
  const int bonus = v.plusOne ? 1 : 0;
  for (int r = m; r < h - m; ++r) {
    if (k > 0 && r == m) {
      // Column sums of TH over rows r-(k-1)..r+(k-1) and of TV over rows r-k..r+k-2.
      for (int y = r - (k - 1); y <= r + (k - 1); ++y)
        for (int x = 0; x < w; ++x) columnH[x] += th[static_cast<size_t>(y) * w + x];
      for (int y = r - k; y <= r + k - 2; ++y)
        for (int x = 0; x < w; ++x) columnV[x] += tv[static_cast<size_t>(y) * w + x];
    } else if (k > 0) {
      // The windows move down one row: the row above them leaves, the row below enters.
      const int* hIn = th.data() + static_cast<size_t>(r + k - 1) * w;
      const int* hOut = th.data() + static_cast<size_t>(r - k) * w;
      const int* vIn = tv.data() + static_cast<size_t>(r + k - 2) * w;
      const int* vOut = tv.data() + static_cast<size_t>(r - 1 - k) * w;
      for (int x = 0; x < w; ++x) {
        columnH[x] += hIn[x] - hOut[x];
        columnV[x] += vIn[x] - vOut[x];
      }
    }
    uint8_t* out = ctx.Rgb + static_cast<size_t>(r) * w * 3;
    int ah = 0, av = 0;
    if (k > 0) {
      for (int x = m - k; x <= m + k - 2; ++x) ah += columnH[x];
      for (int x = m - (k - 1); x <= m + (k - 1); ++x) av += columnV[x];
    }
    for (int c = m; c < w - m; ++c) {
      if (c > m && k > 0) {
        ah += columnH[c + k - 2] - columnH[c - k - 1];
        av += columnV[c + k - 1] - columnV[c - k];
      }
      uint8_t* o = out + static_cast<size_t>(c) * 3;
      const BayerSite kind = SiteAt(phase, r, c);
      const int sample = P(r, c);
      if (kind == kSiteGr || kind == kSiteGb) {
        o[1] = static_cast<uint8_t>(sample);
        continue;
      }
      const int green = k > 0 ? GreenByActivity(P, r, c, ah + bonus, av + bonus, rules) : GreenTwoGradients(P, r, c);
      o[1] = static_cast<uint8_t>(green);
      o[kind == kSiteR ? 2 : 0] = static_cast<uint8_t>(sample);
      o[kind == kSiteR ? 0 : 2] = 0;
    }
  }
}

// The two missing colours of one pixel from colour differences to green; `at(dy, dx)` gives
// the output pixel at that offset.
template <typename At>
inline void InterpolateChroma(BayerSite kind, uint8_t* o, const At& at, bool floor) {
  auto G = [&](int dy, int dx) { return static_cast<int>(at(dy, dx)[1]); };
  const int g = G(0, 0);
  if (kind == kSiteR || kind == kSiteB) {
    const int ch = kind == kSiteR ? 0 : 2;  // the colour on the diagonals
    auto X = [&](int dy, int dx) { return static_cast<int>(at(dy, dx)[ch]); };
    const int mL = 2 * g - G(-1, -1) - G(1, 1);
    const int aL = 2 * g - G(-1, 1) - G(1, -1);
    const int dM = std::abs(X(-1, -1) - X(1, 1)) + std::abs(mL);
    const int dA = std::abs(X(-1, 1) - X(1, -1)) + std::abs(aL);
    int v;
    if (dM < dA)
      v = ((X(-1, -1) + X(1, 1)) >> 1) + Div(mL, 1, floor);
    else if (dA < dM)
      v = ((X(-1, 1) + X(1, -1)) >> 1) + Div(aL, 1, floor);
    else
      v = ((X(-1, -1) + X(1, 1) + X(-1, 1) + X(1, -1)) >> 2) + Div(mL + aL, 2, floor);
    o[ch] = static_cast<uint8_t>(Clamp255(v));
    return;
  }
  // At a G site of an R row the red neighbours are left and right, blue above and below.
  const int vertical = kind == kSiteGr ? 0 : 2, sideways = 2 - vertical;
  const int vb = Div(2 * g - G(-1, 0) - G(1, 0), 2, floor) + ((at(-1, 0)[vertical] + at(1, 0)[vertical]) >> 1);
  const int sb = Div(2 * g - G(0, -1) - G(0, 1), 2, floor) + ((at(0, -1)[sideways] + at(0, 1)[sideways]) >> 1);
  o[vertical] = static_cast<uint8_t>(Clamp255(vb));
  o[sideways] = static_cast<uint8_t>(Clamp255(sb));
}

int Reflect(int i, int n) {
  if (i < 0) return -i;
  if (i >= n) return 2 * n - 2 - i;
  return i;
}

void ChromaPass(ISPContext& ctx, const Variant& v, int phase) {
  const int w = ctx.Width, h = ctx.Height;
  uint8_t* rgb = ctx.Rgb;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(w) * 3;
  const int first = v.mirroredChroma ? 0 : 2;
  if (v.mirroredChroma ? (w < 3 || h < 3) : (w <= 4 || h <= 4)) return;
  // Each pixel reads only what the green pass wrote, so the order of the pixels is free: the
  // frame edge goes through the reflection, the interior of a row by site kind.
  auto reflected = [&](int r, int c) {
    InterpolateChroma(SiteAt(phase, r, c), rgb + r * stride + static_cast<ptrdiff_t>(c) * 3, [&](int dy, int dx) {
      return rgb + Reflect(r + dy, h) * stride + static_cast<ptrdiff_t>(Reflect(c + dx, w)) * 3;
    }, v.floorShifts);
  };
  for (int r = first; r < h - first; ++r) {
    if (r == 0 || r == h - 1) {
      for (int c = first; c < w - first; ++c) reflected(r, c);
      continue;
    }
    const int from = std::max(first, 1), to = std::min(w - first, w - 1) - 1;
    if (first == 0) reflected(r, 0);
    uint8_t* row = rgb + r * stride;
    ForRowSites(SiteAt(phase, r, 0), SiteAt(phase, r, 1), from, to, [&](auto kind, int c) {
      uint8_t* o = row + static_cast<ptrdiff_t>(c) * 3;
      InterpolateChroma(decltype(kind)::value, o, [&](int dy, int dx) { return o + dy * stride + dx * 3; }, v.floorShifts);
    });
    if (first == 0) reflected(r, w - 1);
  }
}

void RunTwoPass(ISPContext& ctx, const Variant& v) {
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr || ctx.Width <= 0 || ctx.Height <= 0) return;
  if (IsBayerPhase(ctx.Info->BayerPhase)) {
    const int phase = ctx.Info->BayerPhase;
    const Raw P{ctx.Raw, ctx.Width, ctx.Height};
    GreenPass(ctx, P, v, phase);
    ChromaPass(ctx, v, phase);
  }
  bool columns = ctx.Info->SensorId == kStretchedSensor, corner = false;
  if (v.cropKeys) {
    corner = ReadStageInt("CI_A", 0) == 1;
    columns = columns && ReadStageInt("CI_B", 1) == 1;
  }
  if (columns) CropStretchColumns(ctx);
  if (corner) CropStretchCorner(ctx);
}

}  // namespace

void IspDemosaicMethod0(ISPContext& ctx) { RunTwoPass(ctx, kMethod0); }
void IspDemosaicMethod6(ISPContext& ctx) { RunTwoPass(ctx, kMethod6); }
void IspDemosaicMethod7(ISPContext& ctx) { RunTwoPass(ctx, kMethod7); }
void IspDemosaicMethod8(ISPContext& ctx) { RunTwoPass(ctx, kMethod8); }
void IspDemosaicMethod9(ISPContext& ctx) { RunTwoPass(ctx, kMethod9); }
