#include "engine/ip/demosaic/SiteLaneRows.h"

#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicSiteWalk.h"

namespace sitelanes {

namespace {
constexpr int FloorHalf(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }
}  // namespace

bool RunsAvx512Lanes() {
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl");
  return avx512 && CpuLimitAllows(CpuLevel::kAvx512);
}

void RunSiteLanes(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out,
                  const SiteLaneLoop loops[2], const void* params) {
  // Five plane rows split into even and odd columns, in a ring: row y in slot y % 5. The lanes
  // run in whole blocks of the widest vector of 16-bit samples: the half-rows are padded for the
  // lanes past the last site, whose values no one reads, so that no row runs the loop's remainder.
  constexpr int32_t kBlock = 32;
  const size_t half = static_cast<size_t>(width + 1) / 2, stride = half + 2 * kBlock;
  std::vector<uint16_t> ring(5 * 2 * stride);
  std::vector<uint16_t> values(3 * stride);
  uint16_t* const ownBytes = values.data();
  uint16_t* const aBytes = ownBytes + stride;
  uint16_t* const bBytes = aBytes + stride;
  auto slot = [&](int32_t y, int parity) { return ring.data() + (static_cast<size_t>(y % 5) * 2 + parity) * stride; };
  auto split = [&](int32_t y) {
    const uint16_t* p = plane + static_cast<size_t>(y) * width;
    uint16_t* even = slot(y, 0);
    uint16_t* odd = slot(y, 1);
    for (int32_t x = 0; x + 1 < width; x += 2) even[x / 2] = p[x], odd[x / 2] = p[x + 1];
    if (width & 1) even[width / 2] = p[width - 1];
  };
  for (int32_t y = 0; y < 4; ++y) split(y);
  const OutputImage image(out, width, height, topDown);
  for (int32_t y = 2; y <= height - 3; ++y) {
    split(y + 2);
    uint8_t* const o = image.Row(y);
    for (int parity = 0; parity < 2; ++parity) {
      // Lanes j = 0 .. count - 1 are columns x = 2 (j + 1) + parity, up to width - 3.
      const int32_t count = (width - 3 - parity) / 2;
      if (count <= 0) continue;
      LaneRows s;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          s.at[dy + 2][dx + 2] = slot(y + dy, (parity + dx) & 1) + 1 + FloorHalf(parity + dx);
      const BayerSite site = kPhaseSites[phase][2 * (y & 1) + parity];
      loops[IsGreenSite(site)](s, (count + kBlock - 1) & ~(kBlock - 1), params, ownBytes, aBytes, bBytes);
      // Bytes of own colour, value A and value B in the pixel (see the site kinds).
      int ownAt = kOutR, aAt = kOutG, bAt = kOutB;
      switch (site) {
        case kSiteR: break;
        case kSiteB: ownAt = kOutB, aAt = kOutG, bAt = kOutR; break;
        case kSiteGr: ownAt = kOutG, aAt = kOutR, bAt = kOutB; break;
        case kSiteGb: ownAt = kOutG, aAt = kOutB, bAt = kOutR; break;
      }
      uint8_t* px = o + 3 * static_cast<size_t>(2 + parity);
      for (int32_t j = 0; j < count; ++j, px += 6) 
        px[ownAt] = static_cast<uint8_t>(ownBytes[j]), px[aAt] = static_cast<uint8_t>(aBytes[j]),
        px[bAt] = static_cast<uint8_t>(bBytes[j]);
    }
  }
}

}  // namespace sitelanes
