#include "engine/ip/demosaic/DemosaicPatternWord.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/ip/demosaic/DemosaicBilinear.h"
#include "engine/ip/demosaic/FourChannelVng.h"
#include "engine/ip/demosaic/VngLaneRows.h"

namespace {

template <int Phase, int>
void Demosaic(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  static const DemosaicRoutine kBilinear[4] = {DemosaicM4_RGGB, DemosaicM4_GRBG, DemosaicM4_BGGR, DemosaicM4_GBRG};
  std::unique_ptr<uint16_t[]> ring;
  // Every working value is written before it is read.
  if (width >= 6 && height >= 6) ring.reset(new (std::nothrow) uint16_t[fourchannel::VngFillScratchValues(width)]);
  if (!ring) {
    // Too small for the gradient pass, or no memory for it: the plain bilinear result.
    kBilinear[Phase](plane, width, height, topDown, 0, out);
    return;
  }
  // Every row goes to the output as soon as it is done: no four-channel image.
  fourchannel::BgrSink sink(out, width, height, topDown);
  fourchannel::VngFillRowsTo<kPatternWords[Phase], false>(width, height, plane, ring.get(), sink);
}

}  // namespace

QN_DEMOSAIC_PHASES(DemosaicM1, Demosaic, 1)
