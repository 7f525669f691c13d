// What the first engine's filters share: the Gaussian weight of their tables and the median of
// nine values.
#pragma once
#include <cstdint>

// exp(-d^2 / 2 s^2), cut to 0 from an exponent of 10 on (and for s = 0).
double GaussWeight(double d, double s);

// The median (fifth smallest) of nine values; orders the first five positions of the array by
// repeated selection, so the caller's array is reordered.
int32_t Median9(int32_t v[9]);
