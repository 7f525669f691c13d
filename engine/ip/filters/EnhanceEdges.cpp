/*
 * Sharpens an image by one of 21 edge types, which Run picks from PH_EdgeEnhanceType. Types 1 to 4
 * write sharpened values straight into the channels; the others build a map in which 128 means no
 * edge, filter it, and add its distance from 128 to the pixels or their luma. The frame's planes
 * are split off first and serve as the source, because most maps are written over the image's own
 * bytes. For the same reason an untouched copy is taken before any map is stored.
 */
#include "engine/ip/filters/EnhanceEdges.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/common/ReusedBuffer.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/filters/EdgeRows.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Interior leaves the outermost rows and columns unwritten, so its caller has to set them to 128
// itself; All covers them through reflected neighbours.
enum class Border { All, Interior };
// A and B differ in the half of the curve below 128: see BuildEdgeCurve.
enum class Curve { None, A, B };
enum class MapFilter { None, MedianGreen, WienerThenMedian, MedianThenBinomial, Binomial };
// Limited holds the map within PH_MaxEdgeAddIn of 128 before it is added; Plain adds it as it
// stands.
enum class AddBack { Plain, Limited };

// Neighbour indices with reflected borders, per row and per column.
struct Neighbours {
  std::vector<int32_t> left, right;
  Neighbours(int32_t w) : left(w), right(w) {
    for (int32_t x = 0; x < w; ++x) {
      left[x] = Reflect(x - 1, w);
      right[x] = Reflect(x + 1, w);
    }
  }
};

// 8 P(r, c) minus the eight neighbours, for one plane of T; rows above and below given.
template <typename T>
inline int32_t Laplacian(const T* a, const T* b, const T* c, int32_t x, int32_t l, int32_t r) {
  // The weights sum to zero, so a flat area gives 0. A centre of 100 among eight 90s gives 800 -
  // 720 = 80.
  return 8 * b[x] - (a[l] + a[x] + a[r] + b[l] + b[r] + c[l] + c[x] + c[r]);
}

// reference: the pixel forms throughout, which the row forms are held to.
struct EdgeContext {
  IPContext& ctx;
  FilterFrame f;
  uint8_t* orig;  // the image as it came, or null where the memory cannot be had
  // The factor is 1/90, so a PH_Edge of 90 gives a gain of 1.
  double g;
  bool display;
  bool reference;
  // keepsImage: the type leaves the image as it is until the edges go back, so that it serves
  // as the original itself.
  EdgeContext(IPContext& c, bool pixelForms, bool keepsImage = false)
      : ctx(c),
        f(c, false),
        g(c.PH_Edge * 0.011111111111111112),
        display((c.DebugFlags & kDebugEdgeDiagnostic) != 0),
        reference(pixelForms) {
    // No copy is made here: `orig` is the image itself, so nothing may write to the image before
    // ApplyEdges.
    if (keepsImage) {
      orig = f.rgb;
      f.Split();
      return;
    }
    // There is one buffer per thread and it outlives the context, so two copying contexts alive on
    // one thread would share it.
    thread_local ReusedBuffer<uint8_t> copy;
    orig = copy.Get(3 * f.n);
    // The copy has to be taken now, before a map goes into the G bytes. Without memory the planes
    // are still split, and the callers see the null `orig` and return before they change the
    // image.
    if (orig)
      f.SplitAndCopy(orig);
    else
      f.Split();
  }
};

// Centres a scaled Laplacian on 128. With a gain of 1, 80 becomes 208 and -200 is cut to 0.
inline uint8_t EdgeValue(double gain, double v) { return ClampToByte(gain * v + 128); }

// `edge` may be the image's own G bytes (f.rgb + 1, stride 3), since each pixel's map value is
// read before that pixel is written.
void ApplyEdges(EdgeContext& e, const uint8_t* edge, size_t stride, AddBack mode) {
  const int64_t M = e.ctx.PH_MaxEdgeAddIn;
  if (!e.display && !e.reference) {
    const bool limited = mode == AddBack::Limited;
    // Limits of 0 and 255 leave a byte as it is, so Plain goes through the same routine. With M =
    // 20 the limited range is 108 to 148, a change of at most 20 either way.
    return AddEdgesBack(e.orig, edge, stride, e.f.n, limited ? 128 - M : 0, limited ? 128 + M : 255, e.f.rgb, false);
  }
  for (size_t i = 0; i < e.f.n; ++i) {
    int64_t v = edge[i * stride];
    uint8_t* px = e.f.rgb + 3 * i;
    if (e.display) {
      // Display shows the map as grey in place of the picture, before the limit is applied.
      px[0] = px[1] = px[2] = static_cast<uint8_t>(v);
      continue;
    }
    if (mode == AddBack::Limited) v = std::max<int64_t>(128 - M, std::min<int64_t>(v, 128 + M));
    for (int c = 0; c < 3; ++c) px[c] = ClampIntToByte(e.orig[3 * i + c] + v - 128);
  }
}

// The combined Laplacian of the three planes into the G byte (or `plane`), through the curve.
void CombinedEdgeMapReference(EdgeContext& e, Border border, Curve curve, uint8_t* plane) {
  uint8_t t[256];
  if (curve != Curve::None) BuildEdgeCurve(e.ctx.PH_ESLevel, curve == Curve::B, t);
  FilterFrame& f = e.f;
  const Neighbours nb(f.w);
  // Interior starts at 1 and ends one short on both axes, so no reflected neighbour is used there.
  const int32_t y0 = border == Border::All ? 0 : 1, y1 = border == Border::All ? f.h : f.h - 1;
  const int32_t x0 = y0, x1 = border == Border::All ? f.w : f.w - 1;
  for (int32_t y = y0; y < y1; ++y) {
    const size_t ra = static_cast<size_t>(Reflect(y - 1, f.h)) * f.w, rb = static_cast<size_t>(y) * f.w,
                 rc = static_cast<size_t>(Reflect(y + 1, f.h)) * f.w;
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t l = nb.left[x], r = nb.right[x];
      const int32_t lap = Laplacian(f.red + ra, f.red + rb, f.red + rc, x, l, r) +
                          Laplacian(f.green + ra, f.green + rb, f.green + rc, x, l, r) +
                          Laplacian(f.blue + ra, f.blue + rb, f.blue + rc, x, l, r);
      // Gain and clamping come before the curve, which is indexed by the resulting byte. The
      // Laplacians read the planes, so writing the map into the image's G bytes does not disturb
      // later pixels.
      const uint8_t v = EdgeValue(e.g, lap);
      const uint8_t out = curve == Curve::None ? v : t[v];
      if (plane)
        plane[rb + x] = out;
      else
        f.rgb[3 * (rb + x) + 1] = out;
    }
  }
}

// The same by rows: the Laplacians of a row's inner columns in lanes, its outer columns by their
// reflected neighbours, each mapped through a table of every value a Laplacian can take.
void CombinedEdgeMap(EdgeContext& e, Border border, Curve curve, uint8_t* plane) {
  if (e.reference) return CombinedEdgeMapReference(e, border, curve, plane);
  uint8_t t[256];
  if (curve != Curve::None) BuildEdgeCurve(e.ctx.PH_ESLevel, curve == Curve::B, t);
  // Each plane's Laplacian lies within 8 x 255 = 2040 of zero, so three give at most 6120 either
  // way. That also fits the int16_t row buffer.
  constexpr int32_t kMaxLap = 3 * 8 * 255;
  std::vector<uint8_t> mapped(2 * kMaxLap + 1);
  for (int32_t lap = -kMaxLap; lap <= kMaxLap; ++lap) {
    const uint8_t v = EdgeValue(e.g, lap);
    // Entry 0 stands for -6120 and entry 6120 for a Laplacian of 0, so the table has 12241
    // entries.
    mapped[lap + kMaxLap] = curve == Curve::None ? v : t[v];
  }
  FilterFrame& f = e.f;
  std::vector<int16_t> laps(f.w);
  const int32_t y0 = border == Border::All ? 0 : 1, y1 = border == Border::All ? f.h : f.h - 1;
  const int32_t x0 = y0, x1 = border == Border::All ? f.w : f.w - 1;
  for (int32_t y = y0; y < y1; ++y) {
    const size_t ra = static_cast<size_t>(Reflect(y - 1, f.h)) * f.w, rb = static_cast<size_t>(y) * f.w,
                 rc = static_cast<size_t>(Reflect(y + 1, f.h)) * f.w;
    const uint8_t* const a[3] = {f.red + ra, f.green + ra, f.blue + ra};
    const uint8_t* const b[3] = {f.red + rb, f.green + rb, f.blue + rb};
    const uint8_t* const c[3] = {f.red + rc, f.green + rc, f.blue + rc};
    // Rows narrower than three pixels have no inner column; the border step below then fills both
    // columns.
    if (f.w >= 3) CombinedLaplacianRow(3, a, b, c, 1, f.w - 1, laps.data(), false);
    if (border == Border::All)
      for (int32_t x : {int32_t{0}, f.w - 1}) {
        const int32_t l = Reflect(x - 1, f.w), r = Reflect(x + 1, f.w);
        int32_t lap = 0;
        for (int p = 0; p < 3; ++p) lap += Laplacian(a[p], b[p], c[p], x, l, r);
        laps[x] = static_cast<int16_t>(lap);
      }
    const int16_t* lap = laps.data();
    // Points at the entry for 0, so that negative Laplacians can index the table directly.
    const uint8_t* m = mapped.data() + kMaxLap;
    if (plane && curve == Curve::None)
      MapLaplacianRow(lap, x0, x1, e.g, plane + rb);
    else if (plane)
      for (int32_t x = x0; x < x1; ++x) plane[rb + x] = m[lap[x]];
    else
      for (int32_t x = x0; x < x1; ++x) f.rgb[3 * (rb + x) + 1] = m[lap[x]];
  }
}

// A border of 128 adds nothing when the map goes back. The side columns skip the first and last
// rows, which the first loop has already covered, corners included.
void ClearBorder(uint8_t* rgb, int32_t w, int32_t h, bool allBytes) {
  const auto clear = [&](int32_t x, int32_t y) {
    uint8_t* px = rgb + 3 * (static_cast<size_t>(y) * w + x);
    if (allBytes) px[0] = px[2] = 128;
    px[1] = 128;
  };
  for (int32_t x = 0; x < w; ++x) {
    clear(x, 0);
    clear(x, h - 1);
  }
  for (int32_t y = 1; y < h - 1; ++y) {
    clear(0, y);
    clear(w - 1, y);
  }
}

// The filters work on the map where it lies, in the image's G bytes, so the map must be complete
// before this runs and be added back only afterwards.
void RunMapFilter(IPContext& ctx, MapFilter m, bool reference) {
  switch (m) {
    case MapFilter::None:
      break;
    case MapFilter::MedianGreen:
      MedianGreenCentre5(ctx);
      break;
    case MapFilter::WienerThenMedian:
      if (reference)
        WienerReference(ctx, WienerKind::kGreen);
      else
        WienerGreen(ctx);
      MedianGreenCentre5(ctx);
      break;
    case MapFilter::MedianThenBinomial:
      MedianGreenCentre5(ctx);
      SmoothGreenBinomial(ctx);
      break;
    case MapFilter::Binomial:
      SmoothGreenBinomial(ctx);
      break;
  }
}

// Type 15's map, Wiener smoothing and median each on a plane of its own: the image stays as it
// came and no step splits it again. False where the memory cannot be had.
bool PlaneChainType15(IPContext& ctx) {
  EdgeContext e(ctx, false, true);
  FilterFrame& f = e.f;
  // An empty frame counts as done, so the caller does not go on to the general route.
  if (f.n == 0) return true;
  thread_local ReusedBuffer<uint8_t> buffer;
  uint8_t* const map = buffer.Get(2 * f.n);
  // The image has not been changed yet, so the caller can start again by the general route.
  if (!map) return false;
  uint8_t* const smoothed = map + f.n;
  for (uint8_t* plane : {map, smoothed}) {  // the outermost frame at 128, as the filters leave it
    std::fill(plane, plane + f.w, 128);
    std::fill(plane + (f.n - f.w), plane + f.n, 128);
    for (int32_t y = 1; y + 1 < f.h; ++y)
      plane[static_cast<size_t>(y) * f.w] = plane[(y + 1) * static_cast<size_t>(f.w) - 1] = 128;
  }
  // The map goes to `smoothed` through the Wiener step and back into `map` through the median, so
  // two planes are enough and neither step reads what it writes.
  CombinedEdgeMap(e, Border::Interior, Curve::None, map);
  WienerGreenPlane(map, f.w, f.h, smoothed);
  MedianGreenCentre5Plane(smoothed, f.w, f.h, map);
  ApplyEdges(e, map, 1, AddBack::Limited);
  return true;
}

// Types 8-11, 15-19: a combined map in G.
void GreenMapType(IPContext& ctx, int type, bool reference) {
  if (type == 15 && !reference && PlaneChainType15(ctx)) return;
  EdgeContext e(ctx, reference);
  if (e.f.n == 0 || !e.orig) return;
  FilterFrame& f = e.f;
  // Type 8 takes its edges from a smoothed image, so the planes are split again after the filter.
  // `orig` was copied before it, so the edges are added to the unsmoothed pixels.
  if (type == 8) {
    BinomialFilterRgb(ctx);
    f.Split();
  }
  // Types 17 to 19 measure edges on bytes put through the inverse levels curve. Only the image and
  // the planes split from it change; the copy in `orig` keeps the values the edges are added to.
  if (type >= 17) {
    uint8_t inv[256];
    InverseLevelsCurve(ctx.LevelsCurve, inv);
    for (size_t i = 0; i < 3 * f.n; ++i) f.rgb[i] = inv[f.rgb[i]];
    f.Split();
  }
  if (type == 11) {
    uint8_t t[256];
    BuildEdgeCurve(ctx.PH_ESLevel, true, t);
    // The factor is 1/40, so a PH_Edge of 40 gives a gain of 1.
    const double gain = ctx.PH_Edge * 0.025;
    for (int32_t y = 0; y < f.h; ++y) {
      const size_t ra = static_cast<size_t>(Reflect(y - 1, f.h)) * f.w, rb = static_cast<size_t>(y) * f.w;
      for (int32_t x = 0; x < f.w; ++x) {
        const int32_t l = Reflect(x - 1, f.w);
        int32_t lap = 0;
        // Only the upper left, upper and left neighbours are used, against three times the centre,
        // so a flat area still gives 0.
        for (const uint8_t* p : {f.red, f.green, f.blue}) lap += 3 * p[rb + x] - p[ra + l] - p[ra + x] - p[rb + l];
        f.rgb[3 * (rb + x) + 1] = t[EdgeValue(gain, lap)];
      }
    }
  } else if (type == 15 || type == 16) {
    CombinedEdgeMap(e, Border::Interior, Curve::None, nullptr);
    // The interior map leaves the border's G bytes holding picture values, which would otherwise
    // be filtered and added back as edges.
    ClearBorder(f.rgb, f.w, f.h, true);
  } else {
    CombinedEdgeMap(e, Border::All, type == 8 ? Curve::A : Curve::B, nullptr);
  }
  // The median alone is left for types 8, 9, 11 and 18.
  MapFilter m = MapFilter::MedianGreen;
  if (type == 10 || type == 19) m = MapFilter::None;
  if (type == 15) m = MapFilter::WienerThenMedian;
  if (type == 16) m = MapFilter::MedianThenBinomial;
  if (type == 17) m = MapFilter::Binomial;
  RunMapFilter(ctx, m, reference);
  // Types 9 and 15 to 19 are limited; 8, 10 and 11 add the whole map.
  const bool limited = type == 9 || type >= 15;
  ApplyEdges(e, f.rgb + 1, 3, limited ? AddBack::Limited : AddBack::Plain);
}

// Types 5 and 6: a map per channel, each byte its own; no display.
void ChannelMapType(IPContext& ctx, int type, bool reference) {
  EdgeContext e(ctx, reference);
  FilterFrame& f = e.f;
  if (f.n == 0 || !e.orig) return;
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  if (type == 5) {
    uint8_t t[256];
    BuildEdgeCurve(1.5, false, t);
    int32_t rho = TruncToInt(ctx.PH_SmoothRadius);
    // One reflection must land inside the frame.
    rho = std::max(0, std::min({rho, f.w - 1, f.h - 1}));
    const int64_t side = 2 * int64_t(rho) + 1, cells = side * side;
    // 20 rho + 10 is 10 x side, so this is PH_Edge / (10 x cells): /90 for a 3 x 3 square, /250
    // for 5 x 5. A radius of 0 makes every Laplacian 0 and the map a plain 128.
    const double gain = ctx.PH_Edge / ((20.0 * rho + 10) * side);
    // The square's sum slides: a running sum down each column of reflected rows, then one along
    // the row over those column sums, kept with the reflected columns on both sides.
    std::vector<int64_t> padded(static_cast<size_t>(f.w) + 2 * rho);
    // Valid indices run from -rho to w - 1 + rho, which leaves room for the reflected columns.
    int64_t* const columns = padded.data() + rho;
    // The mapped value of every Laplacian a window can give, |lap| <= (cells - 1) 255, while the
    // table stays small; larger squares map each pixel.
    const int64_t maxLap = (cells - 1) * 255;
    std::vector<uint8_t> mapped;
    // 289 cells is a 17 x 17 square, whose table holds 2 x 288 x 255 + 1 = 146881 bytes.
    if (cells <= 289) {
      mapped.resize(static_cast<size_t>(2 * maxLap + 1));
      for (int64_t lap = -maxLap; lap <= maxLap; ++lap)
        mapped[static_cast<size_t>(lap + maxLap)] = t[EdgeValue(gain, static_cast<double>(lap))];
    }
    for (int c = 0; c < 3; ++c) {
      const uint8_t* plane = planes[c];
      const auto row = [&](int32_t y) { return plane + static_cast<size_t>(Reflect(y, f.h)) * f.w; };
      // Starts each channel with the column sums for row 0, reflected rows above it included.
      std::fill(columns, columns + f.w, 0);
      for (int32_t dy = -rho; dy <= rho; ++dy) {
        const uint8_t* p = row(dy);
        for (int32_t x = 0; x < f.w; ++x) columns[x] += p[x];
      }
      for (int32_t y = 0; y < f.h; ++y) {
        if (y > 0) {
          // Moving down one row adds the new bottom row and drops the old top one. With rho = 1, y
          // = 1 adds row 2 and drops row -1, which resolves to the same reflected row that was
          // added at the start.
          const uint8_t *in = row(y + rho), *out = row(y - 1 - rho);
          for (int32_t x = 0; x < f.w; ++x) columns[x] += in[x] - out[x];
        }
        // The padding is copied from the updated sums, so it has to be redone for each row. The
        // edge column itself is not repeated: column -1 takes column 1.
        for (int32_t d = 1; d <= rho; ++d) {
          columns[-d] = columns[d];
          columns[f.w - 1 + d] = columns[f.w - 1 - d];
        }
        int64_t sum = 0;
        for (int32_t dx = -rho; dx <= rho; ++dx) sum += columns[dx];
        const uint8_t* centre = plane + static_cast<size_t>(y) * f.w;
        uint8_t* out = f.rgb + 3 * static_cast<size_t>(y) * f.w + c;
        if (!mapped.empty()) {
          const uint8_t* const m = mapped.data() + maxLap;
          // The first pixel uses the full sum just made; the rest slide it. At x = 1 with rho = 1,
          // column 2 comes in and column -1 goes out.
          out[0] = m[cells * centre[0] - sum];
          for (int32_t x = 1; x < f.w; ++x) {
            sum += columns[x + rho] - columns[x - 1 - rho];
            out[3 * static_cast<size_t>(x)] = m[cells * centre[x] - sum];
          }
          continue;
        }
        for (int32_t x = 0; x < f.w; ++x) {
          if (x > 0) sum += columns[x + rho] - columns[x - 1 - rho];
          const int64_t lap = cells * centre[x] - sum;  // (n - 1) P minus the others
          out[3 * static_cast<size_t>(x)] = t[EdgeValue(gain, static_cast<double>(lap))];
        }
      }
    }
  } else {
    // Type 6 maps the inner pixels only, so the outermost frame starts at 128, no edge.
    std::fill(f.rgb, f.rgb + 3 * f.n, 128);
    for (int32_t y = 1; y + 1 < f.h; ++y)
      for (int32_t x = 1; x + 1 < f.w; ++x)
        for (int c = 0; c < 3; ++c) {
          const uint8_t* p = planes[c] + static_cast<size_t>(y) * f.w;
          const int32_t lap = Laplacian(p - f.w, p, p + f.w, x, x - 1, x + 1);
          f.rgb[3 * (static_cast<size_t>(y) * f.w + x) + c] = EdgeValue(e.g, lap);
        }
  }
  MedianRGBCentre5(ctx);
  // All three bytes of a pixel hold map values of their own here, so each is added to the matching
  // byte of the copy.
  for (size_t i = 0; i < 3 * f.n; ++i) f.rgb[i] = ClampIntToByte(e.orig[i] + f.rgb[i] - 128);
}

// Types 7 and 14: per-channel curves combined into one map in G; no display.
void CombinedChannelType(IPContext& ctx, int type, bool reference) {
  EdgeContext e(ctx, reference);
  FilterFrame& f = e.f;
  if (f.n == 0 || !e.orig) return;
  uint8_t t[256];
  BuildEdgeCurve(ctx.PH_ESLevel, false, t);
  const Neighbours nb(f.w);
  for (int32_t y = 0; y < f.h; ++y) {
    const size_t ra = static_cast<size_t>(Reflect(y - 1, f.h)) * f.w, rb = static_cast<size_t>(y) * f.w,
                 rc = static_cast<size_t>(Reflect(y + 1, f.h)) * f.w;
    for (int32_t x = 0; x < f.w; ++x) {
      int32_t a[3], k = 0;
      for (const uint8_t* p : {f.red, f.green, f.blue}) {
        const int32_t lap = Laplacian(p + ra, p + rb, p + rc, x, nb.left[x], nb.right[x]);
        // Type 7 applies the gain before the curve; type 14 sends the bare Laplacian through the
        // curve and applies the gain to the combined result.
        a[k++] = type == 7 ? t[EdgeValue(e.g, lap)] : t[ClampIntToByte(lap + 128)];
      }
      uint8_t v;
      // 384 is three times 128. Curve values of 148, 128 and 138 give type 7 their mean, 138; type
      // 14 with a gain of 2 gives 2 x 30 / 3 + 128 = 148.
      if (type == 7)
        v = static_cast<uint8_t>((a[0] + a[1] + a[2]) / 3);
      else
        v = ClampToByte(e.g * (a[0] + a[1] + a[2] - 384) / 3 + 128);
      f.rgb[3 * (rb + x) + 1] = v;
    }
  }
  MedianGreenCentre5(ctx);
  // Turns the diagnostic view off, so ApplyEdges adds the edges whatever the debug flag says.
  e.display = false;
  ApplyEdges(e, f.rgb + 1, 3, AddBack::Plain);
}

// Types 12 and 13: the map sharpens the luma; colour differences are kept.
void LumaMapType(IPContext& ctx, int type, bool reference) {
  EdgeContext e(ctx, reference);
  FilterFrame& f = e.f;
  if (f.n == 0 || !e.orig) return;
  thread_local ReusedBuffer<int16_t> drBuffer, dbBuffer;
  thread_local ReusedBuffer<uint8_t> ownLumaBuffer, y0Buffer, sharpenedBuffer;
  int16_t* dr = drBuffer.Get(f.n);
  int16_t* db = dbBuffer.Get(f.n);
  // Where ctx.Raw is present it receives the luma, so its former contents are overwritten.
  uint8_t* luma = ctx.Raw ? ctx.Raw : ownLumaBuffer.Get(f.n);
  uint8_t* y0 = y0Buffer.Get(f.n);
  uint8_t* sharpened = sharpenedBuffer.Get(f.n);
  // Any missing buffer ends the type here, before the image is changed.
  if (!dr || !db || !luma || !y0 || !sharpened) return;
  (reference ? SplitLumaColourDiff : SplitLumaColourDiffRows)(f.w, f.h, f.rgb, luma, dr, db);
  std::copy(luma, luma + f.n, y0);
  uint8_t t[256];
  BuildEdgeCurve(ctx.PH_ESLevel, true, t);
  const Neighbours nb(f.w);
  // Type 12's inner columns by rows in lanes, through a table of every Laplacian's byte.
  const bool rows = !reference && type == 12 && f.w >= 3;
  // A single plane is involved, so the table spans -2040 to 2040.
  constexpr int32_t kMaxLap = 8 * 255;
  uint8_t mapped[2 * kMaxLap + 1];
  std::vector<int16_t> laps;
  if (rows) {
    for (int32_t lap = -kMaxLap; lap <= kMaxLap; ++lap) mapped[lap + kMaxLap] = t[EdgeValue(e.g, lap)];
    laps.resize(f.w);
  }
  for (int32_t y = 0; y < f.h; ++y) {
    const size_t ra = static_cast<size_t>(Reflect(y - 1, f.h)) * f.w, rb = static_cast<size_t>(y) * f.w,
                 rc = static_cast<size_t>(Reflect(y + 1, f.h)) * f.w;
    if (rows) {
      const uint8_t* const a[1] = {y0 + ra};
      const uint8_t* const b[1] = {y0 + rb};
      const uint8_t* const c[1] = {y0 + rc};
      CombinedLaplacianRow(1, a, b, c, 1, f.w - 1, laps.data(), false);
      // The lanes cover columns 1 to w - 2; the two outer ones need reflected neighbours.
      for (int32_t x : {int32_t{0}, f.w - 1})
        laps[x] = static_cast<int16_t>(Laplacian(y0 + ra, y0 + rb, y0 + rc, x, nb.left[x], nb.right[x]));
      for (int32_t x = 0; x < f.w; ++x) f.rgb[3 * (rb + x) + 1] = mapped[laps[x] + kMaxLap];
      continue;
    }
    for (int32_t x = 0; x < f.w; ++x) {
      const int32_t l = nb.left[x], r = nb.right[x];
      int32_t lap = Laplacian(y0 + ra, y0 + rb, y0 + rc, x, l, r);
      // Type 13 adds the colour differences' own Laplacians, so its sum is not bounded by the
      // table's range and is mapped pixel by pixel.
      if (type == 13)
        lap += Laplacian(dr + ra, dr + rb, dr + rc, x, l, r) + Laplacian(db + ra, db + rb, db + rc, x, l, r);
      f.rgb[3 * (rb + x) + 1] = t[EdgeValue(e.g, lap)];
    }
  }
  MedianGreenCentre5(ctx);
  if (e.display) {
    ApplyEdges(e, f.rgb + 1, 3, AddBack::Plain);
    return;
  }
  // The map is read from the G bytes here, before the merge writes the finished pixels over them.
  AddGreenEdges(y0, f.rgb, f.n, sharpened, reference);
  (reference ? MergeLumaColourDiff : MergeLumaColourDiffRows)(f.w, f.h, f.rgb, sharpened, dr, db);
}

// Types 20 and 21: a separate edge plane, interior only.
void PlaneMapType(IPContext& ctx, int type, bool reference) {
  EdgeContext e(ctx, reference);
  FilterFrame& f = e.f;
  if (f.n == 0 || !e.orig) return;
  thread_local ReusedBuffer<uint8_t> planeBuffer;
  uint8_t* const plane = planeBuffer.Get(f.n);
  if (!plane) return;
  // The map below fills only the interior, so the frame stays at 128 and adds nothing.
  std::fill(plane, plane + f.n, 128);
  if (type == 20) {
    CombinedEdgeMap(e, Border::Interior, Curve::B, plane);
  } else {
    uint8_t lin[256];
    lin[0] = 0;
    // Raises v / 255 to the power 2.2: 128 becomes about 56.
    for (int v = 1; v < 256; ++v) lin[v] = ClampToByte(255 * std::pow(v * 0.00392156862745098, 2.2));
    // Only the planes are converted. The edges are measured on these values but added to the
    // original pixels.
    for (size_t i = 0; i < f.n; ++i) {
      f.red[i] = lin[f.red[i]];
      f.green[i] = lin[f.green[i]];
      f.blue[i] = lin[f.blue[i]];
    }
    CombinedEdgeMap(e, Border::Interior, Curve::None, plane);
  }
  MedianPlaneCentre5(plane, f.w, f.h);
  ApplyEdges(e, plane, 1, AddBack::Limited);
}

// Types 1, 2, 4: the Laplacian added to the channels directly.
void DirectSharpen(IPContext& ctx, int type, bool reference) {
  FilterFrame f(ctx, false);
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  // Type 2 uses a 5 x 5 square, the others 3 x 3. The gains are PH_Edge / 250 and PH_Edge / 90,
  // ten times the number of cells in each case.
  const int32_t r = type == 2 ? 2 : 1;
  const double gain = type == 2 ? ctx.PH_Edge * 0.004 : ctx.PH_Edge * 0.011111111111111112;
  if (r == 1) {
    DirectSharpenFrame(f, gain, type == 4, reference);
  } else {
    // DirectSharpenFrame splits the planes itself; this loop needs them split beforehand.
    f.Split();
    for (int c = 0; c < 3; ++c)
      for (int32_t y = r; y < f.h - r; ++y)
        for (int32_t x = r; x < f.w - r; ++x) {
          const uint8_t* p = planes[c];
          int32_t sum = 0;
          for (int32_t dy = -r; dy <= r; ++dy)
            for (int32_t dx = -r; dx <= r; ++dx) sum += p[static_cast<size_t>(y + dy) * f.w + x + dx];
          const int32_t centre = p[static_cast<size_t>(y) * f.w + x];
          const int32_t cells = (2 * r + 1) * (2 * r + 1);
          // A centre of 100 among 24 cells of 90 gives 2500 - 2260 = 240; with a gain of 0.5 the
          // pixel becomes 220. The outer two rows and columns keep their values.
          const int32_t lap = cells * centre - sum;
          f.rgb[3 * (static_cast<size_t>(y) * f.w + x) + c] = ClampToByte(centre + gain * lap);
        }
  }
  // Type 4 sharpened the green alone, so only the green is filtered.
  if (type == 4)
    MedianGreenCentre5(ctx);
  else
    MedianRGBCentre5(ctx);
}

// Type 3: a 3 x 3 difference of Gaussians per channel, normalised by its sum. A channel whose
// kernel has no finite, nonzero sum (its width 0 or exactly 1) keeps its values.
void DifferenceOfGaussians(IPContext& ctx, bool reference) {
  FilterFrame f(ctx);
  // Listed blue, green, red to match `planes` and the image's byte order, so the gains are read
  // from the last to the first.
  const double widths[3] = {0.75 * ctx.StretchGains[2], 0.5 * ctx.StretchGains[1], 0.75 * ctx.StretchGains[0]};
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  for (int c = 0; c < 3; ++c) {
    const double s = widths[c];
    double k[9], sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const double d2 = dy * dy + dx * dx;
        // A Gaussian of width s minus one of width 1. At s = 1 the two cancel and the sum is 0,
        // which leaves nothing to divide by.
        const double v = std::exp(-d2 / (2 * s * s)) / (2 * kPi * s * s) - std::exp(-d2 / 2) / (2 * kPi);
        k[(dy + 1) * 3 + dx + 1] = v;
        sum += v;
      }
    // Written as !(s > 0) so that a NaN width is skipped along with zero and negative ones.
    // Dividing by the sum makes the weights total 1, so a flat area keeps its level up to
    // rounding.
    if (!(s > 0) || !std::isfinite(sum) || sum == 0) continue;
    DifferenceOfGaussiansPlane(planes[c], f.w, f.h, k, sum, f.rgb + c, reference);
  }
  MedianRGBCentre3(ctx);
}

}  // namespace

// Maps 128 to 128 and bends distances from it by the power gamma; the step 0.00787... is 1/127. A
// gamma that is zero, negative or NaN becomes 1, a straight line.
void BuildEdgeCurve(double gamma, bool variantB, uint8_t t[256]) {
  if (!(gamma > 0)) gamma = 1;
  for (int i = 128; i < 256; ++i) t[i] = ClampToByte(127 * std::pow((i - 128) * 0.007874015748031496, gamma) + 128);
  // Mirrors the upper half, which must therefore be built first. For j = 127 it reads t[128] = 128
  // and gives 127, or 128 in variant B, where the smallest negative edge thus vanishes.
  for (int j = 0; j < 128; ++j) t[j] = static_cast<uint8_t>((variantB ? 256 : 255) - t[255 - j]);
}

namespace {

void Run(IPContext& ctx, bool reference) {
  if (!ctx.Rgb || !ctx.Info || ctx.Info->Width <= 0 || ctx.Info->Height <= 0) return;
  int32_t type = ctx.PH_EdgeEnhanceType;
  if (type == 0) return;
  // Unknown type numbers fall back to type 1, while 0 leaves the image alone.
  if (type < 0 || type > 21) type = 1;
  // Mirrored windows need two samples an axis.
  const bool mirroredFits = ctx.Info->Width >= 2 && ctx.Info->Height >= 2;
  switch (type) {
    case 1:
    case 2:
    case 4:
      DirectSharpen(ctx, type, reference);
      break;
    case 3:
      DifferenceOfGaussians(ctx, reference);
      break;
    case 5:
    case 6:
      if (mirroredFits) ChannelMapType(ctx, type, reference);
      break;
    case 7:
    case 14:
      if (mirroredFits) CombinedChannelType(ctx, type, reference);
      break;
    case 12:
    case 13:
      if (mirroredFits) LumaMapType(ctx, type, reference);
      break;
    case 20:
    // Types 20 and 21 map the interior only, so they need no test for mirrored windows.
    case 21:
      PlaneMapType(ctx, type, reference);
      break;
    default:
      if (mirroredFits) GreenMapType(ctx, type, reference);
      break;
  }
  // Type 16's last smoothing works on the image with its edges already added, so it has to follow
  // the switch.
  if (type == 16) {
    if (reference)
      WienerReference(ctx, WienerKind::kSquareMaxVariance);
    else
      WienerSquareMaxVariance(ctx);
  }
}

}  // namespace

void EnhanceEdges(IPContext& ctx) { Run(ctx, false); }
void EnhanceEdgesReference(IPContext& ctx) { Run(ctx, true); }
