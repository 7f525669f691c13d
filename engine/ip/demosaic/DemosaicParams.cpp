/*
 * Holds one settings block for each of three methods; a setter replaces the whole block, and the
 * getter returns a reference to it, not a copy. A later setter call therefore shows through a
 * reference already taken, so a caller that needs steady values copies the block first.
 */
#include "engine/ip/demosaic/DemosaicParams.h"

namespace {
// Defaults of the settings until a setter runs.
constexpr DemosaicParams kDefaults = {1.80, 0.20, 0, 1, 32767, 255, 0};
DemosaicParams gParams2 = kDefaults;
DemosaicParams gParams10 = kDefaults;
DemosaicParams gParams12 = kDefaults;
}  // namespace

void SetDemosaicParams2(double k1, double k2, int32_t r, int32_t nr, int32_t ms, int32_t fe, int32_t sr) {
  gParams2 = DemosaicParams{k1, k2, r, nr, ms, fe, sr};
}
void SetDemosaicParams10(double k1, double k2, int32_t r, int32_t nr, int32_t ms, int32_t fe, int32_t sr) {
  gParams10 = DemosaicParams{k1, k2, r, nr, ms, fe, sr};
}
void SetDemosaicParams12(double k1, double k2, int32_t r, int32_t nr, int32_t ms, int32_t fe, int32_t sr) {
  gParams12 = DemosaicParams{k1, k2, r, nr, ms, fe, sr};
}

const DemosaicParams& DemosaicParams2() { return gParams2; }
const DemosaicParams& DemosaicParams10() { return gParams10; }
const DemosaicParams& DemosaicParams12() { return gParams12; }
