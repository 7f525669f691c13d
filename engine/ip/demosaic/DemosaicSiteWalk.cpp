#include "engine/ip/demosaic/DemosaicSiteWalk.h"

#include "engine/ip/demosaic/DemosaicBilinear.h"

void FillBilinearBorder(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                        uint8_t* out, int32_t band) {
  // Whole rows at the top and bottom, then the columns at both ends of the rows between.
  DemosaicBilinearBand(plane, width, height, topDown, phase, out, 0, band, 1, 0);
  DemosaicBilinearBand(plane, width, height, topDown, phase, out, height - band, height, 1, 0);
  DemosaicBilinearBand(plane, width, height, topDown, phase, out, band, height - band, band, width - 1 - band);
}
