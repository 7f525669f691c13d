#include "engine/ip/demosaic/DemosaicGradientWeighted.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicRoutine.h"

namespace {

// The weights are quotients of a constant by small divisors: tables give the same quotients.
// Sized for any 16-bit sample and byte difference, so that no divisor falls outside a table.
template <int32_t Numerator, int32_t Count>
struct QuotientTable {
  QuotientTable() {
    for (int32_t k = 1; k < Count; ++k) q[k] = static_cast<uint16_t>(Numerator / k);
  }
  uint16_t q[Count] = {};
};
const QuotientTable<16384, 16384 + 32768 + 2> kQuot16384;
const QuotientTable<4096, 400> kQuot4096;

inline int32_t W16(int32_t a, int32_t b) { return kQuot16384.q[(std::abs(a) >> 2) + b + 1]; }
inline int32_t W4(int32_t a, int32_t b) { return kQuot4096.q[(std::abs(a) >> 2) + (b >> 1) + 1]; }
inline int32_t V4(int32_t a, int32_t b) { return kQuot4096.q[(a >> 1) + (b >> 1) + 1]; }

inline uint8_t Limit(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

class GradientWeighted {
 public:
  GradientWeighted(const uint16_t* plane, int32_t width, int32_t height, int phase, uint8_t* out)
      : x_(plane), w_(width), h_(height), phase_(phase), o_(out) {}

  void Run() {
    BorderFrame();
    GreenPass();
    ChromaPass();
  }

 private:
  int32_t X(int32_t r, int32_t c) const { return x_[static_cast<size_t>(r) * w_ + c]; }
  // Mirrored without repeating the edge row or column, so that a neighbour beyond the edge
  // always has the colour of the site it stands for.
  int32_t XM(int32_t r, int32_t c) const { return X(MirrorIndex(r, h_), MirrorIndex(c, w_)); }
  uint8_t* O(int32_t r, int32_t c) const { return o_ + (static_cast<size_t>(r) * w_ + c) * 3; }
  int32_t G(int32_t r, int32_t c) const { return O(r, c)[1]; }
  bool Interior(int32_t r, int32_t c) const { return r >= 4 && r <= h_ - 5 && c >= 4 && c <= w_ - 5; }

  void BorderPixel(int32_t r, int32_t c) {
    uint8_t* o = O(r, c);
    const int32_t v = X(r, c);
    const BayerSite site = SiteAt(phase_, r, c);
    if (site == kSiteR || site == kSiteB) {
      const int own = v >> 6;
      const int g = (XM(r - 1, c) + XM(r + 1, c) + XM(r, c - 1) + XM(r, c + 1)) >> 8;
      const int opp = (XM(r - 1, c - 1) + XM(r - 1, c + 1) + XM(r + 1, c - 1) + XM(r + 1, c + 1)) >> 8;
      o[0] = static_cast<uint8_t>(site == kSiteB ? own : opp);
      o[1] = static_cast<uint8_t>(g);
      o[2] = static_cast<uint8_t>(site == kSiteR ? own : opp);
    } else {
      const int horizontal = (XM(r, c - 1) + XM(r, c + 1)) >> 7;
      const int vertical = (XM(r - 1, c) + XM(r + 1, c)) >> 7;
      o[1] = static_cast<uint8_t>(v >> 6);
      o[2] = static_cast<uint8_t>(site == kSiteGr ? horizontal : vertical);
      o[0] = static_cast<uint8_t>(site == kSiteGr ? vertical : horizontal);
    }
  }

  void BorderFrame() {
    for (int32_t r = 0; r < h_; ++r) {
      if (r >= 4 && r <= h_ - 5) {
        for (int32_t c = 0; c < w_ && c < 4; ++c) BorderPixel(r, c);
        for (int32_t c = w_ - 4 < 4 ? 4 : w_ - 4; c < w_; ++c) BorderPixel(r, c);
      } else {
        for (int32_t c = 0; c < w_; ++c) BorderPixel(r, c);
      }
    }
  }

  void GreenPass() {
    for (int32_t r = 4; r <= h_ - 5; ++r) {
      for (int32_t c = 4; c <= w_ - 5; ++c) {
        uint8_t* o = O(r, c);
        const int32_t cv = X(r, c);
        const BayerSite site = SiteAt(phase_, r, c);
        if (site == kSiteGr || site == kSiteGb) {
          o[1] = static_cast<uint8_t>(cv >> 6);
          continue;
        }
        const int32_t n = X(r - 1, c), s = X(r + 1, c), wg = X(r, c - 1), eg = X(r, c + 1);
        const int32_t dN = n - ((cv + X(r - 2, c)) >> 1);
        const int32_t dS = s - ((cv + X(r + 2, c)) >> 1);
        const int32_t dW = wg - ((cv + X(r, c - 2)) >> 1);
        const int32_t dE = eg - ((cv + X(r, c + 2)) >> 1);
        const int32_t qV = std::abs(n - s) >> 1, qH = std::abs(wg - eg) >> 1;
        const int32_t wN = W16(X(r - 3, c) - s, qV);
        const int32_t wS = W16(X(r + 3, c) - n, qV);
        const int32_t wW = W16(X(r, c - 3) - eg, qH);
        const int32_t wE = W16(X(r, c + 3) - wg, qH);
        const int64_t sum = int64_t(wE) * dE + int64_t(wS) * dS + int64_t(wW) * dW + int64_t(wN) * dN;
        const int64_t g = cv + sum / (wE + wS + wW + wN);
        o[1] = Limit(static_cast<int32_t>(g >> 6));
        o[site == kSiteR ? 2 : 0] = static_cast<uint8_t>(cv >> 6);
      }
    }
  }

  // Colour difference G - channel, weighted from the two sides of one axis.
  int32_t AxisValue(int32_t r, int32_t c, int32_t dr, int32_t dc, int ch) const {
    const int32_t g = G(r, c);
    const int32_t gAxis = std::abs(G(r - dr, c - dc) - G(r + dr, c + dc));
    const int32_t t1 = V4(std::abs(g - G(r - 2 * dr, c - 2 * dc)), gAxis);
    const int32_t t2 = V4(std::abs(g - G(r + 2 * dr, c + 2 * dc)), gAxis);
    const int32_t d1 = G(r - dr, c - dc) - O(r - dr, c - dc)[ch];
    const int32_t d2 = G(r + dr, c + dc) - O(r + dr, c + dc)[ch];
    return g - (t1 * d1 + t2 * d2) / (t1 + t2);
  }

  int32_t DiagonalValue(int32_t r, int32_t c, int ch) const {
    const int32_t g = G(r, c);
    const int32_t gD = std::abs(G(r - 1, c - 1) - G(r + 1, c + 1));
    const int32_t gA = std::abs(G(r - 1, c + 1) - G(r + 1, c - 1));
    const int32_t tNW = W4(g - G(r - 2, c - 2), gD), tSE = W4(g - G(r + 2, c + 2), gD);
    const int32_t tNE = W4(g - G(r - 2, c + 2), gA), tSW = W4(g - G(r + 2, c - 2), gA);
    auto diff = [&](int32_t rr, int32_t cc) { return G(rr, cc) - O(rr, cc)[ch]; };
    return g - (tSW * diff(r + 1, c - 1) + tSE * diff(r + 1, c + 1) + tNE * diff(r - 1, c + 1) +
                tNW * diff(r - 1, c - 1)) /
                   (tSW + tSE + tNE + tNW);
  }

  void ChromaPass() {
    for (int32_t r = 4; r <= h_ - 5; ++r) {
      for (int32_t c = 4; c <= w_ - 5; ++c) {
        uint8_t* o = O(r, c);
        switch (SiteAt(phase_, r, c)) {
          case kSiteGr:
            o[0] = Limit(AxisValue(r, c, 1, 0, 0));
            o[2] = Limit(AxisValue(r, c, 0, 1, 2));
            break;
          case kSiteGb:
            o[2] = Limit(AxisValue(r, c, 1, 0, 2));
            o[0] = Limit(AxisValue(r, c, 0, 1, 0));
            break;
          case kSiteR: o[0] = Limit(DiagonalValue(r, c, 0)); break;
          case kSiteB: o[2] = Limit(DiagonalValue(r, c, 2)); break;
        }
      }
    }
  }

  const uint16_t* x_;
  int32_t w_, h_;
  int phase_;
  uint8_t* o_;
};

void ReverseRows(uint8_t* out, int32_t width, int32_t height) {
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> row(rowBytes);
  for (int32_t i = 0; i < height / 2; ++i) {
    uint8_t* a = out + i * rowBytes;
    uint8_t* b = out + (static_cast<size_t>(height) - 1 - i) * rowBytes;
    std::memcpy(row.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, row.data(), rowBytes);
  }
}

void Demosaic(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out) {
  if (width <= 0 || height <= 0) return;
  GradientWeighted(plane, width, height, phase, out).Run();
  if (topDown == 0) ReverseRows(out, width, height);
}

}  // namespace

void DemosaicGradientWeighted_RGGB(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t,
                                   uint8_t* out) {
  Demosaic(plane, width, height, topDown, 0, out);
}
void DemosaicGradientWeighted_GRBG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t,
                                   uint8_t* out) {
  Demosaic(plane, width, height, topDown, 1, out);
}
void DemosaicGradientWeighted_BGGR(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t,
                                   uint8_t* out) {
  Demosaic(plane, width, height, topDown, 2, out);
}
void DemosaicGradientWeighted_GBRG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t,
                                   uint8_t* out) {
  Demosaic(plane, width, height, topDown, 3, out);
}
