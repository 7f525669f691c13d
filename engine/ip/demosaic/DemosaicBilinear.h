// Demosaic method 4: every missing colour is the mean of the nearest samples of that colour,
// with the frame mirrored at its edges. One routine per Bayer phase.
#pragma once
#include <cstdint>

void DemosaicM4_RGGB(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved, uint8_t* out);
void DemosaicM4_GRBG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved, uint8_t* out);
void DemosaicM4_BGGR(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved, uint8_t* out);
void DemosaicM4_GBRG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t reserved, uint8_t* out);

// The bilinear values of the pixels in rows y0..y1 - 1 whose column lies outside firstCol..lastCol,
// for the methods that fill their border band this way. phase 0..3.
void DemosaicBilinearBand(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                          uint8_t* out, int32_t y0, int32_t y1, int32_t firstCol, int32_t lastCol);

// Rows of a work plane made on demand: make(state, y, n, rows) writes plane rows y .. y + n - 1
// one after another into `rows` (a run of rows at once makes no part block at each row's end).
struct PlaneRows {
  void (*make)(void* state, int32_t y, int32_t n, uint16_t* rows);
  void* state;
};

// Method 4 for phase 0..3 from rows made as it goes: a few rows are kept at a time, so the plane
// is neither written nor read; only when the fast form cannot run are the rows made into `plane`.
// Afterwards `plane` holds nothing of use either way.
void DemosaicBilinearMakingRows(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                                uint8_t* out, PlaneRows rows);
