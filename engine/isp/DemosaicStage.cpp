#include "engine/isp/DemosaicStage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/common/BayerSites.h"
#include "engine/common/DemosaicRows.h"
#include "engine/common/WordLanes.h"
#include "engine/isp/BilinearSites.h"
#include "engine/isp/EdgeLanes.h"
#include "engine/isp/IspSettings.h"
#include "platform/profile/ProfileCache.h"

namespace {

// Frame of the last border fill, which MirrorPixelIndex reflects against.
struct MirrorFrame {
  int width = 0;
  int height = 0;
  int rowTotal = 0;     // 2 x height - 2
  int columnTotal = 0;  // 2 x width - 2
};
MirrorFrame gMirror;

int Reflect(int i, int size, int total) {
  if (i < 0) i = -i;
  else if (i >= size) i = total - i;
  // One reflection covers offsets below the frame size; narrower frames clamp.
  return std::clamp(i, 0, std::max(size - 1, 0));
}

// The pixels each method leaves to the border fill. Methods 0, 6 and 7 work out every byte of
// rows and columns 2 .. size - 3 and read the fill's green no further in, so a wider band would
// only be written over.
int BandOfMethod(int method) {
  switch (method) {
    case 0: case 1: case 3: case 5: case 6: case 7: return 2;
    default: return 4;
  }
}

void FillBorderPixel(const ISPContext& ctx, BayerSite kind, int r, int c, uint8_t* out) {
  const uint8_t* raw = ctx.Raw;
  auto P = [&](int dy, int dx) { return static_cast<int32_t>(raw[MirrorPixelIndex(r + dy, c + dx)]); };
  const int32_t centre = raw[static_cast<size_t>(r) * ctx.Width + c];
  switch (kind) {
    case kSiteR:
      out[0] = static_cast<uint8_t>((P(-1, -1) + P(-1, 1) + P(1, -1) + P(1, 1)) >> 2);
      out[1] = static_cast<uint8_t>((P(-1, 0) + P(1, 0) + P(0, -1) + P(0, 1)) >> 2);
      out[2] = static_cast<uint8_t>(centre);
      break;
    case kSiteB:
      out[0] = static_cast<uint8_t>(centre);
      out[1] = static_cast<uint8_t>((P(-1, 0) + P(1, 0) + P(0, -1) + P(0, 1)) >> 2);
      out[2] = static_cast<uint8_t>((P(-1, -1) + P(-1, 1) + P(1, -1) + P(1, 1)) >> 2);
      break;
    case kSiteGr:
      out[0] = static_cast<uint8_t>((P(-1, 0) + P(1, 0)) >> 1);
      out[1] = static_cast<uint8_t>(centre);
      out[2] = static_cast<uint8_t>((P(0, -1) + P(0, 1)) >> 1);
      break;
    case kSiteGb:
      out[0] = static_cast<uint8_t>((P(0, -1) + P(0, 1)) >> 1);
      out[1] = static_cast<uint8_t>(centre);
      out[2] = static_cast<uint8_t>((P(-1, 0) + P(1, 0)) >> 1);
      break;
  }
}

}  // namespace

int64_t MirrorPixelIndex(int row, int column) {
  const int r = Reflect(row, gMirror.height, gMirror.rowTotal);
  const int c = Reflect(column, gMirror.width, gMirror.columnTotal);
  return static_cast<int64_t>(r) * gMirror.width + c;
}

namespace {

// Records the frame for MirrorPixelIndex; false when there is nothing to fill.
bool StartBorderFill(const ISPContext& ctx) {
  const int w = ctx.Width, h = ctx.Height;
  gMirror.width = w;
  gMirror.height = h;
  gMirror.rowTotal = 2 * h - 2;
  gMirror.columnTotal = 2 * w - 2;
  if (w <= 0 || h <= 0 || ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr) return false;
  return IsBayerPhase(ctx.Info->BayerPhase);
}

// Calls fill(r, first, last) for the columns of each row within `band` of an edge. Each pixel
// takes its kind from its own row and column parity, so odd sizes and frames smaller than the
// band are filled without writing outside the plane. Without `sides`, only the full rows.
template <typename Fill>
void ForBorderSpans(int w, int h, int band, bool sides, Fill&& fill) {
  for (int r = 0; r < h; ++r) {
    const bool fullRow = r < band || r >= h - band;
    if (!fullRow && !sides) continue;
    const int leftEnd = fullRow ? w : std::min(band, w);
    if (leftEnd > 0) fill(r, 0, leftEnd - 1);
    if (!fullRow && std::max(leftEnd, w - band) < w) fill(r, std::max(leftEnd, w - band), w - 1);
  }
}

// Offset from position i to its neighbour i + step, reflected as MirrorPixelIndex does.
ptrdiff_t MirroredStep(int i, int step, int size) { return Reflect(i + step, size, 2 * size - 2) - i; }

}  // namespace

namespace {

void BorderFillReference(ISPContext& ctx, int band, bool sides) {
  if (!StartBorderFill(ctx)) return;
  const int phase = ctx.Info->BayerPhase;
  ForBorderSpans(ctx.Width, ctx.Height, band, sides, [&](int r, int first, int last) {
    uint8_t* row = ctx.Rgb + static_cast<size_t>(r) * ctx.Width * 3;
    for (int c = first; c <= last; ++c) FillBorderPixel(ctx, SiteAt(phase, r, c), r, c, row + c * 3);
  });
}

}  // namespace

void DemosaicBorderFillReference(ISPContext& ctx, int band) { BorderFillReference(ctx, band, true); }

namespace {

// Columns first..last of one row whose even columns hold site E and odd columns site O: the
// frame's first and last columns reflect their missing neighbour, the columns between read both
// at fixed offsets, a pair of sites at a time.
template <BayerSite E, BayerSite O>
void FillBorderSpan(const uint8_t* raw, ptrdiff_t up, ptrdiff_t down, int w, int first, int last, uint8_t* out) {
  auto pixel = [&](auto kind, int c, ptrdiff_t left, ptrdiff_t right) {
    BilinearPixel<decltype(kind)::value>(raw + c, up, down, left, right, out + static_cast<size_t>(c) * 3);
  };
  int c = first;
  if (c == 0) pixel(SiteConstant<E>{}, c++, MirroredStep(0, -1, w), MirroredStep(0, 1, w));
  const int to = std::min(last, w - 2);
  if (c <= to && (c & 1)) pixel(SiteConstant<O>{}, c++, -1, 1);
  for (; c < to; c += 2) {
    pixel(SiteConstant<E>{}, c, -1, 1);
    pixel(SiteConstant<O>{}, c + 1, -1, 1);
  }
  if (c == to) pixel(SiteConstant<E>{}, c++, -1, 1);
  if (c == w - 1 && c <= last) {
    const ptrdiff_t left = MirroredStep(c, -1, w), right = MirroredStep(c, 1, w);
    if (c & 1) pixel(SiteConstant<O>{}, c, left, right);
    else pixel(SiteConstant<E>{}, c, left, right);
  }
}

}  // namespace

namespace {

// By rows: the rows above and below are reflected once a row, the columns once at each frame
// edge, and the columns between read their neighbours at fixed offsets, the sites fixed per loop.
void BorderFillRows(ISPContext& ctx, int band, bool sides) {
  const int w = ctx.Width, h = ctx.Height, phase = ctx.Info->BayerPhase;
  ForBorderSpans(w, h, band, sides, [&](int r, int first, int last) {
    const uint8_t* raw = ctx.Raw + static_cast<size_t>(r) * w;
    uint8_t* out = ctx.Rgb + static_cast<size_t>(r) * w * 3;
    const ptrdiff_t up = MirroredStep(r, -1, h) * w, down = MirroredStep(r, 1, h) * w;
    // The even column's site names the row's pair.
    switch (SiteAt(phase, r, 0)) {
      case kSiteR: return FillBorderSpan<kSiteR, kSiteGr>(raw, up, down, w, first, last, out);
      case kSiteGr: return FillBorderSpan<kSiteGr, kSiteR>(raw, up, down, w, first, last, out);
      case kSiteGb: return FillBorderSpan<kSiteGb, kSiteB>(raw, up, down, w, first, last, out);
      case kSiteB: return FillBorderSpan<kSiteB, kSiteGb>(raw, up, down, w, first, last, out);
    }
  });
}

// Two neighbouring pixels of sites A and B at p and p + 1 of a row with both neighbour rows, the
// outer neighbours at p + outerLeft and p + 1 + outerRight (reflected at a frame edge). The 3 x 4
// samples are copied out before any byte is written, so they are read once: the output may alias
// them as far as the compiler knows.
template <BayerSite A, BayerSite B>
inline __attribute__((always_inline)) void BilinearPair(const uint8_t* p, ptrdiff_t s, ptrdiff_t outerLeft,
                                                        ptrdiff_t outerRight, uint8_t* out) {
  uint8_t window[3][4];
  for (int y = 0; y < 3; ++y) {
    const uint8_t* row = p + (y - 1) * s;
    window[y][0] = row[outerLeft];
    window[y][1] = row[0];
    window[y][2] = row[1];
    window[y][3] = row[1 + outerRight];
  }
  uint8_t pixels[6];
  BilinearPixel<A>(&window[1][1], -4, 4, -1, 1, pixels);
  BilinearPixel<B>(&window[1][2], -4, 4, -1, 1, pixels + 3);
  std::memcpy(out, pixels, sizeof pixels);
}

// Columns first .. first + band - 1 of such a row (band even), A the site of the first: a pair at
// a time, only a pair at the frame's first or last column reflecting its outer neighbour.
template <BayerSite A, BayerSite B>
inline __attribute__((always_inline)) void SidePairs(const uint8_t* raw, ptrdiff_t s, int w, int first, int band,
                                                     uint8_t* out) {
  for (int c = first; c < first + band; c += 2)
    BilinearPair<A, B>(raw + c, s, c == 0 ? 1 : -1, c + 2 == w ? -1 : 1, out + static_cast<size_t>(c) * 3);
}

// One row's first and last `band` columns, E and O its even and odd columns' sites. An even band
// goes a pixel pair at a time; the right side's first pair starts on an odd column when w - band is
// odd.
template <BayerSite E, BayerSite O>
void SideColumnsOfRow(const uint8_t* raw, int w, int band, uint8_t* out) {
  if (band & 1) {
    FillBorderSpan<E, O>(raw, -w, w, w, 0, band - 1, out);
    FillBorderSpan<E, O>(raw, -w, w, w, w - band, w - 1, out);
    return;
  }
  SidePairs<E, O>(raw, w, w, 0, band, out);
  if ((w - band) & 1) SidePairs<O, E>(raw, w, w, w - band, band, out);
  else SidePairs<E, O>(raw, w, w, w - band, band, out);
}

// The first and last `band` columns of the rows between the full ones, in frames wider than two
// bands: those rows have both neighbour rows, and the sites of each row parity are fixed for the
// whole frame.
template <int Phase>
void SideColumnsOfFrame(ISPContext& ctx, int band) {
  constexpr BayerSite e0 = kPhaseSites[Phase][0], o0 = kPhaseSites[Phase][1];
  constexpr BayerSite e1 = kPhaseSites[Phase][2], o1 = kPhaseSites[Phase][3];
  const int w = ctx.Width;
  for (int r = band; r < ctx.Height - band; ++r) {
    const uint8_t* raw = ctx.Raw + static_cast<size_t>(r) * w;
    uint8_t* out = ctx.Rgb + static_cast<size_t>(r) * w * 3;
    if (r & 1) SideColumnsOfRow<e1, o1>(raw, w, band, out);
    else SideColumnsOfRow<e0, o0>(raw, w, band, out);
  }
}

void SideColumnsOfFrame(ISPContext& ctx, int band) {
  switch (ctx.Info->BayerPhase) {
    case 0: return SideColumnsOfFrame<0>(ctx, band);
    case 1: return SideColumnsOfFrame<1>(ctx, band);
    case 2: return SideColumnsOfFrame<2>(ctx, band);
    default: return SideColumnsOfFrame<3>(ctx, band);
  }
}

// The lane form (engine/common/WordLanes.h: 8 pixels on the x86-64 baseline, 16 with AVX2):
// whole blocks of a row at once, the site kinds picked by lane masks; the block at the frame's
// first column takes its left neighbours, and the one at its last column its right ones, from
// the block itself, reflected by a lane shuffle.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // the vector types never cross a function boundary

using edge_lanes::Edge;

// B, G and R of the L::kCount pixels from column x (p its raw sample), as BilinearPixel gives
// them, into `out` as interleaved pixels.
template <class L, Edge kEdge>
LANES_INLINE void BilinearLanes(const uint8_t* p, ptrdiff_t up, ptrdiff_t down, int x, bool evenOwn, bool redRow,
                                uint8_t* out) {
  using Words = typename L::Words;
  using edge_lanes::LoadAround;
  const edge_lanes::Around<L> u = LoadAround<L, kEdge>(p + up), m = LoadAround<L, kEdge>(p),
                              d = LoadAround<L, kEdge>(p + down);
  const Words cross = (u.mid + d.mid + m.left + m.right) >> 2;
  const Words diagonal = (u.left + u.right + d.left + d.right) >> 2;
  const Words sideways = (m.left + m.right) >> 1, upright = (u.mid + d.mid) >> 1;
  const Words own = evenOwn ? L::EvenColumns(x) : ~L::EvenColumns(x);
  const Words across = L::Select(own, diagonal, upright), kept = L::Select(own, m.mid, sideways);
  const Words green = L::Select(own, cross, m.mid);
  uint8_t b[L::kCount], g[L::kCount], r[L::kCount];
  L::StoreBytes(b, redRow ? across : kept);
  L::StoreBytes(g, green);
  L::StoreBytes(r, redRow ? kept : across);
  InterleaveRow<L>(b, g, r, L::kCount, out);
}

// The full rows at the top and bottom of frames at least two blocks wide, block by block (the last
// middle block may overlap the one at the last column, both giving the same bytes).
template <class L>
LANES_INLINE void BorderFillLanes(ISPContext& ctx, int band) {
  constexpr int n = L::kCount;
  const int w = ctx.Width, h = ctx.Height, phase = ctx.Info->BayerPhase;
  for (int r = 0; r < h; r = r + 1 == band && h - band > r + 1 ? h - band : r + 1) {
    const uint8_t* raw = ctx.Raw + static_cast<size_t>(r) * w;
    uint8_t* out = ctx.Rgb + static_cast<size_t>(r) * w * 3;
    const ptrdiff_t up = MirroredStep(r, -1, h) * w, down = MirroredStep(r, 1, h) * w;
    const BayerSite even = SiteAt(phase, r, 0), odd = SiteAt(phase, r, 1);
    const bool evenOwn = even == kSiteR || even == kSiteB, redRow = even == kSiteR || odd == kSiteR;
    BilinearLanes<L, Edge::kFirst>(raw, up, down, 0, evenOwn, redRow, out);
    for (int x = n; x < w - n; x += n) {
      const int at = std::min(x, w - 1 - n);
      BilinearLanes<L, Edge::kNone>(raw + at, up, down, at, evenOwn, redRow, out + static_cast<size_t>(at) * 3);
    }
    BilinearLanes<L, Edge::kLast>(raw + w - n, up, down, w - n, evenOwn, redRow, out + static_cast<size_t>(w - n) * 3);
  }
}

void BorderFillBaseline(ISPContext& ctx, int band) { BorderFillLanes<lanes::Lanes8>(ctx, band); }

#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
__attribute__((target("avx2"))) void BorderFillAvx2(ISPContext& ctx, int band) {
  BorderFillLanes<lanes::Lanes16>(ctx, band);
}
#ifdef __clang__
#pragma clang attribute pop
#endif

#pragma GCC diagnostic pop

}  // namespace

namespace {

void BorderFill(ISPContext& ctx, int band, TwoPassForm form, bool sides) {
  if (!StartBorderFill(ctx)) return;
  if (form == TwoPassForm::kReference || band <= 0) return BorderFillReference(ctx, band, sides);
  const bool avx2 = form == TwoPassForm::kAvx2 && HasAvx2();
  const int lanes = avx2 ? lanes::Lanes16::kCount : lanes::Lanes8::kCount;
  if (ctx.Width < 2 * lanes || ctx.Width < 2 * band) return BorderFillRows(ctx, band, sides);
  if (avx2)
    BorderFillAvx2(ctx, band);
  else
    BorderFillBaseline(ctx, band);
  if (sides) SideColumnsOfFrame(ctx, band);
}

}  // namespace

void DemosaicBorderFill(ISPContext& ctx, int band, TwoPassForm form) { BorderFill(ctx, band, form, true); }

void DemosaicBorderFillFullRows(ISPContext& ctx, int band, TwoPassForm form) { BorderFill(ctx, band, form, false); }

void DemosaicBorderFill(ISPContext& ctx, int band) { DemosaicBorderFill(ctx, band, TwoPassForm::kAvx2); }

void DemosaicStage(ISPContext& ctx, int32_t processingMode) {
  // The method's keys come from the version of the file its name came from, checked once.
  const qn::ProfileReadScope settingsRead;
  int method = ReadStageInt("CI", 9);
  if (processingMode != 0)
    method = 3;
  else if (static_cast<uint32_t>(method) > 9u)
    return;

  // Method 1's rows fill the border themselves where they can; the frame is recorded all the same.
  const bool method1Border = method == 1 && IspDemosaicMethod1FillsBorder(ctx);
  if (method1Border)
    StartBorderFill(ctx);
  else
    BorderFill(ctx, BandOfMethod(method), TwoPassForm::kAvx2, true);
  switch (method) {
    case 0: IspDemosaicMethod0(ctx); break;
    case 1: IspDemosaicMethod1(ctx, method1Border); break;
    case 2: DemosaicMethod2(ctx); break;
    case 3: DemosaicMethod3(ctx); break;
    case 4: DemosaicMethod4(ctx); break;
    case 5: IspDemosaicMethod5(ctx); break;
    case 6: IspDemosaicMethod6(ctx); break;
    case 7: IspDemosaicMethod7(ctx); break;
    case 8: IspDemosaicMethod8(ctx); break;
    case 9: IspDemosaicMethod9(ctx); break;
    default: break;
  }
}
