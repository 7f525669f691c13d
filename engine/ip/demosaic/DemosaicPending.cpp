#include "engine/ip/demosaic/DemosaicPending.h"

#include "engine/ip/demosaic/DemosaicBilinear.h"

namespace {
template <int Phase, int>
void Bilinear(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  static const DemosaicRoutine kBilinear[4] = {DemosaicM4_RGGB, DemosaicM4_GRBG, DemosaicM4_BGGR, DemosaicM4_GBRG};
  kBilinear[Phase](plane, width, height, topDown, 0, out);
}
}  // namespace

// Not built yet: each member fills the image by the bilinear routine of its phase.
QN_DEMOSAIC_PHASES(DemosaicVngHomogeneity, Bilinear, 11)
