#include "engine/ip/demosaic/ThresholdVngRows.h"

#include <cmath>

#include "engine/ip/demosaic/DemosaicParams.h"
#include "engine/ip/demosaic/DemosaicThresholdVng.h"
#include "engine/ip/demosaic/SiteLaneRows.h"

namespace {

using sitelanes::LaneWindow;
using sitelanes::Pick;

// The site values of the threshold method with the plain anchor and the lenient own-colour rule,
// the parameter block's choices as selects uniform across the lanes.
struct ThresholdVngKernel {
  using Params = DemosaicParams;

  template <bool GreenSite>
  static LANE_INLINE void Site(const LaneWindow& p, const Params& prm, uint16_t& ownByte, uint16_t& aByte,
                               uint16_t& bByte) {
    int32_t g[kDirectionCount];
    VngGradients<GreenSite>(p, g);
    int32_t lo = g[0], hi = g[0];
    for (int d = 1; d < kDirectionCount; ++d) lo = g[d] < lo ? g[d] : lo, hi = g[d] > hi ? g[d] : hi;
    const double t = prm.PH_CI_K2 * (hi - lo) + prm.PH_CI_K1 * lo + prm.PH_CI_R;
    // A limit not above the smallest gradient becomes one past it (g < lo + 1 for integers).
    int32_t limit = Pick(t > lo, sitelanes::IntegerLimit(t), lo + 1);
    // Products below 2^50: exact in double.
    const bool spread = static_cast<double>(hi) <= static_cast<double>(lo) * static_cast<double>(prm.PH_CI_FE);
    const bool smooth = hi < prm.PH_CI_SR;
    limit = Pick(smooth, hi + 1, limit);
    const bool refined = (smooth & (hi == 0)) | (!smooth & spread);
    bool sel[kDirectionCount];
    int32_t n = 0;
    for (int d = 0; d < kDirectionCount; ++d) n += (sel[d] = g[d] < limit);
    const int32_t c = p.At(0, 0);
    const int32_t nr = prm.PH_CI_NR;
    int32_t sumS, sumA, sumB;
    sitelanes::LaneSums<GreenSite>(p, g, sel, refined, nr == 4, sumS, sumA, sumB);
    // The own colour: numerators below 2^18 and divisors up to 16, so the single-precision
    // quotient truncates to the integer one. The limit always selects the smallest gradient: n >= 1.
    const int32_t num = Pick(nr == 2, sumS + c * n, Pick(nr == 4, sumS, c + sumS));
    const int32_t den = Pick(nr == 2, 2 * n, Pick(nr == 4, n, n + 1));
    const int32_t v = static_cast<int32_t>(static_cast<float>(num) / static_cast<float>(den));
    const int32_t difference = v - c;
    const int32_t change = difference < 0 ? -difference : difference;
    const int32_t kept = Pick(change <= prm.PH_CI_MS, v, c);
    const int32_t own = Pick(nr == 1 || nr == 2, v, Pick(nr == 3 || nr == 4, kept, c));
    const float count = static_cast<float>(n);
    ownByte = static_cast<uint16_t>(own >> 6);
    aByte = static_cast<uint16_t>(Clamp14(c + static_cast<int32_t>(static_cast<float>(sumA - sumS) / count)) >> 6);
    bByte = static_cast<uint16_t>(Clamp14(c + static_cast<int32_t>(static_cast<float>(sumB - sumS) / count)) >> 6);
  }
};

const DemosaicRoutine kPerSite[4] = {DemosaicM2_RGGB, DemosaicM2_GRBG, DemosaicM2_BGGR, DemosaicM2_GBRG};

template <int Phase, int>
void Demosaic(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  const DemosaicParams prm = DemosaicParams2();
  // Gradients stay below 2^18; a block whose limit could leave the integer lanes' range (or is
  // not a number) is left to the per-site form.
  const double reach = (std::fabs(prm.PH_CI_K1) + std::fabs(prm.PH_CI_K2)) * 262144.0 + std::fabs(double(prm.PH_CI_R));
  sitelanes::SiteLaneLoop loops[2];
  if (!(reach < 1e9) || !sitelanes::ChooseLoops<ThresholdVngKernel>(loops))
    return kPerSite[Phase](plane, width, height, topDown, 0, out);
  FillBilinearBorder(plane, width, height, topDown, Phase, out, 2);
  if (width <= 4 || height <= 4) return;
  sitelanes::RunSiteLanes(plane, width, height, topDown, Phase, out, loops, &prm);
}

}  // namespace

QN_DEMOSAIC_PHASES(DemosaicM2Rows, Demosaic, 2)
