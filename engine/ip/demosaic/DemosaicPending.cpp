#include "engine/ip/demosaic/DemosaicPending.h"

#include "engine/ip/demosaic/DemosaicBilinear.h"

// Not built yet: each member fills the image by the bilinear routine of its phase.
#define QN_PENDING_DEMOSAIC_BODY(name)                                                                 \
  void name##_RGGB(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved, \
                   uint8_t* out) {                                                                     \
    DemosaicM4_RGGB(plane, width, height, topDown, reserved, out);                                     \
  }                                                                                                    \
  void name##_GRBG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved, \
                   uint8_t* out) {                                                                     \
    DemosaicM4_GRBG(plane, width, height, topDown, reserved, out);                                     \
  }                                                                                                    \
  void name##_BGGR(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved, \
                   uint8_t* out) {                                                                     \
    DemosaicM4_BGGR(plane, width, height, topDown, reserved, out);                                     \
  }                                                                                                    \
  void name##_GBRG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved, \
                   uint8_t* out) {                                                                     \
    DemosaicM4_GBRG(plane, width, height, topDown, reserved, out);                                     \
  }

QN_PENDING_DEMOSAIC_BODY(DemosaicM0)
QN_PENDING_DEMOSAIC_BODY(DemosaicM1)
QN_PENDING_DEMOSAIC_BODY(DemosaicM2)
QN_PENDING_DEMOSAIC_BODY(DemosaicM3)
QN_PENDING_DEMOSAIC_BODY(DemosaicM5)
QN_PENDING_DEMOSAIC_BODY(DemosaicM6)
QN_PENDING_DEMOSAIC_BODY(DemosaicM7)
QN_PENDING_DEMOSAIC_BODY(DemosaicM8)
QN_PENDING_DEMOSAIC_BODY(DemosaicM9)
QN_PENDING_DEMOSAIC_BODY(DemosaicM10)
QN_PENDING_DEMOSAIC_BODY(DemosaicM12)
QN_PENDING_DEMOSAIC_BODY(DemosaicM13)
QN_PENDING_DEMOSAIC_BODY(DemosaicVngHomogeneity)
