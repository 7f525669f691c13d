// Demosaic methods that are not built yet. Each routine keeps the common routine form and, so
// that every output byte is still written, fills the image by the bilinear method of its phase.
#pragma once
#include <cstdint>

#define QN_PENDING_DEMOSAIC(name)                                                                      \
  void name##_RGGB(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved, \
                   uint8_t* out);                                                                      \
  void name##_GRBG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved, \
                   uint8_t* out);                                                                      \
  void name##_BGGR(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved, \
                   uint8_t* out);                                                                      \
  void name##_GBRG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved, \
                   uint8_t* out);

QN_PENDING_DEMOSAIC(DemosaicM0)   // gradient-corrected
QN_PENDING_DEMOSAIC(DemosaicM1)   // pattern-word gradient
QN_PENDING_DEMOSAIC(DemosaicM2)   // variable-number-of-gradients without grid damping
QN_PENDING_DEMOSAIC(DemosaicM3)   // multi-direction
QN_PENDING_DEMOSAIC(DemosaicM5)   // edge-weighted mean
QN_PENDING_DEMOSAIC(DemosaicM6)   // edge-weighted
QN_PENDING_DEMOSAIC(DemosaicM7)   // edge-weighted
QN_PENDING_DEMOSAIC(DemosaicM8)   // opposite-threshold eight-direction
QN_PENDING_DEMOSAIC(DemosaicM9)   // colour-difference eight-direction
QN_PENDING_DEMOSAIC(DemosaicM10)  // pre-smoothed variable-number-of-gradients
QN_PENDING_DEMOSAIC(DemosaicM12)  // variable-number-of-gradients
QN_PENDING_DEMOSAIC(DemosaicM13)  // inverse-gradient weighted
QN_PENDING_DEMOSAIC(DemosaicVngHomogeneity)  // method 11, gradient pre-fill with homogeneity choice

#undef QN_PENDING_DEMOSAIC
