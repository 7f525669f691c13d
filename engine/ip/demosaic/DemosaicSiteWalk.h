// What the demosaic methods share below the routine form: 14-bit clamping, the byte of a value,
// output addressing, and a walk over a rectangle of sites that hands each site's kind to the
// per-site code as a compile-time constant, so that no loop tests the colour arrangement.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicRoutine.h"

constexpr int32_t kMaxSample = 16383;

// Always inlined: GCC inlines a plain inline function only into callers of the same tuning, and
// row loops built for a processor's tuning would call it per lane and stay scalar.
__attribute__((always_inline)) inline int32_t Clamp14(int32_t v) {
  return v < 0 ? 0 : (v > kMaxSample ? kMaxSample : v);
}
inline uint8_t Byte14(int32_t v) { return static_cast<uint8_t>(Clamp14(v) >> 6); }

constexpr bool IsGreenSite(BayerSite s) { return s == kSiteGr || s == kSiteGb; }

// Byte offsets of blue, green and red in an output pixel.
enum : int { kOutB = 0, kOutG = 1, kOutR = 2 };

// The output image of one call: pixel (y, x) of the plane in the row that the flag selects.
class OutputImage {
 public:
  OutputImage(uint8_t* out, int32_t width, int32_t height, int32_t topDown)
      : out_(out), width_(width), height_(height), topDown_(topDown) {}
  uint8_t* Row(int32_t y) const {
    return out_ + static_cast<size_t>(OutputRow(y, height_, topDown_)) * 3 * static_cast<size_t>(width_);
  }
  uint8_t* At(int32_t y, int32_t x) const { return Row(y) + 3 * static_cast<size_t>(x); }

 private:
  uint8_t* out_;
  int32_t width_, height_, topDown_;
};

// Row y, columns x0..x1: op.template Site<kind>(x, y) for each site, in column order. Even
// columns of the row hold Even, odd columns Odd.
template <BayerSite Even, BayerSite Odd, class Op>
inline void WalkRow(Op& op, int32_t y, int32_t x0, int32_t x1) {
  int32_t x = x0;
  if ((x & 1) && x <= x1) op.template Site<Odd>(x++, y);
  for (; x + 1 <= x1; x += 2) {
    op.template Site<Even>(x, y);
    op.template Site<Odd>(x + 1, y);
  }
  if (x <= x1) op.template Site<Even>(x, y);
}

// Rows y0..y1 from the top, each over columns x0..x1 from the left, for the frame's phase.
template <int Phase, class Op>
inline void WalkSites(Op& op, int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
  for (int32_t y = y0; y <= y1; ++y) {
    if (y & 1) WalkRow<kPhaseSites[Phase][2], kPhaseSites[Phase][3]>(op, y, x0, x1);
    else WalkRow<kPhaseSites[Phase][0], kPhaseSites[Phase][1]>(op, y, x0, x1);
  }
}

// f(std::integral_constant<int, phase>()) for a phase known only at run time (0 .. 3; others as 3),
// so that per-phase templates can be reached from one place.
template <class F>
inline void WithPhase(int phase, F&& f) {
  switch (phase) {
    case 0: return f(std::integral_constant<int, 0>());
    case 1: return f(std::integral_constant<int, 1>());
    case 2: return f(std::integral_constant<int, 2>());
    default: return f(std::integral_constant<int, 3>());
  }
}

// The four phase members of a method from one template over the phase and the method;
// frames without a pixel are left alone.
#define QN_DEMOSAIC_PHASE(name, suffix, Impl, method, phase)                                            \
  void name##_##suffix(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t, uint8_t* out) { \
    if (width > 0 && height > 0) Impl<phase, method>(plane, width, height, topDown, out);                \
  }
#define QN_DEMOSAIC_PHASES(name, Impl, method)       \
  QN_DEMOSAIC_PHASE(name, RGGB, Impl, method, 0)     \
  QN_DEMOSAIC_PHASE(name, GRBG, Impl, method, 1)     \
  QN_DEMOSAIC_PHASE(name, BGGR, Impl, method, 2)     \
  QN_DEMOSAIC_PHASE(name, GBRG, Impl, method, 3)

#define QN_DECLARE_DEMOSAIC_PHASES(name)                                                                    \
  void name##_RGGB(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved,     \
                   uint8_t* out);                                                                         \
  void name##_GRBG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved,     \
                   uint8_t* out);                                                                         \
  void name##_BGGR(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved,     \
                   uint8_t* out);                                                                         \
  void name##_GBRG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved,     \
                   uint8_t* out);

// The bilinear values of a band `band` sites wide along every edge (mirrored neighbours).
void FillBilinearBorder(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                        uint8_t* out, int32_t band);
