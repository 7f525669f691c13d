// The Wiener corrections lane by lane, L::kCount pixels from column x, on the three rows about the
// pixels (above, centre, below) of each plane held as doubles: the whole-number sums are exact in
// them. Included once per instruction set by engine/common/ForEachTarget.h; the includer defines
// Planes, RealRows, kByteOf, Pixel, GreenPixel and the constants. Pixel i's bytes are at
// out + step i: an image (step 3), or for the green filter also a plane of its own (step 1).
#include "engine/common/DoubleLanes.h"

// The kernel kind is a template argument below Run, so Rows and the block functions are built per
// kind and test nothing per pixel for it.
template <class L>
struct WienerLanes {
  using R = typename L::Reals;

  // The share of a pixel's distance from its mean that is removed: 1 when the noise exceeds the
  // variance, otherwise their ratio, so noise 20 against variance 80 gives 0.25. The test for v ==
  // 0 matters when noise is 0 too, since 0 / 0 would give NaN.
  static DOUBLE_LANES_INLINE R Gain(R v, R noise) {
    const R one = L::Splat(1.0);
    return L::Select(noise > v, one, L::Select(v == 0, one, noise / v));
  }
  // A gain of 1 stores the mean and 0 keeps the pixel: x = 100, m = 90, k = 0.25 gives 97.5,
  // stored as 97. The clamp works on whole numbers, before they are narrowed to bytes.
  static DOUBLE_LANES_INLINE void Store(uint8_t* px, R x, R m, R k, int step = 3) {
    typename L::Ints v = L::Truncate(x - k * (x - m));
    v = L::SelectInt(v < 0, L::SplatInt(0), v);
    v = L::SelectInt(v > 255, L::SplatInt(255), v);
    L::StoreBytes(px, step, v);
  }
  template <int kTaps>
  static DOUBLE_LANES_INLINE R Sum(const R (&v)[kTaps]) {
    R s = v[0];
    for (int t = 1; t < kTaps; ++t) s = s + v[t];
    return s;
  }
  // Adds to the d passed in, so that a caller can carry one total through several planes. The
  // result is a sum of squares; callers scale it to a variance.
  template <int kTaps>
  static DOUBLE_LANES_INLINE R Deviation(const R (&v)[kTaps], R m, R d) {
    for (int t = 0; t < kTaps; ++t) {
      const R e = m - v[t];
      d = d + e * e;
    }
    return d;
  }

  // The centre must stay tap 0, because the branches below pass v[c][0] to Store as the pixel to
  // correct.
  template <WienerKind kKind>
  static DOUBLE_LANES_INLINE void Cross(const RealRows& rows, int32_t x, R noise, uint8_t* px) {
    R v[3][5], mean[3], sums[3];
    for (int c = 0; c < 3; ++c) {
      const double* const* r = rows.r[c];
      v[c][0] = L::Load(r[1] + x);
      v[c][1] = L::Load(r[1] + x - 1);
      v[c][2] = L::Load(r[1] + x + 1);
      v[c][3] = L::Load(r[0] + x);
      v[c][4] = L::Load(r[2] + x);
      sums[c] = Sum(v[c]);
      mean[c] = sums[c] * kFifth;
    }
    // One mean serves all fifteen samples, so colour itself counts as deviation. A flat area of
    // 10, 20, 30 has mean 20 and variance about 66.7; noise 20 then gives k = 0.3 and moves the 10
    // to about 13.
    if constexpr (kKind == WienerKind::kCrossPooledMean) {
      const R m = (sums[0] + sums[1] + sums[2]) * kFifteenth;
      R d = L::Splat(0);
      for (int c = 0; c < 3; ++c) d = Deviation(v[c], m, d);
      const R k = Gain(d * kFifteenth, noise);
      for (int c = 0; c < 3; ++c) Store(px + kByteOf[c], v[c][0], m, k);
    } else if constexpr (kKind == WienerKind::kCross) {
      for (int c = 0; c < 3; ++c) {
        const R d = Deviation(v[c], mean[c], L::Splat(0));
        Store(px + kByteOf[c], v[c][0], mean[c], Gain(d * kFifth, noise));
      }
    } else {
      // Planes keep their own means but share one gain from the pooled variance, so they are
      // smoothed by the same fraction.
      R dev[3];
      for (int c = 0; c < 3; ++c) dev[c] = Deviation(v[c], mean[c], L::Splat(0));
      const R k = Gain((dev[0] + dev[1] + dev[2]) * kFifteenth, noise);
      for (int c = 0; c < 3; ++c) Store(px + kByteOf[c], v[c][0], mean[c], k);
    }
  }

  // Mean and variance of the 3 x 3 windows of a plane; the centres into centre.
  static DOUBLE_LANES_INLINE void Square(const double* const* r, int32_t x, R& mean, R& var, R& centre) {
    R v[9];
    for (int dy = 0; dy < 3; ++dy)
      for (int dx = 0; dx < 3; ++dx) v[3 * dy + dx] = L::Load(r[dy] + x - 1 + dx);
    mean = Sum(v) * kNinth;
    var = Deviation(v, mean, L::Splat(0)) * kNinth;
    centre = v[4];
  }

  template <WienerKind kKind>
  static DOUBLE_LANES_INLINE void SquareBlock(const RealRows& rows, int32_t x, R noise, uint8_t* px, int step) {
    if constexpr (kKind == WienerKind::kGreen) {
      R m, v, centre;
      Square(rows.r[1], x, m, v, centre);
      Store(step == 3 ? px + 1 : px, centre, m, Gain(v, noise), step);
    } else {
      R m[3], v[3], centre[3];
      for (int c = 0; c < 3; ++c) Square(rows.r[c], x, m[c], v[c], centre[c]);
      // The largest variance gives the smallest gain, so detail in one plane holds back smoothing
      // in all three. Variances 10, 200, 30 with noise 50 give k = 0.25, where the first alone
      // would give 1.
      R most = v[0];
      most = L::Select(v[1] > most, v[1], most);
      most = L::Select(v[2] > most, v[2], most);
      const R k = Gain(most, noise);
      for (int c = 0; c < 3; ++c) Store(px + kByteOf[c], centre[c], m[c], k);
    }
  }

  // Needs h of at least 2, as rows 0 and 1 are converted before the loop, and a ring of 9 w
  // doubles. The outermost rows and columns are not written.
  template <WienerKind kKind>
  static DOUBLE_LANES_INLINE void Rows(const Planes& f, int32_t h, double noise, uint8_t* out, int step, double* ring) {
    constexpr bool kSquare = kKind == WienerKind::kSquareMaxVariance || kKind == WienerKind::kGreen;
    const R noiseLanes = L::Splat(noise);
    const int32_t w = static_cast<int32_t>(f.w);
    // Row y of plane c as doubles at ring + (3 c + y % 3) w; the green plane alone for kGreen.
    const auto convert = [&](int32_t y) {
      for (int c = 0; c < 3; ++c) {
        if (kKind == WienerKind::kGreen && c != 1) continue;
        const uint8_t* in = f.p[c] + static_cast<size_t>(y) * w;
        double* out = ring + static_cast<size_t>(3 * c + y % 3) * w;
        L::WidenRow(in, out, w);
      }
    };
    convert(0);
    convert(1);
    for (int32_t y = 1; y + 1 < h; ++y) {
      // Row y + 1 replaces row y - 2, which no later window reads. At y = 3, row 4 goes into slot
      // 1 over row 1, and rows 2, 3, 4 are then found in slots 2, 0, 1.
      convert(y + 1);
      RealRows rows;
      for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 3; ++d) rows.r[c][d] = ring + static_cast<size_t>(3 * c + (y - 1 + d) % 3) * w;
      const size_t row = static_cast<size_t>(y) * w;
      ForRowBlocks<L::kCount>(
          1, w - 1,
          [&](int32_t x) {
            if constexpr (kSquare)
              SquareBlock<kKind>(rows, x, noiseLanes, out + step * (row + x), step);
            else
              Cross<kKind>(rows, x, noiseLanes, out + 3 * (row + x));
          },
          [&](int32_t x) {
            // Single pixels are computed from the byte planes, not from the ring.
            uint8_t* px = out + step * (row + x);
            if constexpr (kKind == WienerKind::kGreen)
              GreenPixel(f, row + x, step == 3 ? px + 1 : px);
            else
              Pixel(f, row + x, noise, kKind, px);
          });
    }
  }

  // Only kGreen honours step; the other kinds write three channels and fix it at 3.
  static DOUBLE_LANES_INLINE void Run(const Planes& f, int32_t h, double noise, WienerKind kind, uint8_t* out, int step,
                                      double* ring) {
    switch (kind) {
      case WienerKind::kCross:
        return Rows<WienerKind::kCross>(f, h, noise, out, 3, ring);
      case WienerKind::kCrossPooledVariance:
        return Rows<WienerKind::kCrossPooledVariance>(f, h, noise, out, 3, ring);
      case WienerKind::kCrossPooledMean:
        return Rows<WienerKind::kCrossPooledMean>(f, h, noise, out, 3, ring);
      case WienerKind::kSquareMaxVariance:
        return Rows<WienerKind::kSquareMaxVariance>(f, h, noise, out, 3, ring);
      case WienerKind::kGreen:
        return Rows<WienerKind::kGreen>(f, h, noise, out, step, ring);
    }
  }
};

void Run(const Planes& f, int32_t h, double noise, WienerKind kind, uint8_t* out, int step, double* ring) {
  // A double takes 8 bytes, so 32-byte vectors handle four pixels at a time.
  WienerLanes<lanes::DoubleLanes<kVectorBytes / 8>>::Run(f, h, noise, kind, out, step, ring);
}
