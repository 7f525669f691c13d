// Quadratic surfaces of a pixel position, a + b u + c v + d u^2 + e v^2, read from the sensor INI
// (white-balance weights, vignetting and colour-shading gains).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ip/IPContext.h"

struct PositionPolynomial {
  double a = 1.0, b = 0.0, c = 0.0, d = 0.0, e = 0.0;
  double At(double u, double v) const { return a + b * u + c * v + d * (u * u) + e * (v * v); }
  // Peak -b / 2d, -c / 2e; a flat direction (d or e 0) has its peak at 0.
  double PeakU() const { return d != 0 ? -b / (2 * d) : 0.0; }
  double PeakV() const { return e != 0 ? -c / (2 * e) : 0.0; }
};

// The set whose five keys are `prefix` + a..e + `suffix` ("CSP_" a "_I"; "Lens_" a ""), from
// `section` of the sensor INI; a takes `defaultA`, b..e `defaultRest` when missing.
PositionPolynomial ReadPolynomial(const std::string& section, const std::string& prefix, const std::string& suffix,
                                  double defaultA, double defaultRest = 0.0);
// CSP_x_<name> of the sensor section ("%d" of SensorId).
PositionPolynomial ReadCspSet(const IPContext& ctx, const std::string& name, double defaultA,
                              double defaultRest = 0.0);
std::string SensorSection(const IPContext& ctx);

// The surface as a row part (a + c v + e v^2, one entry per buffer row) and a column part
// (b u + d u^2, one entry per column) over the half-scale position map; P = row + column.
struct SplitPolynomial {
  std::vector<double> rows, cols;
  double At(int32_t y, int32_t x) const { return rows[static_cast<size_t>(y)] + cols[static_cast<size_t>(x)]; }
};
SplitPolynomial HalfScaleParts(const IPContext& ctx, const PositionPolynomial& p);

// The half-scale position map: u = (x (PH_SensorWidth / 2)) / Width, v likewise.
int64_t HalfScaleU(const IPContext& ctx, int32_t x);
int64_t HalfScaleV(const IPContext& ctx, int32_t y);
