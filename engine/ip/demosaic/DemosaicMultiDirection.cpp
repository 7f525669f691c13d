/*
 * Rebuilds full colour in two passes over the sites at least two from every edge, after a bilinear
 * fill of the band outside them. The green pass scores four directions around each red or blue
 * sample and stores its choice as a byte in the output; the chroma pass reads those bytes back, so
 * the output buffer is also the working store and the passes cannot be swapped or merged. The
 * DemosaicM3 routines hand the frame to MultiDirectionRows, while the per-site class here runs
 * through MultiDirectionReference.
 */
#include "engine/ip/demosaic/DemosaicMultiDirection.h"

#include <cstdlib>

#include "engine/ip/demosaic/MultiDirectionRows.h"

namespace {

// Green at a red or blue site of the core, from the smoothest of four directions.
struct GreenChoice {
  int32_t c, gU, gD, gL, gR;
  int32_t dU, dD, dL, dR;  // closeness of each green to the centre
  int32_t dv, dh;

  // The closer of two greens; their mean at equal closeness.
  static int32_t Closer(int32_t a, int32_t da, int32_t b, int32_t db) {
    return da < db ? a : (db < da ? b : (a + b) >> 1);
  }
  int32_t NearestMean() const {
    // At least one distance equals the minimum, so n cannot be 0 at the division. Distances 5, 5,
    // 9, 7 for up, down, left, right give the mean of gU and gD.
    int32_t m = dU;
    if (dD < m) m = dD;
    if (dL < m) m = dL;
    if (dR < m) m = dR;
    int32_t sum = 0, n = 0;
    if (dU == m) sum += gU, ++n;
    if (dD == m) sum += gD, ++n;
    if (dL == m) sum += gL, ++n;
    if (dR == m) sum += gR, ++n;
    return sum / n;
  }
  // Of two greens, the one whose direction costs less; the closer one at equal cost.
  static int32_t Pick(int32_t costA, int32_t a, int32_t da, int32_t costB, int32_t b, int32_t db) {
    return costA < costB ? a : (costB < costA ? b : Closer(a, da, b, db));
  }
  // A diagonal proposes the green of its smoother side; at equal sides the closer green of the
  // smoother axis.
  int32_t DiagonalProposal(int32_t sideA, int32_t sideB, int32_t greenA, int32_t greenB) const {
    if (sideA < sideB) return greenA;
    if (sideB < sideA) return greenB;
    if (dv < dh) return Closer(gU, dU, gD, dD);
    if (dh < dv) return Closer(gL, dL, gR, dR);
    return NearestMean();
  }
};

template <BayerSite S>
inline int32_t CoreGreen(const uint16_t* p, ptrdiff_t s) {
  // The terms reach two samples sideways and two rows up and down, so p must lie at least two
  // sites inside the frame; s is the row step in samples.
  GreenChoice k;
  k.c = p[0];
  k.gU = p[-s], k.gD = p[s], k.gL = p[-1], k.gR = p[1];
  const int32_t c = k.c;
  const int32_t u2 = std::abs(c - p[-2 * s]), d2 = std::abs(c - p[2 * s]);
  const int32_t l2 = std::abs(c - p[-2]), r2 = std::abs(c - p[2]);
  const int32_t ul2v = p[-2 * s - 2], dr2v = p[2 * s + 2], ur2v = p[-2 * s + 2], dl2v = p[2 * s - 2];
  const int32_t ul2 = std::abs(c - ul2v), dr2 = std::abs(c - dr2v), ur2 = std::abs(c - ur2v), dl2 = std::abs(c - dl2v);
  k.dU = std::abs(c - k.gU), k.dD = std::abs(c - k.gD), k.dL = std::abs(c - k.gL), k.dR = std::abs(c - k.gR);
  k.dv = std::abs(k.gU - k.gD), k.dh = std::abs(k.gL - k.gR);
  // Cost of each side for the diagonal choices, which weigh a vertical neighbour against a
  // horizontal one. Within one axis the green difference is common to both sides, so u2 against d2
  // is enough there.
  const int32_t up = k.dv + u2, down = k.dv + d2, left = k.dh + l2, right = k.dh + r2;

  // Lower is smoother. The diagonals have no green term, so the distance to their mean weighs
  // fully instead of by half, which keeps the scales level: with all same-colour samples 40 above
  // the centre and dv 40, mV is 80 / 4 + 80 / 2 = 60 and mF is 40 + 80 / 4 = 60.
  const int32_t mV = (u2 + d2) / 4 + (std::abs(c - ((p[-2 * s] + p[2 * s]) >> 1)) + k.dv) / 2;
  const int32_t mH = (r2 + l2) / 4 + (std::abs(c - ((p[-2] + p[2]) >> 1)) + k.dh) / 2;
  const int32_t mF = std::abs(c - ((ul2v + dr2v) >> 1)) + (ul2 + dr2) / 4;
  const int32_t mR = std::abs(c - ((ur2v + dl2v) >> 1)) + (ur2 + dl2) / 4;
  int32_t best = mV;
  if (mH < best) best = mH;
  if (mF < best) best = mF;
  if (mR < best) best = mR;
  const int count = (mV == best) + (mH == best) + (mF == best) + (mR == best);
  // Three or four equal scores name no direction, so the smoother green axis decides. A flat area,
  // where every score is 0, ends here.
  if (count >= 3) {
    if (k.dv < k.dh) return (k.gU + k.gD) >> 1;
    if (k.dh < k.dv) return (k.gL + k.gR) >> 1;
    return (k.gU + k.gD + k.gL + k.gR) >> 2;
  }

  // One or two directions are left, so the result is one proposal or the mean of two. If vertical
  // wins alone with u2 40 and d2 0, the lower green is taken whole.
  int32_t sum = 0;
  if (mV == best) sum += k.Pick(u2, k.gU, k.dU, d2, k.gD, k.dD);
  if (mH == best) sum += k.Pick(l2, k.gL, k.dL, r2, k.gR, k.dR);
  if (mF == best) {
    // The axial differences weigh fully beside an R site, by half beside a B site.
    const int32_t upperLeft = S == kSiteR ? l2 + ul2 + u2 : ul2 + l2 / 2 + u2 / 2;
    const int32_t lowerRight = S == kSiteR ? r2 + dr2 + d2 : dr2 + r2 / 2 + d2 / 2;
    // Each side offers the cheaper of the two greens next to it: up or left for the upper left,
    // right or down for the lower right.
    sum += k.DiagonalProposal(upperLeft, lowerRight, k.Pick(up, k.gU, k.dU, left, k.gL, k.dL),
                              k.Pick(right, k.gR, k.dR, down, k.gD, k.dD));
  }
  if (mR == best) {
    const int32_t upperRight = r2 + ur2 + u2, lowerLeft = l2 + dl2 + d2;
    sum += k.DiagonalProposal(upperRight, lowerLeft, k.Pick(up, k.gU, k.dU, right, k.gR, k.dR),
                              k.Pick(left, k.gL, k.dL, down, k.gD, k.dD));
  }
  return sum / count;
}

template <int Phase>
class MultiDirection {
 public:
  MultiDirection(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out)
      : p_(plane), w_(width), h_(height), o_(out, width, height, topDown) {}

  // Both arguments must be those given to the constructor: the border is written through them, but
  // Gw reads it back through o_.
  void Run(int32_t topDown, uint8_t* out) {
    FillBilinearBorder(p_, w_, h_, topDown, Phase, out, 2);
    if (w_ <= 4 || h_ <= 4) return;
    GreenOp green{*this};
    WalkSites<Phase>(green, 2, h_ - 3, 2, w_ - 3);
    // The outermost core sites read green one site further out, so the border has to be in place
    // by now.
    ChromaOp chroma{*this};
    WalkSites<Phase>(chroma, 2, h_ - 3, 2, w_ - 3);
  }

 private:
  int32_t P(int32_t y, int32_t x) const { return p_[static_cast<size_t>(y) * w_ + x]; }
  // Green returns to the 14-bit scale without its low six bits: 8000 to 8063 all read as 8000.
  int32_t Gw(int32_t y, int32_t x) const { return o_.At(y, x)[kOutG] << 6; }

  struct GreenOp {
    MultiDirection& m;
    template <BayerSite S>
    void Site(int32_t x, int32_t y) {
      const uint16_t* p = m.p_ + static_cast<size_t>(y) * m.w_ + x;
      if (IsGreenSite(S)) m.o_.At(y, x)[kOutG] = static_cast<uint8_t>(p[0] >> 6);
      else m.o_.At(y, x)[kOutG] = Byte14(CoreGreen<S>(p, m.w_));
    }
  };

  // Sample plus the mean colour difference of the two neighbours (dy, dx) away on either side.
  int32_t AxisValue(int32_t y, int32_t x, int32_t dy, int32_t dx) const {
    // With a sample of 8000 and neighbour differences of 1000 and 1036 the result is 8000 + 1018 =
    // 9018. The sum may be negative, and the shift then rounds down: -3 gives -2.
    return P(y, x) + ((P(y - dy, x - dx) - Gw(y - dy, x - dx) + P(y + dy, x + dx) - Gw(y + dy, x + dx)) >> 1);
  }

  int32_t DiagonalValue(int32_t y, int32_t x) const {
    const int32_t t = Gw(y, x), c = P(y, x);
    const int32_t a1 = P(y - 1, x - 1), a2 = P(y + 1, x + 1), b1 = P(y - 1, x + 1), b2 = P(y + 1, x - 1);
    const int32_t fa = a1 - Gw(y - 1, x - 1) + a2 - Gw(y + 1, x + 1);
    const int32_t fb = b1 - Gw(y - 1, x + 1) + b2 - Gw(y + 1, x - 1);
    const int32_t da = std::abs(a1 - a2), db = std::abs(b1 - b2);
    // The pair whose two samples agree better wins, then the pair whose mean is nearer the centre
    // sample. If both tests tie, four differences are averaged, hence the shift by 2.
    if (da < db) return t + (fa >> 1);
    if (db < da) return t + (fb >> 1);
    const int32_t ca = std::abs(c - ((a1 + a2) >> 1)), cb = std::abs(c - ((b1 + b2) >> 1));
    if (ca < cb) return t + (fa >> 1);
    if (cb < ca) return t + (fb >> 1);
    return t + ((fa + fb) >> 2);
  }

  struct ChromaOp {
    MultiDirection& m;
    template <BayerSite S>
    void Site(int32_t x, int32_t y) {
      uint8_t* o = m.o_.At(y, x);
      if (IsGreenSite(S)) {
        const int32_t row = m.AxisValue(y, x, 0, 1), column = m.AxisValue(y, x, 1, 0);
        o[kOutR] = Byte14(S == kSiteGr ? row : column);
        o[kOutB] = Byte14(S == kSiteGr ? column : row);
      } else {
        // The own sample is shifted without a clamp, so it must not exceed 16383: 16384 would give
        // 256 and wrap to 0. The interpolated value can leave the range and therefore goes through
        // Byte14.
        const uint8_t own = static_cast<uint8_t>(m.P(y, x) >> 6);
        const uint8_t opposite = Byte14(m.DiagonalValue(y, x));
        o[kOutR] = S == kSiteR ? own : opposite;
        o[kOutB] = S == kSiteR ? opposite : own;
      }
    }
  };

  const uint16_t* p_;
  int32_t w_, h_;
  OutputImage o_;
};

template <int Phase, int>
void Demosaic(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  MultiDirectionRows(plane, width, height, topDown, Phase, out);
}

}  // namespace

void MultiDirectionReference(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                             uint8_t* out) {
  WithPhase(phase, [&](auto p) {
    MultiDirection<decltype(p)::value>(plane, width, height, topDown, out).Run(topDown, out);
  });
}

QN_DEMOSAIC_PHASES(DemosaicM3, Demosaic, 3)
