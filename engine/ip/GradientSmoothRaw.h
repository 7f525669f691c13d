// Gradient-selective smoothing of the raw frame: each interior sample becomes the mean of itself
// and the same-colour samples in its quiet directions (eight directional gradients over 5 x 5).
#pragma once
#include <cstdint>
#include <string>
#include "engine/ip/IPContext.h"

// Passes beyond this count are not run: the count comes from the settings.
constexpr int32_t kMaxSmoothingPasses = 16;

void GradientSmoothRaw(IPContext& ctx);
// The same window by window: what the row form is held to.
void GradientSmoothRawReference(IPContext& ctx);

// New centre value of the 5 x 5 window whose rows start at rows[0..4] (column j - 2 each).
int32_t GradientSmoothRB(const uint8_t* const rows[5], double k1, double k2, double r);
int32_t GradientSmoothG(const uint8_t* const rows[5], double k1, double k2, double r);

// The dump file of pass `pass` when the environment names a dump folder (QN_DUMP_DIR), else empty.
std::string VdDumpFile(int32_t pass);
