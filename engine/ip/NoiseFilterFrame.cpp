/*
 * Supplies a table weight and a nine-value median, keeping no state.
 */
#include "engine/ip/NoiseFilterFrame.h"

#include <cmath>

double GaussWeight(double d, double s) {
  const double e = d * d / (2 * s * s);
  // With s = 0 the exponent is infinite or NaN, so the comparison fails.
  return e < 10 ? std::exp(-e) : 0.0;
}

int32_t Median9(int32_t v[9]) {
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 9; ++j)
      if (v[j] < v[i]) {
        const int32_t t = v[i];
        v[i] = v[j];
        v[j] = t;
      }
  return v[4];
}
