// The two-pass methods 0 and 6-9: green at R and B sites along the direction of least change,
// then the two missing colours of every pixel from colour differences to green.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/common/WordLanes.h"
#include "engine/common/BayerSites.h"
#include "engine/isp/BilinearSites.h"
#include "engine/isp/CropStretch.h"
#include "engine/isp/DemosaicStage.h"
#include "engine/isp/EdgeLanes.h"
#include "engine/isp/IspSettings.h"
#include "platform/profile/ProfileCache.h"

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

// The two missing colours of one pixel from colour differences to green; `at(dy, dx, channel)`
// gives that channel of the pixel at that offset (only green and each pixel's own colour are read).
template <typename At>
inline void InterpolateChroma(BayerSite kind, uint8_t* o, const At& at, bool floor) {
  auto G = [&](int dy, int dx) { return static_cast<int>(at(dy, dx, 1)); };
  const int g = G(0, 0);
  if (kind == kSiteR || kind == kSiteB) {
    const int ch = kind == kSiteR ? 0 : 2;  // the colour on the diagonals
    auto X = [&](int dy, int dx) { return static_cast<int>(at(dy, dx, ch)); };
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
  const int vb = Div(2 * g - G(-1, 0) - G(1, 0), 2, floor) + ((at(-1, 0, vertical) + at(1, 0, vertical)) >> 1);
  const int sb = Div(2 * g - G(0, -1) - G(0, 1), 2, floor) + ((at(0, -1, sideways) + at(0, 1, sideways)) >> 1);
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
    InterpolateChroma(SiteAt(phase, r, c), rgb + r * stride + static_cast<ptrdiff_t>(c) * 3, [&](int dy, int dx, int ch) {
      return rgb[Reflect(r + dy, h) * stride + static_cast<ptrdiff_t>(Reflect(c + dx, w)) * 3 + ch];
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
      InterpolateChroma(decltype(kind)::value, o, [&](int dy, int dx, int ch) { return o[dy * stride + dx * 3 + ch]; },
                        v.floorShifts);
    });
    if (first == 0) reflected(r, w - 1);
  }
}

// The row form of both passes: green as a plane of its own, then all three bytes of every pixel
// from that plane and the raw samples, a lane set at a time (engine/common/WordLanes.h: 8 pixels
// on the SSE2 baseline, 16 with AVX2), the site kinds of a row picked by lane masks. Frame edges
// and rows too narrow for a block go through the per-pixel routines above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // the vector types never cross a function boundary

// v / 2^s, flooring or truncating toward zero as Div does.
template <class L, bool kFloor>
LANES_INLINE typename L::Words ShiftDown(typename L::Words v, int s) {
  if (!kFloor) v += (v >> 15) & L::Splat((1 << s) - 1);
  return v >> s;
}
// n / 12 truncated toward zero for |n| <= 1020: (|n| / 4) / 3, the last as (q x 171) >> 9, exact
// for q < 512.
template <class L>
LANES_INLINE typename L::Words TwelfthOf(typename L::Words n) {
  using Words = typename L::Words;
  using UWords = typename L::UWords;
  const Words s = n >> 15;
  const UWords m = reinterpret_cast<UWords>((n ^ s) - s);
  const Words q = reinterpret_cast<Words>(((m >> 2) * static_cast<uint16_t>(171)) >> 9);
  return (q ^ s) - s;
}
// Per lane, `even` in the lanes of even columns and `odd` in the others.
template <class L>
LANES_INLINE typename L::Words ByParity(int start, int even, int odd) {
  return L::Select(L::EvenColumns(start), L::Splat(even), L::Splat(odd));
}

struct RowWeights {
  int weight[2], halve[2];  // by column parity
};
LANES_INLINE RowWeights WeightsOfRow(int phase, int y, bool weights121) {
  RowWeights r{};
  for (int parity = 0; parity < 2; ++parity) {
    const BayerSite kind = SiteAt(phase, y, parity);
    const bool green = kind == kSiteGr || kind == kSiteGb;
    r.weight[parity] = weights121 ? 2 : (green ? 4 : 1);
    r.halve[parity] = (!weights121 && green) ? 1 : 0;
  }
  return r;
}

// Row y's horizontal activity terms (as ActivityTerms) into `out`, zero where it has none. A row
// with terms writes columns 0 .. w - 3 only: the last two stay zero from the ring's start, as every
// row leaves them.
template <class L>
LANES_INLINE void HorizontalTermsRow(const Raw& P, int phase, int y, bool weights121, int16_t* out) {
  using Words = typename L::Words;
  const int w = P.w;
  if (y < 1 || y + 1 >= P.h || w < 3) return std::fill(out, out + w, int16_t{0});
  const RowWeights rw = WeightsOfRow(phase, y, weights121);
  const uint8_t* row = P.data + static_cast<size_t>(y) * w;
  const uint8_t *up = row - w, *down = row + w;
  const int count = w - 2;
  if (count < L::kCount) {
    for (int x = 0; x < count; ++x) {
      const int d = (up[x] - up[x + 2]) + rw.weight[x & 1] * (row[x] - row[x + 2]) + (down[x] - down[x + 2]);
      out[x] = static_cast<int16_t>(std::abs(d) >> rw.halve[x & 1]);
    }
    return;
  }
  for (int i = 0; i < count; i += L::kCount) {
    const int x = std::min(i, count - L::kCount);
    const Words d = (L::LoadBytes(up + x) - L::LoadBytes(up + x + 2)) +
                    ByParity<L>(x, rw.weight[0], rw.weight[1]) * (L::LoadBytes(row + x) - L::LoadBytes(row + x + 2)) +
                    (L::LoadBytes(down + x) - L::LoadBytes(down + x + 2));
    const Words a = L::Abs(d);
    L::StoreWords(out + x, L::Select(ByParity<L>(x, -rw.halve[0], -rw.halve[1]), a >> 1, a));
  }
}

// Row y's vertical activity terms into `out`, zero where it has none. A row with terms writes
// columns 1 .. w - 2 only: the first and last stay zero, as every row leaves them.
template <class L>
LANES_INLINE void VerticalTermsRow(const Raw& P, int phase, int y, bool weights121, int16_t* out) {
  using Words = typename L::Words;
  const int w = P.w;
  if (y + 2 >= P.h || w < 3) return std::fill(out, out + w, int16_t{0});
  const RowWeights rw = WeightsOfRow(phase, y, weights121);
  const uint8_t* row = P.data + static_cast<size_t>(y) * w;
  const uint8_t* below = row + 2 * static_cast<size_t>(w);
  const int count = w - 2;  // columns 1 .. w - 2
  if (count < L::kCount) {
    for (int x = 1; x + 1 < w; ++x) {
      const int d = (row[x - 1] - below[x - 1]) + rw.weight[x & 1] * (row[x] - below[x]) + (row[x + 1] - below[x + 1]);
      out[x] = static_cast<int16_t>(std::abs(d) >> rw.halve[x & 1]);
    }
    return;
  }
  for (int i = 0; i < count; i += L::kCount) {
    const int x = 1 + std::min(i, count - L::kCount);
    const Words d = (L::LoadBytes(row + x - 1) - L::LoadBytes(below + x - 1)) +
                    ByParity<L>(x, rw.weight[0], rw.weight[1]) * (L::LoadBytes(row + x) - L::LoadBytes(below + x)) +
                    (L::LoadBytes(row + x + 1) - L::LoadBytes(below + x + 1));
    const Words a = L::Abs(d);
    L::StoreWords(out + x, L::Select(ByParity<L>(x, -rw.halve[0], -rw.halve[1]), a >> 1, a));
  }
}

// The activity sums of the green pass: each row's terms once, in a ring of the 2k rows the
// windows span, and the column sums moved down a row at a time. Rows are padded to whole blocks
// of 16 lanes, the padding zero; the green lanes read no further than column w - 2.
template <class L>
class ActivityWindow {
 public:
  ActivityWindow(const Raw& P, const Variant& v, int phase)
      : P_(P), v_(v), phase_(phase), k_(v.halfSize), stride_((P.w + 15) / 16 * 16),
        ring_(static_cast<size_t>(4 * k_) * stride_, 0), columnH_(stride_, 0), columnV_(stride_, 0) {}

  const int16_t* ColumnH() const { return columnH_.data(); }
  const int16_t* ColumnV() const { return columnV_.data(); }

  // Sets the column sums for row r: of TH over rows r-(k-1)..r+(k-1), of TV over r-k..r+k-2.
  LANES_INLINE void MoveTo(int r, bool first) {
    if (first) {
      for (int y = r - k_; y <= r + k_ - 1; ++y) HorizontalTermsRow<L>(P_, phase_, y, v_.weights121, H(y));
      for (int y = r - k_; y <= r + k_ - 2; ++y) VerticalTermsRow<L>(P_, phase_, y, v_.weights121, V(y));
      for (int y = r - (k_ - 1); y <= r + (k_ - 1); ++y) Move(columnH_.data(), H(y), nullptr);
      for (int y = r - k_; y <= r + k_ - 2; ++y) Move(columnV_.data(), V(y), nullptr);
      return;
    }
    HorizontalTermsRow<L>(P_, phase_, r + k_ - 1, v_.weights121, H(r + k_ - 1));
    VerticalTermsRow<L>(P_, phase_, r + k_ - 2, v_.weights121, V(r + k_ - 2));
    Move(columnH_.data(), H(r + k_ - 1), H(r - k_));
    Move(columnV_.data(), V(r + k_ - 2), V(r - 1 - k_));
  }

 private:
  int16_t* H(int y) { return ring_.data() + static_cast<size_t>(y % (2 * k_)) * stride_; }
  int16_t* V(int y) { return ring_.data() + static_cast<size_t>(2 * k_ + y % (2 * k_)) * stride_; }
  // sums += in - out (out may be absent), over whole padded rows.
  LANES_INLINE void Move(int16_t* sums, const int16_t* in, const int16_t* out) {
    for (int x = 0; x < stride_; x += L::kCount) {
      typename L::Words s = L::LoadWords(sums + x) + L::LoadWords(in + x);
      if (out) s -= L::LoadWords(out + x);
      L::StoreWords(sums + x, s);
    }
  }

  const Raw& P_;
  const Variant& v_;
  int phase_, k_, stride_;
  std::vector<int16_t> ring_, columnH_, columnV_;
};

// Green of R/B-site lanes by the activity rules (as GreenByActivity), the window sums of the
// lanes in ah and av, the thresholds clamped to where the 16-bit comparisons agree with int ones.
template <class L, bool kFloor>
LANES_INLINE typename L::Words GreenByActivityLanes(const uint8_t* p, ptrdiff_t s, typename L::UWords ah,
                                                    typename L::UWords av, typename L::UWords flat,
                                                    typename L::UWords busyPlusOne) {
  using Words = typename L::Words;
  const Words c = L::LoadBytes(p), l1 = L::LoadBytes(p - 1), r1 = L::LoadBytes(p + 1), u1 = L::LoadBytes(p - s),
              d1 = L::LoadBytes(p + s);
  const Words hL = c + c - L::LoadBytes(p - 2) - L::LoadBytes(p + 2);
  const Words vL = c + c - L::LoadBytes(p - 2 * s) - L::LoadBytes(p + 2 * s);
  const Words a4 = (l1 + r1 + u1 + d1) >> 2;
  const Words isFlat = L::LessUnsigned(av, flat) & L::LessUnsigned(ah, flat);
  const Words isBusy = L::LessUnsigned(busyPlusOne, av + 1) & L::LessUnsigned(busyPlusOne, ah + 1);
  const Words vertical = L::LessUnsigned(ah, av), horizontal = L::LessUnsigned(av, ah);
  Words g = L::ClampToByte(a4 + ShiftDown<L, kFloor>(hL + vL, 3));
  g = L::Select(horizontal, L::ClampToByte(((u1 + d1) >> 1) + ShiftDown<L, kFloor>(vL, 2)), g);
  g = L::Select(vertical, L::ClampToByte(((l1 + r1) >> 1) + ShiftDown<L, kFloor>(hL, 2)), g);
  g = L::Select(isBusy, L::ClampToByte(a4 + TwelfthOf<L>(hL + vL)), g);
  return L::Select(isFlat, a4, g);
}

// Green of R/B-site lanes by method 0's two gradients (as GreenTwoGradients).
template <class L>
LANES_INLINE typename L::Words GreenTwoGradientsLanes(const uint8_t* p, ptrdiff_t s) {
  using Words = typename L::Words;
  const Words c = L::LoadBytes(p), l1 = L::LoadBytes(p - 1), r1 = L::LoadBytes(p + 1), u1 = L::LoadBytes(p - s),
              d1 = L::LoadBytes(p + s);
  const Words hL = c + c - L::LoadBytes(p - 2) - L::LoadBytes(p + 2);
  const Words vL = c + c - L::LoadBytes(p - 2 * s) - L::LoadBytes(p + 2 * s);
  const Words dH = L::Abs(l1 - r1) + L::Abs(hL), dV = L::Abs(u1 - d1) + L::Abs(vL);
  Words g = L::ClampToByte(((l1 + r1 + u1 + d1) >> 2) + ShiftDown<L, false>(hL + vL, 3));
  g = L::Select(dV < dH, L::ClampToByte(((u1 + d1) >> 1) + ShiftDown<L, false>(vL, 2)), g);
  return L::Select(dH < dV, L::ClampToByte(((l1 + r1) >> 1) + ShiftDown<L, false>(hL, 2)), g);
}

int ClampToWords(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 65535)); }

// The green pass's rows, made in order into a ring of four as the chroma rows ask for them (each
// reads the row above and below its own), so that a row's raw samples are still in cache when
// the chroma pass reads them and no frame-sized plane is written and read back: rows and columns
// m .. n-1-m worked out, the rest taken from the border fill's green bytes.
template <class L, int K, bool kFloor>
class GreenRows {
 public:
  GreenRows(const Raw& P, const uint8_t* rgb, const Variant& v, int phase)
      : P_(P), rgb_(rgb), v_(v), phase_(phase), m_(std::max(2, K)), run_(P.w > 2 * m_ && P.h > 2 * m_),
        ring_(static_cast<size_t>(kRing) * P.w) {
    if (!run_) return;
    rules_ = GreenRules{v.flatDefault, v.busyDefault, v.floorShifts};
    if (K > 0) {
      rules_.flat = ReadStageInt("I0_A", v.flatDefault);
      rules_.busy = ReadStageInt("I0_B", v.busyDefault);
      window_.emplace(P, v, phase);
    }
  }

  // Row y of the green plane, once MakeThrough(y) or a later row has run and no later than
  // three rows after it.
  const uint8_t* Row(int y) const { return ring_.data() + static_cast<size_t>(y % kRing) * P_.w; }

  // Makes every row up to y (and the last row at most) not made yet.
  LANES_INLINE void MakeThrough(int y) {
    for (y = std::min(y, P_.h - 1); next_ <= y; ++next_) Make(next_);
  }

 private:
  static constexpr int kRing = 4;

  LANES_INLINE void Make(int r) {
    using Words = typename L::Words;
    using UWords = typename L::UWords;
    const int w = P_.w, h = P_.h, m = m_;
    uint8_t* out = ring_.data() + static_cast<size_t>(r % kRing) * w;
    const bool band = !run_ || r < m || r >= h - m;
    const uint8_t* in = rgb_ + static_cast<size_t>(r) * w * 3 + 1;
    for (int c = 0; c < w; ++c) {
      out[c] = in[static_cast<size_t>(c) * 3];
      if (!band && c == m - 1) c = w - m - 1;
    }
    if (band) return;
    // Activities (bonus included) stay below 2^16: 49 terms of at most 765, or 9 of 1020.
    const UWords flat = L::SplatUnsigned(ClampToWords(rules_.flat));
    const UWords busyPlusOne = L::SplatUnsigned(ClampToWords(int64_t{rules_.busy} + 1));
    const int bonus = v_.plusOne ? 1 : 0;
    const ptrdiff_t s = w;
    const int count = w - 2 * m;
    if (K > 0) window_->MoveTo(r, r == m);
    const uint8_t* row = P_.data + static_cast<size_t>(r) * w;
    const bool evenGreen = SiteAt(phase_, r, 0) == kSiteGr || SiteAt(phase_, r, 0) == kSiteGb;
    if (count < L::kCount) {
      for (int c = m; c < w - m; ++c) {
        if (((c & 1) == 0) == evenGreen) {
          out[c] = row[c];
          continue;
        }
        int estimate;
        if (K > 0) {
          int ah = 0, av = 0;
          for (int x = c - K; x <= c + K - 2; ++x) ah += window_->ColumnH()[x];
          for (int x = c - (K - 1); x <= c + (K - 1); ++x) av += window_->ColumnV()[x];
          estimate = GreenByActivity(P_, r, c, ah + bonus, av + bonus, rules_);
        } else {
          estimate = GreenTwoGradients(P_, r, c);
        }
        out[c] = static_cast<uint8_t>(estimate);
      }
      return;
    }
    for (int i = 0; i < count; i += L::kCount) {
      const int c = m + std::min(i, count - L::kCount);
      const uint8_t* p = row + c;
      Words g;
      if constexpr (K > 0) {
        const int16_t* columnH = window_->ColumnH();
        const int16_t* columnV = window_->ColumnV();
        UWords ah = L::SplatUnsigned(bonus), av = L::SplatUnsigned(bonus);
        for (int x = -K; x <= K - 2; ++x) ah += reinterpret_cast<UWords>(L::LoadWords(columnH + c + x));
        for (int x = -(K - 1); x <= K - 1; ++x) av += reinterpret_cast<UWords>(L::LoadWords(columnV + c + x));
        g = GreenByActivityLanes<L, kFloor>(p, s, ah, av, flat, busyPlusOne);
      } else {
        g = GreenTwoGradientsLanes<L>(p, s);
      }
      const Words greenLanes = evenGreen ? L::EvenColumns(c) : ~L::EvenColumns(c);
      L::StoreBytes(out + c, L::Select(greenLanes, L::LoadBytes(p), g));
    }
  }

  const Raw& P_;
  const uint8_t* rgb_;
  const Variant& v_;
  int phase_, m_;
  bool run_;
  GreenRules rules_{};
  std::optional<ActivityWindow<L>> window_;
  std::vector<uint8_t> ring_;
  int next_ = 0;
};

// All three bytes of one pixel from the green plane and the raw samples, `at` giving them.
template <typename At>
inline void ChromaPixel(BayerSite kind, uint8_t* o, const At& at, bool floor) {
  o[1] = static_cast<uint8_t>(at(0, 0, 1));
  if (kind == kSiteR) o[2] = static_cast<uint8_t>(at(0, 0, 2));
  if (kind == kSiteB) o[0] = static_cast<uint8_t>(at(0, 0, 0));
  InterpolateChroma(kind, o, at, floor);
}

// L::kCount pixels of row r from column c: B, G and R, the green and raw rows above, at and below r
// given at c (at the frame's first and last rows, the reflected ones); a block at the frame's first
// or last column (kEdge) takes the neighbour outside the frame reflected from its own lanes.
template <class L, bool kFloor, edge_lanes::Edge kEdge>
LANES_INLINE void ChromaLanes(const uint8_t* gUp, const uint8_t* gMid, const uint8_t* gDown, const uint8_t* rUp,
                              const uint8_t* rMid, const uint8_t* rDown, bool redRow, typename L::Words ownLanes,
                              typename L::Words& b, typename L::Words& g, typename L::Words& r) {
  using Words = typename L::Words;
  using edge_lanes::LeftOf;
  using edge_lanes::RightOf;
  // Each load at its first use: all eighteen at once would not stay in registers.
  const Words gc = L::LoadBytes(gMid);
  const Words xnw = LeftOf<L, kEdge>(rUp), xne = RightOf<L, kEdge>(rUp), xsw = LeftOf<L, kEdge>(rDown),
              xse = RightOf<L, kEdge>(rDown);
  const Words mL = gc + gc - LeftOf<L, kEdge>(gUp) - RightOf<L, kEdge>(gDown);
  const Words aL = gc + gc - RightOf<L, kEdge>(gUp) - LeftOf<L, kEdge>(gDown);
  const Words dM = L::Abs(xnw - xse) + L::Abs(mL), dA = L::Abs(xne - xsw) + L::Abs(aL);
  Words diagonal = ((xnw + xse + xne + xsw) >> 2) + ShiftDown<L, kFloor>(mL + aL, 2);
  diagonal = L::Select(dA < dM, ((xne + xsw) >> 1) + ShiftDown<L, kFloor>(aL, 1), diagonal);
  diagonal = L::ClampToByte(L::Select(dM < dA, ((xnw + xse) >> 1) + ShiftDown<L, kFloor>(mL, 1), diagonal));
  const Words vertical =
      L::ClampToByte(ShiftDown<L, kFloor>(gc + gc - L::LoadBytes(gUp) - L::LoadBytes(gDown), 2) +
                     ((L::LoadBytes(rUp) + L::LoadBytes(rDown)) >> 1));
  const Words sideways =
      L::ClampToByte(ShiftDown<L, kFloor>(gc + gc - LeftOf<L, kEdge>(gMid) - RightOf<L, kEdge>(gMid), 2) +
                     ((LeftOf<L, kEdge>(rMid) + RightOf<L, kEdge>(rMid)) >> 1));
  const Words own = L::LoadBytes(rMid);
  // An R row: blue from the diagonals at R, from above and below at G; red its own or sideways.
  const Words across = L::Select(ownLanes, diagonal, vertical), kept = L::Select(ownLanes, own, sideways);
  b = redRow ? across : kept;
  g = gc;
  r = redRow ? kept : across;
}

// Byte lanes of a 16-lane set as one SSE register.
template <class L>
LANES_INLINE __m128i PackedBytes(typename L::Words v) {
  const typename L::Bytes bytes = __builtin_convertvector(v, typename L::Bytes);
  __m128i packed;
  std::memcpy(&packed, &bytes, sizeof packed);
  return packed;
}

// A chroma row's L::kCount pixels from column c (its green and raw rows as ChromaLanes takes them,
// at column 0): sixteen lanes go straight out as interleaved pixels (a block may overlap the one
// before, both giving the same bytes), eight into the row buffers b, g, r.
template <class L, bool kFloor, edge_lanes::Edge kEdge>
LANES_INLINE void ChromaBlock(const uint8_t* gUp, const uint8_t* gMid, const uint8_t* gDown, const uint8_t* rUp,
                              const uint8_t* rMid, const uint8_t* rDown, bool redRow, bool evenOwn, int c,
                              uint8_t* out, uint8_t* b, uint8_t* g, uint8_t* r) {
  const typename L::Words ownLanes = evenOwn ? L::EvenColumns(c) : ~L::EvenColumns(c);
  typename L::Words bl, gl, rl;
  ChromaLanes<L, kFloor, kEdge>(gUp + c, gMid + c, gDown + c, rUp + c, rMid + c, rDown + c, redRow, ownLanes, bl, gl,
                                rl);
  if constexpr (L::kCount == 16) {
    StoreBgr16(out + static_cast<ptrdiff_t>(c) * 3, PackedBytes<L>(bl), PackedBytes<L>(gl), PackedBytes<L>(rl));
  } else {
    L::StoreBytes(b + c, bl);
    L::StoreBytes(g + c, gl);
    L::StoreBytes(r + c, rl);
  }
}

template <class L, int K, bool kFloor>
LANES_INLINE void BothPasses(const Raw& P, uint8_t* rgb, const Variant& v, int phase) {
  const int w = P.w, h = P.h;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(w) * 3;
  const int first = v.mirroredChroma ? 0 : 2;
  // Whenever the green pass has rows, the chroma pass has them too: it writes every byte of them.
  if (v.mirroredChroma ? (w < 3 || h < 3) : (w <= 4 || h <= 4)) return;
  GreenRows<L, K, kFloor> green(P, rgb, v, phase);
  const uint8_t* raw = P.data;
  // Sets of sixteen lanes write their pixels straight out, narrower ones through row buffers.
  constexpr bool kBuffered = L::kCount != 16;
  std::vector<uint8_t> buffers(kBuffered ? static_cast<size_t>(w) * 3 : 0);
  uint8_t* bRow = kBuffered ? buffers.data() : nullptr;
  uint8_t* gRow = kBuffered ? bRow + w : nullptr;
  uint8_t* rRow = kBuffered ? gRow + w : nullptr;
  const int from = std::max(first, 1), to = std::min(w - first, w - 1) - 1, count = to - from + 1;
  for (int r = first; r < h - first; ++r) {
    green.MakeThrough(r + 1);
    // The rows above and below, reflected at the frame's first and last rows; only the first and
    // last columns reflect their left or right neighbours.
    const int above = Reflect(r - 1, h), below = Reflect(r + 1, h);
    const uint8_t *up = green.Row(above), *mid = green.Row(r), *down = green.Row(below);
    const uint8_t* rawUp = raw + static_cast<size_t>(above) * w;
    const uint8_t* rawMid = raw + static_cast<size_t>(r) * w;
    const uint8_t* rawDown = raw + static_cast<size_t>(below) * w;
    uint8_t* out = rgb + r * stride;
    auto pixel = [&](int c, bool edge) {
      ChromaPixel(SiteAt(phase, r, c), out + static_cast<ptrdiff_t>(c) * 3, [&](int dy, int dx, int ch) {
        const uint8_t* greenRow = dy < 0 ? up : (dy > 0 ? down : mid);
        const uint8_t* rawRow = dy < 0 ? rawUp : (dy > 0 ? rawDown : rawMid);
        return (ch == 1 ? greenRow : rawRow)[edge ? Reflect(c + dx, w) : c + dx];
      }, kFloor);
    };
    using edge_lanes::Edge;
    constexpr int n = L::kCount;
    const BayerSite even = SiteAt(phase, r, 0), odd = SiteAt(phase, r, 1);
    const bool evenOwn = even == kSiteR || even == kSiteB, redRow = even == kSiteR || odd == kSiteR;
    if (first == 0 && w >= 2 * n) {
      // Mirrored rows of two blocks or more: the first and last columns in the blocks at the edges.
      ChromaBlock<L, kFloor, Edge::kFirst>(up, mid, down, rawUp, rawMid, rawDown, redRow, evenOwn, 0, out, bRow,
                                           gRow, rRow);
      for (int x = n; x < w - n; x += n)
        ChromaBlock<L, kFloor, Edge::kNone>(up, mid, down, rawUp, rawMid, rawDown, redRow, evenOwn,
                                            std::min(x, w - 1 - n), out, bRow, gRow, rRow);
      ChromaBlock<L, kFloor, Edge::kLast>(up, mid, down, rawUp, rawMid, rawDown, redRow, evenOwn, w - n, out, bRow,
                                          gRow, rRow);
      if constexpr (kBuffered) InterleaveRow<L>(bRow, gRow, rRow, w, out);
      continue;
    }
    if (first == 0) pixel(0, true);
    if (count < n) {
      for (int c = from; c <= to; ++c) pixel(c, false);
    } else {
      for (int i = 0; i < count; i += n)
        ChromaBlock<L, kFloor, Edge::kNone>(up, mid, down, rawUp, rawMid, rawDown, redRow, evenOwn,
                                            from + std::min(i, count - n), out, bRow, gRow, rRow);
      if constexpr (kBuffered)
        InterleaveRow<L>(bRow + from, gRow + from, rRow + from, count, out + static_cast<ptrdiff_t>(from) * 3);
    }
    if (first == 0) pixel(w - 1, true);
  }
}

template <class L>
LANES_INLINE void RowPasses(const Raw& P, uint8_t* rgb, const Variant& v, int phase) {
  switch (v.halfSize) {
    case 0: return BothPasses<L, 0, false>(P, rgb, v, phase);
    case 2: return v.floorShifts ? BothPasses<L, 2, true>(P, rgb, v, phase) : BothPasses<L, 2, false>(P, rgb, v, phase);
    case 3: return BothPasses<L, 3, false>(P, rgb, v, phase);
    case 4: return BothPasses<L, 4, false>(P, rgb, v, phase);
    default: break;
  }
}

void RowPassesBaseline(const Raw& P, uint8_t* rgb, const Variant& v, int phase) {
  RowPasses<lanes::Lanes8>(P, rgb, v, phase);
}

#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
__attribute__((target("avx2"))) void RowPassesAvx2(const Raw& P, uint8_t* rgb, const Variant& v, int phase) {
  RowPasses<lanes::Lanes16>(P, rgb, v, phase);
}
#ifdef __clang__
#pragma clang attribute pop
#endif

#pragma GCC diagnostic pop

void RunTwoPass(ISPContext& ctx, const Variant& v, TwoPassForm form) {
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr || ctx.Width <= 0 || ctx.Height <= 0) return;
  // The method's keys come from one version of the file, checked once rather than once a key.
  const qn::ProfileReadScope settingsRead;
  if (IsBayerPhase(ctx.Info->BayerPhase)) {
    const int phase = ctx.Info->BayerPhase;
    const Raw P{ctx.Raw, ctx.Width, ctx.Height};
    if (form == TwoPassForm::kReference) {
      GreenPass(ctx, P, v, phase);
      ChromaPass(ctx, v, phase);
    } else if (form == TwoPassForm::kAvx2 && HasAvx2()) {
      RowPassesAvx2(P, ctx.Rgb, v, phase);
    } else {
      RowPassesBaseline(P, ctx.Rgb, v, phase);
    }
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

void IspDemosaicTwoPass(ISPContext& ctx, int method, TwoPassForm form) {
  switch (method) {
    case 0: return RunTwoPass(ctx, kMethod0, form);
    case 6: return RunTwoPass(ctx, kMethod6, form);
    case 7: return RunTwoPass(ctx, kMethod7, form);
    case 8: return RunTwoPass(ctx, kMethod8, form);
    case 9: return RunTwoPass(ctx, kMethod9, form);
    default: return;
  }
}

void IspDemosaicMethod0(ISPContext& ctx) { IspDemosaicTwoPass(ctx, 0, TwoPassForm::kAvx2); }
void IspDemosaicMethod6(ISPContext& ctx) { IspDemosaicTwoPass(ctx, 6, TwoPassForm::kAvx2); }
void IspDemosaicMethod7(ISPContext& ctx) { IspDemosaicTwoPass(ctx, 7, TwoPassForm::kAvx2); }
void IspDemosaicMethod8(ISPContext& ctx) { IspDemosaicTwoPass(ctx, 8, TwoPassForm::kAvx2); }
void IspDemosaicMethod9(ISPContext& ctx) { IspDemosaicTwoPass(ctx, 9, TwoPassForm::kAvx2); }

int16_t TwoPassTwelfth(int16_t n) { return TwelfthOf<lanes::Lanes8>(lanes::Lanes8::Splat(n))[0]; }
