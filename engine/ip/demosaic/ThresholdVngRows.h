// The interior pass of the threshold-based gradient demosaics (methods 12, 2 and 10) in row loops,
// one lane per site of a colour: each row's sites of one column parity are one loop over the five
// rows around it split by column parity, with the direction choice and the sums taken by selects
// instead of branches. The compiler widens the loops; their AVX2 and AVX-512 builds are chosen at
// run time, within the CPU limit. Gives the bytes of the per-site pass.
#pragma once
#include <cstdint>

#include "engine/ip/demosaic/DemosaicParams.h"

// How the three methods differ: method 12 damps the gradients at the 16-pixel grid lines; method
// 10 keeps C in modes 3 and 4 only where the change stays below PH_CI_MS and anchors the other
// colours on the smoothed own colour.
enum class ThresholdVariant { kDamped, kPlain, kSmoothedAnchor };

// Rows 2 .. height - 3, columns 2 .. width - 3 of `out` (3 bytes a pixel, rows in the flag's
// order); the frame must be at least 5 x 5.
void ThresholdVngInteriorRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                              uint8_t* out, const DemosaicParams& prm, ThresholdVariant variant);

// The same pass site by site: the reference of the row loops.
void ThresholdVngInteriorReference(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown,
                                   int phase, uint8_t* out, const DemosaicParams& prm, ThresholdVariant variant);
