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

// The working rows start on a cache line: left to the heap's own alignment, method 1 at small
// frames ran up to a tenth slower or not, by where the block landed.
constexpr std::align_val_t kRingAlignment{64};
struct RingFree {
  void operator()(uint16_t* p) const { ::operator delete[](p, kRingAlignment); }
};

template <int Phase, int>
void Demosaic(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  static const DemosaicRoutine kBilinear[4] = {DemosaicM4_RGGB, DemosaicM4_GRBG, DemosaicM4_BGGR, DemosaicM4_GBRG};
  std::unique_ptr<uint16_t[], RingFree> ring;
  // Not cleared: every value a kept lane reads is written first; the padding lanes past a row
  // read whatever is there and give values no one reads.
  if (width >= 6 && height >= 6)
    ring.reset(new (kRingAlignment, std::nothrow) uint16_t[fourchannel::VngFillScratchValues(width)]);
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
