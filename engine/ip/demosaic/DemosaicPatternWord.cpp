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

using fourchannel::FourChannelVng;
using fourchannel::kChannels;

template <int Phase, int>
void Demosaic(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  static const DemosaicRoutine kBilinear[4] = {DemosaicM4_RGGB, DemosaicM4_GRBG, DemosaicM4_BGGR, DemosaicM4_GBRG};
  const size_t values = static_cast<size_t>(width) * height * kChannels;
  std::unique_ptr<uint16_t[]> image;
  std::unique_ptr<uint16_t[]> ring;
  if (width >= 6 && height >= 6) {
    image.reset(new (std::nothrow) uint16_t[values]());
    ring.reset(new (std::nothrow) uint16_t[fourchannel::VngFillScratchValues(width)]());
  }
  if (!image || !ring) {
    // Too small for the gradient pass, or no memory for it: the plain bilinear result.
    kBilinear[Phase](plane, width, height, topDown, 0, out);
    return;
  }
  FourChannelVng m(kPatternWords[Phase], width, height, image.get(), false);
  m.Load(plane);
  fourchannel::VngFillRows<kPatternWords[Phase], false>(m, plane, ring.get());
  ring.reset();
  m.BorderFill();
  m.Store(topDown, out);
}

}  // namespace

QN_DEMOSAIC_PHASES(DemosaicM1, Demosaic, 1)
