// Bilinear estimates of one pixel from its raw neighbours, by site kind: the sample itself in
// its own byte, the cross mean for green at R and B sites, the diagonal mean for the other
// chroma colour, and two-sample means at G sites. Sums are integers, shifts drop the remainder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/common/BayerSites.h"

// The neighbours at the given offsets from p: the frame's edge rows and columns reflect theirs.
template <BayerSite kKind>
inline void BilinearPixel(const uint8_t* p, ptrdiff_t up, ptrdiff_t down, ptrdiff_t left, ptrdiff_t right,
                          uint8_t* out) {
  const int c = p[0];
  if (kKind == kSiteR || kKind == kSiteB) {
    const uint8_t cross = static_cast<uint8_t>((p[up] + p[down] + p[left] + p[right]) >> 2);
    const uint8_t diagonal =
        static_cast<uint8_t>((p[up + left] + p[up + right] + p[down + left] + p[down + right]) >> 2);
    out[1] = cross;
    out[kKind == kSiteR ? 2 : 0] = static_cast<uint8_t>(c);
    out[kKind == kSiteR ? 0 : 2] = diagonal;
  } else {
    const uint8_t sideways = static_cast<uint8_t>((p[left] + p[right]) >> 1);
    const uint8_t upright = static_cast<uint8_t>((p[up] + p[down]) >> 1);
    out[1] = static_cast<uint8_t>(c);
    out[kKind == kSiteGr ? 2 : 0] = sideways;
    out[kKind == kSiteGr ? 0 : 2] = upright;
  }
}

template <BayerSite kKind>
inline void BilinearPixel(const uint8_t* p, ptrdiff_t s, uint8_t* out) {
  BilinearPixel<kKind>(p, -s, s, -1, 1, out);
}

template <BayerSite kKind>
using SiteConstant = std::integral_constant<BayerSite, kKind>;

// Calls fn(SiteConstant<kind>{}, column) for columns first..last of a row whose even and odd
// columns have the given kinds: two loops, the kind fixed in each.
template <typename Fn>
inline void ForRowSites(BayerSite even, BayerSite odd, int first, int last, Fn&& fn) {
  auto run = [&](BayerSite kind, int start) {
    switch (kind) {
      case kSiteR: for (int c = start; c <= last; c += 2) fn(SiteConstant<kSiteR>{}, c); break;
      case kSiteB: for (int c = start; c <= last; c += 2) fn(SiteConstant<kSiteB>{}, c); break;
      case kSiteGr: for (int c = start; c <= last; c += 2) fn(SiteConstant<kSiteGr>{}, c); break;
      case kSiteGb: for (int c = start; c <= last; c += 2) fn(SiteConstant<kSiteGb>{}, c); break;
    }
  };
  run((first & 1) ? odd : even, first);
  run((first & 1) ? even : odd, first + 1);
}
