#include "engine/ip/demosaic/DemosaicBilinear.h"

#include <cstddef>

#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicRoutine.h"

namespace {

// One pixel from its row, the rows above and below, and the columns left and right of it.
template <int Site>
inline void BilinearPixel(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t xl, int32_t x,
                          int32_t xr, uint8_t* o) {
  const uint32_t c = mid[x];
  if (Site == kSiteR || Site == kSiteB) {
    const uint8_t own = static_cast<uint8_t>(c >> 6);
    const uint8_t g = static_cast<uint8_t>((uint32_t(up[x]) + dn[x] + mid[xl] + mid[xr]) >> 8);
    const uint8_t opp = static_cast<uint8_t>((uint32_t(up[xl]) + up[xr] + dn[xl] + dn[xr]) >> 8);
    o[0] = Site == kSiteB ? own : opp;
    o[1] = g;
    o[2] = Site == kSiteR ? own : opp;
  } else {
    const uint8_t horizontal = static_cast<uint8_t>((uint32_t(mid[xl]) + mid[xr]) >> 7);
    const uint8_t vertical = static_cast<uint8_t>((uint32_t(up[x]) + dn[x]) >> 7);
    o[1] = static_cast<uint8_t>(c >> 6);
    // Gr: red left and right, blue above and below; Gb the other way about.
    o[2] = Site == kSiteGr ? horizontal : vertical;
    o[0] = Site == kSiteGr ? vertical : horizontal;
  }
}

template <int Site>
inline void PixelAt(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t x, int32_t width,
                    uint8_t* row) {
  BilinearPixel<Site>(up, mid, dn, MirrorIndex(x - 1, width), x, MirrorIndex(x + 1, width), row + 3 * x);
}

inline void PixelAtSite(BayerSite site, const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t x,
                        int32_t width, uint8_t* row) {
  switch (site) {
    case kSiteR: PixelAt<kSiteR>(up, mid, dn, x, width, row); break;
    case kSiteGr: PixelAt<kSiteGr>(up, mid, dn, x, width, row); break;
    case kSiteGb: PixelAt<kSiteGb>(up, mid, dn, x, width, row); break;
    default: PixelAt<kSiteB>(up, mid, dn, x, width, row); break;
  }
}

// One frame row whose even columns hold site E and odd columns site O.
template <int E, int O>
void BilinearRow(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, int32_t width, uint8_t* row) {
  PixelAt<E>(up, mid, dn, 0, width, row);
  int32_t x = 1;
  // Interior: no reflection needed; pairs of (odd, even) columns.
  for (; x + 2 < width; x += 2) {
    BilinearPixel<O>(up, mid, dn, x - 1, x, x + 1, row + 3 * x);
    BilinearPixel<E>(up, mid, dn, x, x + 1, x + 2, row + 3 * (x + 1));
  }
  for (; x < width; ++x) {
    if (x & 1) PixelAt<O>(up, mid, dn, x, width, row);
    else PixelAt<E>(up, mid, dn, x, width, row);
  }
}

template <int Phase>
void DemosaicBilinear(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  if (width <= 0 || height <= 0) return;
  constexpr BayerSite e0 = kPhaseSites[Phase][0], o0 = kPhaseSites[Phase][1];
  constexpr BayerSite e1 = kPhaseSites[Phase][2], o1 = kPhaseSites[Phase][3];
  const size_t stride = static_cast<size_t>(width);
  for (int32_t y = 0; y < height; ++y) {
    const uint16_t* up = plane + MirrorIndex(y - 1, height) * stride;
    const uint16_t* mid = plane + y * stride;
    const uint16_t* dn = plane + MirrorIndex(y + 1, height) * stride;
    uint8_t* row = out + static_cast<size_t>(OutputRow(y, height, topDown)) * 3 * stride;
    if ((y & 1) == 0) BilinearRow<e0, o0>(up, mid, dn, width, row);
    else BilinearRow<e1, o1>(up, mid, dn, width, row);
  }
}

}  // namespace

void DemosaicBilinearBand(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                          uint8_t* out, int32_t y0, int32_t y1, int32_t firstCol, int32_t lastCol) {
  const size_t stride = static_cast<size_t>(width);
  phase = SupportedPhase(phase);
  for (int32_t y = y0 < 0 ? 0 : y0; y < y1 && y < height; ++y) {
    const uint16_t* up = plane + MirrorIndex(y - 1, height) * stride;
    const uint16_t* mid = plane + y * stride;
    const uint16_t* dn = plane + MirrorIndex(y + 1, height) * stride;
    uint8_t* row = out + static_cast<size_t>(OutputRow(y, height, topDown)) * 3 * stride;
    for (int32_t x = 0; x < width; ++x) {
      if (x >= firstCol && x <= lastCol) continue;
      PixelAtSite(SiteAt(phase, y, x), up, mid, dn, x, width, row);
    }
  }
}

void DemosaicM4_RGGB(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t, uint8_t* out) {
  DemosaicBilinear<0>(plane, width, height, topDown, out);
}
void DemosaicM4_GRBG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t, uint8_t* out) {
  DemosaicBilinear<1>(plane, width, height, topDown, out);
}
void DemosaicM4_BGGR(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t, uint8_t* out) {
  DemosaicBilinear<2>(plane, width, height, topDown, out);
}
void DemosaicM4_GBRG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t, uint8_t* out) {
  DemosaicBilinear<3>(plane, width, height, topDown, out);
}
