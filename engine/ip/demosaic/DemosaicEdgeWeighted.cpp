#include "engine/ip/demosaic/DemosaicEdgeWeighted.h"

#include <cmath>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/common/RowBlocks.h"
#include "engine/common/TargetChoice.h"
#include "engine/ip/demosaic/DemosaicBilinear.h"

namespace {

inline int32_t CappedQuotient(double q) {
  const int32_t v = static_cast<int32_t>(q);
  return v > kMaxSample ? kMaxSample : v;
}

// Weight of a near sample: falls with the difference across the site and along its own side.
inline double SideWeight(double across, int32_t along) {
  return 1.0 / std::sqrt(1.0 + across + static_cast<double>(int64_t(along) * along) * 0.0625);
}

// The seven rows y - 3 .. y + 3 and columns x - 3 .. x + 3 of a site, mirrored at the edges.
struct Taps {
  const uint16_t* row[7];
  int32_t col[7];
  int32_t At(int dx, int dy) const { return row[dy + 3][col[dx + 3]]; }
};

// The three means a site takes its colours from: along the row, along the column, and over
// the diagonals (or, for method 5's green, over the cross).
inline int32_t RowMean(const Taps& t) { return EdgeWeightedMean2(t.At(-1, 0), t.At(1, 0), t.At(-3, 0), t.At(3, 0)); }
inline int32_t ColumnMean(const Taps& t) {
  return EdgeWeightedMean2(t.At(0, -1), t.At(0, 1), t.At(0, -3), t.At(0, 3));
}
inline int32_t DiagonalMean(const Taps& t) {
  return EdgeWeightedMean4(t.At(-1, -1), t.At(1, -1), t.At(-1, 1), t.At(1, 1), t.At(-3, -3), t.At(3, -3),
                           t.At(-3, 3), t.At(3, 3));
}
// North pairs with south and west with east.
inline int32_t CrossMean(const Taps& t) {
  return EdgeWeightedMean4(t.At(0, -1), t.At(-1, 0), t.At(1, 0), t.At(0, 1), t.At(0, -3), t.At(-3, 0), t.At(3, 0),
                           t.At(0, 3));
}

inline int64_t Distance(int32_t g, int32_t r1, int32_t r2) {
  return int64_t(g - r1) * (g - r1) + int64_t(g - r2) * (g - r2);
}

// Method 6's green: the candidate closer to the site's other two colours, their mean on a tie.
inline uint8_t ChosenGreen(int32_t u, int32_t v, int32_t r1, int32_t r2) {
  const int64_t du = Distance(u, r1, r2), dv = Distance(v, r1, r2);
  if (du < dv) return static_cast<uint8_t>(u >> 6);
  if (dv < du) return static_cast<uint8_t>(v >> 6);
  return static_cast<uint8_t>((u + v) >> 7);
}

// The same choice by masks rather than branches, for row loops where the nearer candidate changes
// from site to site: a floored half of the sum is its floored 128th after the shift.
inline uint8_t ChosenGreenBySelect(int32_t u, int32_t v, int32_t r1, int32_t r2) {
  const int64_t du = Distance(u, r1, r2), dv = Distance(v, r1, r2);
  const int32_t uNearer = -static_cast<int32_t>(du < dv), tie = -static_cast<int32_t>(du == dv);
  const int32_t nearer = v ^ ((u ^ v) & uNearer);
  return static_cast<uint8_t>((nearer ^ ((nearer ^ ((u + v) >> 1)) & tie)) >> 6);
}

inline void Put(uint8_t* o, int32_t r, int32_t g, int32_t b) {
  o[kOutR] = static_cast<uint8_t>(r >> 6), o[kOutG] = static_cast<uint8_t>(g >> 6), o[kOutB] = static_cast<uint8_t>(b >> 6);
}

template <int Method>
struct EdgeWeightedOp {
  uint8_t* detail;  // method 7, phase 0: the green candidate not taken, one byte per site
  int32_t width;

  template <BayerSite S>
  void Site(const Taps& t, int32_t x, int32_t y, uint8_t* o) {
    const int32_t c = t.At(0, 0);
    if (Method == 5) {
      if (S == kSiteR) Put(o, c, CrossMean(t), DiagonalMean(t));
      if (S == kSiteB) Put(o, DiagonalMean(t), CrossMean(t), c);
      if (S == kSiteGr) Put(o, RowMean(t), c, ColumnMean(t));
      if (S == kSiteGb) Put(o, ColumnMean(t), c, RowMean(t));
      return;
    }
    Means<S>(c, RowMean(t), ColumnMean(t), DiagonalMean(t), 0, x, y, o);
  }

  // The site from its sample and its row, column, diagonal and (method 5) cross means.
  template <BayerSite S, bool BySelect = false>
  void Means(int32_t c, int32_t hm, int32_t vm, int32_t dm, int32_t cm, int32_t x, int32_t y, uint8_t* o) {
    if (Method == 5) {
      if (S == kSiteR) Put(o, c, cm, dm);
      if (S == kSiteB) Put(o, dm, cm, c);
      if (S == kSiteGr) Put(o, hm, c, vm);
      if (S == kSiteGb) Put(o, vm, c, hm);
      return;
    }
    if (Method == 6) {
      const auto ChosenGreen = BySelect ? ChosenGreenBySelect : ::ChosenGreen;
      if (S == kSiteR) Put(o, c, 0, dm), o[kOutG] = ChosenGreen(hm, vm, c, dm);
      if (S == kSiteB) Put(o, dm, 0, c), o[kOutG] = ChosenGreen(hm, vm, c, dm);
      if (S == kSiteGr) Put(o, hm, 0, vm), o[kOutG] = ChosenGreen(c, dm, hm, vm);
      if (S == kSiteGb) Put(o, vm, 0, hm), o[kOutG] = ChosenGreen(c, dm, hm, vm);
      return;
    }
    int32_t other = 0;
    if (S == kSiteR) Put(o, c, vm, dm), other = hm;
    if (S == kSiteB) Put(o, dm, hm, c), other = vm;
    if (S == kSiteGr) Put(o, hm, dm, vm), other = c;
    if (S == kSiteGb) Put(o, vm, c, hm), other = dm;
    if (detail) detail[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(other >> 6);
  }
};

// Method 7's detail at one site: the high-pass of the detail plane around d (rows `width` apart),
// added to the green byte at g where it reaches 10.
inline void GreenDetailAt(const uint8_t* d, int32_t width, uint8_t* pixel) {
  static const double kKernel[3][3] = {{-0.624, -0.225, -0.624}, {-0.225, 3.396, -0.225}, {-0.624, -0.225, -0.624}};
  double s = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) s += kKernel[dy + 1][dx + 1] * d[dy * width + dx];
  if (std::fabs(s) < 10) return;
  uint8_t* g = pixel + kOutG;
  *g = ClampToByte(static_cast<int32_t>(*g + s));
}

#define FOR_EACH_TARGET_BODY "engine/ip/demosaic/EdgeWeightedMeanLanes.h"
#include "engine/common/ForEachTarget.h"

// The lanes' means of a row, or none where the reference is asked for.
using MeansRowForm = void (*)(const uint16_t*, ptrdiff_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*);
MeansRowForm MeansRowOf(bool reference) {
  if (reference) return nullptr;
#if defined(__x86_64__) || defined(__i386__)
  if (TargetChoice() == 2) return avx512::MeansRow;
  if (TargetChoice() == 1) return avx2::MeansRow;
#endif
  return sse2::MeansRow;
}

using DetailRowForm = void (*)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*);
DetailRowForm DetailRowOf(bool reference) {
  if (reference) return nullptr;
#if defined(__x86_64__) || defined(__i386__)
  if (TargetChoice() == 2) return avx512::DetailRow;
  if (TargetChoice() == 1) return avx2::DetailRow;
#endif
  return sse2::DetailRow;
}

// The sites of a row's interior from the means of its row form, for the site walk.
template <class Op>
struct SitesFromMeans {
  Op& op;
  const uint16_t* samples;
  const int32_t *hm, *vm, *dm, *cm;
  uint8_t* row;
  template <BayerSite S>
  void Site(int32_t x, int32_t y) {
    op.template Means<S, true>(samples[x], hm[x], vm[x], dm[x], cm ? cm[x] : 0, x, y, row + 3 * x);
  }
};

// Visits every site in row order with its mirrored taps; the site kind is fixed per column parity.
// With a means form, the sites three rows and columns inside the frame take their means from it.
template <int Phase, class Op>
void WalkWithTaps(Op& op, const uint16_t* plane, int32_t width, int32_t height, const OutputImage& out,
                  MeansRowForm meansRow) {
  constexpr BayerSite kinds[2][2] = {{kPhaseSites[Phase][0], kPhaseSites[Phase][1]},
                                     {kPhaseSites[Phase][2], kPhaseSites[Phase][3]}};
  const size_t stride = static_cast<size_t>(width);
  if (width < 7) meansRow = nullptr;
  // Method 5 takes the cross means too (a G site needs the row and column means, the others the
  // diagonal and cross ones; the lanes take all of them at every site).
  constexpr bool kCross = std::is_same<Op, EdgeWeightedOp<5>>::value;
  std::vector<int32_t> means(meansRow ? 4 * stride : 0);
  // Without a means form there are no means rows: no offsets from an empty vector's null either.
  int32_t* hm = means.empty() ? nullptr : means.data();
  int32_t* vm = hm ? hm + width : nullptr;
  int32_t* dm = hm ? vm + width : nullptr;
  int32_t* cm = hm && kCross ? dm + width : nullptr;
  Taps t;
  for (int32_t y = 0; y < height; ++y) {
    for (int k = 0; k < 7; ++k) t.row[k] = plane + MirrorIndex(y + k - 3, height) * stride;
    uint8_t* row = out.Row(y);
    const bool interior = meansRow && y >= 3 && y + 3 < height;
    auto visit = [&](auto evenKind, auto oddKind) {
      auto withTaps = [&](int32_t x0, int32_t x1) {
        for (int32_t x = x0; x < x1; ++x) {
          for (int k = 0; k < 7; ++k) t.col[k] = MirrorIndex(x + k - 3, width);
          if (x & 1) op.template Site<decltype(oddKind)::value>(t, x, y, row + 3 * x);
          else op.template Site<decltype(evenKind)::value>(t, x, y, row + 3 * x);
        }
      };
      if (!interior) return withTaps(0, width);
      const uint16_t* samples = t.row[3];
      meansRow(samples, static_cast<ptrdiff_t>(stride), 3, width - 3, hm, vm, dm, cm);
      withTaps(0, 3);
      SitesFromMeans<Op> fromMeans{op, samples, hm, vm, dm, cm, row};
      WalkRow<decltype(evenKind)::value, decltype(oddKind)::value>(fromMeans, y, 3, width - 4);
      withTaps(width - 3, width);
    };
    if (y & 1) visit(std::integral_constant<BayerSite, kinds[1][0]>(), std::integral_constant<BayerSite, kinds[1][1]>());
    else visit(std::integral_constant<BayerSite, kinds[0][0]>(), std::integral_constant<BayerSite, kinds[0][1]>());
  }
}

// Method 7, phase 0: a zero-sum high-pass of the detail plane added to green where it reaches 10.
// Without a row form, site by site.
void GreenDetailPass(const uint8_t* detail, int32_t width, int32_t height, const OutputImage& out,
                     DetailRowForm detailRow) {
  for (int32_t y = 1; y <= height - 2; ++y) {
    uint8_t* row = out.Row(y);
    if (detailRow) detailRow(detail + static_cast<size_t>(y) * width, width, 1, width - 1, row);
    else
      for (int32_t x = 1; x <= width - 2; ++x) GreenDetailAt(detail + static_cast<size_t>(y) * width + x, width, row + 3 * x);
  }
}

template <int Phase, int Method>
void Demosaic(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out, bool reference = false) {
  const OutputImage image(out, width, height, topDown);
  std::unique_ptr<uint8_t[]> detail;
  if (Method == 7 && Phase == 0) {
    detail.reset(new (std::nothrow) uint8_t[static_cast<size_t>(width) * height]);
    if (!detail) {
      DemosaicM4_RGGB(plane, width, height, topDown, 0, out);
      return;
    }
  }
  EdgeWeightedOp<Method> op{detail.get(), width};
  WalkWithTaps<Phase>(op, plane, width, height, image, MeansRowOf(reference));
  if (detail) GreenDetailPass(detail.get(), width, height, image, DetailRowOf(reference));
}

template <int Method>
void ReferenceOfPhase(int32_t phase, uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  if (width <= 0 || height <= 0) return;
  switch (phase) {
    case 0: return Demosaic<0, Method>(plane, width, height, topDown, out, true);
    case 1: return Demosaic<1, Method>(plane, width, height, topDown, out, true);
    case 2: return Demosaic<2, Method>(plane, width, height, topDown, out, true);
    default: return Demosaic<3, Method>(plane, width, height, topDown, out, true);
  }
}

}  // namespace

void DemosaicEdgeWeightedReference(int32_t method, int32_t phase, uint16_t* plane, int32_t width, int32_t height,
                                   int32_t topDown, uint8_t* out) {
  if (method == 5) ReferenceOfPhase<5>(phase, plane, width, height, topDown, out);
  else if (method == 6) ReferenceOfPhase<6>(phase, plane, width, height, topDown, out);
  else ReferenceOfPhase<7>(phase, plane, width, height, topDown, out);
}

void EdgeWeightedMeansRow(const uint16_t* row, ptrdiff_t stride, int32_t x0, int32_t x1, int32_t* hm, int32_t* vm,
                          int32_t* dm, int32_t* cm) {
  MeansRowOf(false)(row, stride, x0, x1, hm, vm, dm, cm);
}

int32_t EdgeWeightedMean2(int32_t a, int32_t b, int32_t aFar, int32_t bFar) {
  const double s = static_cast<double>(int64_t(a - b) * (a - b)) * 0.25;
  const double wa = SideWeight(s, aFar - b), wb = SideWeight(s, bFar - a);
  return CappedQuotient((a * wa + b * wb) / (wa + wb));
}

int32_t EdgeWeightedMean4(int32_t nw, int32_t ne, int32_t sw, int32_t se, int32_t nwFar, int32_t neFar,
                          int32_t swFar, int32_t seFar) {
  const double s1 = static_cast<double>(int64_t(nw - se) * (nw - se)) * 0.25;
  const double s2 = static_cast<double>(int64_t(ne - sw) * (ne - sw)) * 0.25;
  const double wNw = SideWeight(s1, nwFar - se), wSe = SideWeight(s1, seFar - nw);
  const double wNe = SideWeight(s2, neFar - sw), wSw = SideWeight(s2, swFar - ne);
  // Summed from SE to NW: a quotient that should be whole can fall just below it.
  const double num = wSe * se + wSw * sw + wNe * ne + wNw * nw;
  const double den = wSe + wSw + wNe + wNw;
  return CappedQuotient(num / den);
}

QN_DEMOSAIC_PHASES(DemosaicM5, Demosaic, 5)
QN_DEMOSAIC_PHASES(DemosaicM6, Demosaic, 6)
QN_DEMOSAIC_PHASES(DemosaicM7, Demosaic, 7)
