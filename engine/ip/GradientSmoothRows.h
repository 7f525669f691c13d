// The gradient-selective smoothing a row at a time, byte for byte the window forms.
#pragma once
#include <cstdint>

// True when the row form runs here for rows of width w and these settings.
bool GradientSmoothRowFits(int32_t w, double k1, double k2, double r);
// Columns 2 .. w - 3 of the row whose five rows (i - 2 .. i + 2, unchanged) start at rows[k];
// green sites where the column's parity is greenParity.
void GradientSmoothRow(const uint8_t* const rows[5], int32_t w, int greenParity, double k1, double k2, double r,
                       uint8_t* out);
