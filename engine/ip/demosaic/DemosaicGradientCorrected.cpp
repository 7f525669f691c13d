/*
 * Demosaics a Bayer plane by interpolating along the smoother axis or diagonal and correcting the
 * mean with a second difference. GradientCorrected works in passes over the output itself: the
 * outer ring in all colours, then the inner greens, then inner red and blue, which read the green
 * bytes already written. The DemosaicM0 routines go through Demosaic to the row form instead; the
 * class serves the reference and the separate edge ring.
 */
#include "engine/ip/demosaic/DemosaicGradientCorrected.h"

#include <cstdlib>

#include "engine/ip/demosaic/GradientCorrectedRows.h"

namespace {

// Mean of n samples on the 14-bit scale, shifted to a byte in one step.
inline uint8_t MeanByte(int32_t sum, int n) {
  // Each divisor is n times 64, so three samples summing to 30000 give 30000 / 192 = 156. With no
  // sample, as for the row neighbours in a frame one column wide, the byte is 0.
  switch (n) {
    case 1: return static_cast<uint8_t>(sum >> 6);
    case 2: return static_cast<uint8_t>(sum >> 7);
    case 3: return static_cast<uint8_t>(sum / 192);
    case 4: return static_cast<uint8_t>(sum >> 8);
    default: return 0;
  }
}

template <int Phase>
class GradientCorrected {
 public:
  GradientCorrected(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out)
      : p_(plane), w_(width), h_(height), o_(out, width, height, topDown) {}

  void Run() {
    // The ring comes first because the chroma of row 1 and column 1 reads greens from it. The
    // chroma pass writes no green, so its own order does not affect the result.
    EdgeRing();
    // With fewer than three rows or columns every pixel belongs to the ring.
    if (h_ < 3 || w_ < 3) return;
    InnerGreen();
    ChromaOp chroma{*this};
    WalkSites<Phase>(chroma, 1, h_ - 2, 1, w_ - 2);
  }

  void EdgeRing() {
    for (int32_t x = 0; x < w_; ++x) {
      RingPixel(0, x);
      // Keeps a single row from being done twice; the corners belong to this loop, so the one
      // below starts at row 1.
      if (h_ > 1) RingPixel(h_ - 1, x);
    }
    for (int32_t y = 1; y < h_ - 1; ++y) {
      RingPixel(y, 0);
      if (w_ > 1) RingPixel(y, w_ - 1);
    }
  }

 private:
  int32_t P(int32_t y, int32_t x) const { return p_[static_cast<size_t>(y) * w_ + x]; }
  // The green already written at (y, x), on the 14-bit scale.
  int32_t Gw(int32_t y, int32_t x) const { return o_.At(y, x)[kOutG] << 6; }
  bool Inside(int32_t y, int32_t x) const { return y >= 0 && y < h_ && x >= 0 && x < w_; }

  void RingPixel(int32_t y, int32_t x) {
    uint8_t* o = o_.At(y, x);
    const BayerSite site = SiteAt(Phase, y, x);
    auto mean = [&](const int (*offsets)[2], int count) {
      int32_t sum = 0;
      int n = 0;
      for (int i = 0; i < count; ++i) {
        const int32_t yy = y + offsets[i][0], xx = x + offsets[i][1];
        // Neighbours outside the frame are dropped, not mirrored: a red corner averages two greens
        // and one blue, a red site elsewhere on the edge three greens and two blues.
        if (Inside(yy, xx)) sum += P(yy, xx), ++n;
      }
      return MeanByte(sum, n);
    };
    // Offsets are row first, then column.
    static const int kCross[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static const int kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    static const int kRow[2][2] = {{0, -1}, {0, 1}};
    static const int kColumn[2][2] = {{-1, 0}, {1, 0}};
    const uint8_t own = static_cast<uint8_t>(P(y, x) >> 6);
    if (site == kSiteR || site == kSiteB) {
      o[kOutG] = mean(kCross, 4);
      const uint8_t opposite = mean(kDiagonal, 4);
      o[kOutR] = site == kSiteR ? own : opposite;
      o[kOutB] = site == kSiteR ? opposite : own;
    } else {
      o[kOutG] = own;
      const uint8_t row = mean(kRow, 2), column = mean(kColumn, 2);
      o[kOutR] = site == kSiteGr ? row : column;
      o[kOutB] = site == kSiteGr ? column : row;
    }
  }

  // Green of an R or B site of the inner frame outside the core: the four-neighbour mean.
  void PlainGreen(int32_t y, int32_t x) {
    // The shift by 8 divides by four and takes the 14-bit mean to a byte at once.
    o_.At(y, x)[kOutG] = static_cast<uint8_t>((P(y - 1, x) + P(y + 1, x) + P(y, x - 1) + P(y, x + 1)) >> 8);
  }

  // Inner-frame green; core sites interpolate along the smoother axis.
  struct GreenOp {
    GradientCorrected& m;
    bool core;
    template <BayerSite S>
    void Site(int32_t x, int32_t y) {
      if (IsGreenSite(S)) {
        m.o_.At(y, x)[kOutG] = Byte14(m.P(y, x));
        return;
      }
      if (!core) {
        m.PlainGreen(y, x);
        return;
      }
      // Reads two samples out in each direction, so core sites must lie at least two from every
      // edge.
      const uint16_t* c = m.p_ + static_cast<size_t>(y) * m.w_ + x;
      const ptrdiff_t s = m.w_;
      const int32_t cv = c[0];
      const int32_t l1 = c[-1], r1 = c[1], u1 = c[-s], d1 = c[s];
      const int32_t l2 = c[-2], r2 = c[2], u2 = c[-2 * s], d2 = c[2 * s];
      // Second differences of the site's own colour, which stand in for the unknown curvature of
      // green.
      const int32_t lh = 2 * cv - l2 - r2, lv = 2 * cv - u2 - d2;
      const int32_t dh = std::abs(l1 - r1) + std::abs(lh), dv = std::abs(u1 - d1) + std::abs(lv);
      int32_t g;
      // With l1 = 1000, r1 = 1040, cv = 2000 and l2 = r2 = 1900, lh is 200 and dh 240; if dv is
      // larger, g = 1020 + 50 = 1070. A tie averages both axes and both corrections.
      if (dh < dv) g = ((l1 + r1) >> 1) + lh / 4;
      else if (dv < dh) g = ((u1 + d1) >> 1) + lv / 4;
      else g = (u1 + d1 + l1 + r1) / 4 + (4 * cv - u2 - d2 - l2 - r2) / 8;
      m.o_.At(y, x)[kOutG] = Byte14(g);
    }
  };

  void InnerGreen() {
    GreenOp plain{*this, false}, core{*this, true};
    // Rows 1 and h_ - 2 and columns 1 and w_ - 2 lack the second neighbour on one side, so they
    // take the plain mean; the core lies between them.
    WalkSites<Phase>(plain, 1, 1, 1, w_ - 2);
    for (int32_t y = 2; y <= h_ - 3; ++y) {
      WalkSites<Phase>(plain, y, y, 1, 1);
      WalkSites<Phase>(core, y, y, 2, w_ - 3);
      WalkSites<Phase>(plain, y, y, w_ - 2, w_ - 2);
    }
    // In a frame of three rows, h_ - 2 is row 1, which is already done.
    if (h_ - 2 > 1) WalkSites<Phase>(plain, h_ - 2, h_ - 2, 1, w_ - 2);
  }

  // Red and blue of the inner frame from the finished greens.
  struct ChromaOp {
    GradientCorrected& m;
    template <BayerSite S>
    void Site(int32_t x, int32_t y) {
      uint8_t* o = m.o_.At(y, x);
      // The byte is used even where the full green sample exists, so the site and its neighbours
      // are rounded alike and equal green bytes give no correction.
      const int32_t g = o[kOutG] << 6;
      if (IsGreenSite(S)) {
        // Red or blue samples 800 and 1000 with green byte 50 between 40 and 44 give 900 + (6400 -
        // 2560 - 2816) / 4 = 1156.
        const int32_t row = ((m.P(y, x - 1) + m.P(y, x + 1)) >> 1) + (2 * g - m.Gw(y, x - 1) - m.Gw(y, x + 1)) / 4;
        const int32_t column = ((m.P(y - 1, x) + m.P(y + 1, x)) >> 1) + (2 * g - m.Gw(y - 1, x) - m.Gw(y + 1, x)) / 4;
        o[kOutR] = Byte14(S == kSiteGr ? row : column);
        o[kOutB] = Byte14(S == kSiteGr ? column : row);
        return;
      }
      const int32_t a1 = m.P(y - 1, x - 1), a2 = m.P(y + 1, x + 1);
      const int32_t b1 = m.P(y - 1, x + 1), b2 = m.P(y + 1, x - 1);
      const int32_t ga1 = m.Gw(y - 1, x - 1), ga2 = m.Gw(y + 1, x + 1);
      const int32_t gb1 = m.Gw(y - 1, x + 1), gb2 = m.Gw(y + 1, x - 1);
      // The diagonal neighbours of a red site are blue and the reverse; the green second
      // difference along each diagonal both judges its smoothness and corrects its mean.
      const int32_t l1 = 2 * g - ga1 - ga2, l2 = 2 * g - gb1 - gb2;
      const int32_t d1 = std::abs(a1 - a2) + std::abs(l1), d2 = std::abs(b1 - b2) + std::abs(l2);
      int32_t v;
      if (d1 < d2) v = ((a1 + a2) >> 1) + l1 / 2;
      else if (d2 < d1) v = ((b1 + b2) >> 1) + l2 / 2;
      else v = ((a1 + a2 + b1 + b2) >> 2) + (4 * g - ga1 - ga2 - gb1 - gb2) / 4;
      const uint8_t own = Byte14(m.P(y, x));
      o[kOutR] = S == kSiteR ? own : Byte14(v);
      o[kOutB] = S == kSiteR ? Byte14(v) : own;
    }
  };

  const uint16_t* p_;
  int32_t w_, h_;
  OutputImage o_;
};

// The unnamed parameter takes the method number, which is not needed here.
template <int Phase, int>
void Demosaic(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  GradientCorrectedRows(plane, width, height, topDown, Phase, out);
}

}  // namespace

// WithPhase hands the phase over as a type, so that it can be a template argument.
void GradientCorrectedReference(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                                uint8_t* out) {
  WithPhase(phase, [&](auto p) { GradientCorrected<decltype(p)::value>(plane, width, height, topDown, out).Run(); });
}

void GradientCorrectedEdgeRing(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                               uint8_t* out) {
  WithPhase(phase,
            [&](auto p) { GradientCorrected<decltype(p)::value>(plane, width, height, topDown, out).EdgeRing(); });
}

QN_DEMOSAIC_PHASES(DemosaicM0, Demosaic, 0)
