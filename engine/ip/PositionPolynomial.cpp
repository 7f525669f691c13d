/*
 * Reads the coefficients of position surfaces from the current sensor INI and evaluates them over
 * an image. Pixel positions are first mapped to half the sensor's size, so one set of coefficients
 * serves different image sizes. The INI path must have been chosen before a set is read.
 */
#include "engine/ip/PositionPolynomial.h"

#include <cstdio>

#include "engine/ip/EngineState.h"
#include "engine/ip/SettingsReaders.h"

PositionPolynomial ReadPolynomial(const std::string& section, const std::string& prefix, const std::string& suffix,
                                  double defaultA, double defaultRest) {
  const std::string& file = Engine().SensorIniPath;
  auto key = [&](char letter) { return prefix + letter + suffix; };
  PositionPolynomial p;
  p.a = ReadIniReal(section, key('a').c_str(), defaultA, file);
  p.b = ReadIniReal(section, key('b').c_str(), defaultRest, file);
  p.c = ReadIniReal(section, key('c').c_str(), defaultRest, file);
  p.d = ReadIniReal(section, key('d').c_str(), defaultRest, file);
  p.e = ReadIniReal(section, key('e').c_str(), defaultRest, file);
  return p;
}

std::string SensorSection(const IPContext& ctx) { return std::to_string(ctx.Info->SensorId); }

PositionPolynomial ReadCspSet(const IPContext& ctx, const std::string& name, double defaultA, double defaultRest) {
  return ReadPolynomial(SensorSection(ctx), "CSP_", "_" + name, defaultA, defaultRest);
}

int64_t HalfScaleU(const IPContext& ctx, int32_t x) {
  const int32_t w = ctx.Info->Width;
  // The product is formed in 64 bits and the division drops the fraction: with a sensor width of
  // 640 and an image width of 1280, x = 101 gives 101 * 320 / 1280 = 25.
  return w > 0 ? (int64_t(x) * (ctx.PH_SensorWidth / 2)) / w : 0;
}

int64_t HalfScaleV(const IPContext& ctx, int32_t y) {
  const int32_t h = ctx.Info->Height;
  return h > 0 ? (int64_t(y) * (ctx.PH_SensorHeight / 2)) / h : 0;
}

// A width or height that is not positive leaves its part empty, so At must not be called then.
SplitPolynomial HalfScaleParts(const IPContext& ctx, const PositionPolynomial& p) {
  const int32_t w = ctx.Info->Width > 0 ? ctx.Info->Width : 0, h = ctx.Info->Height > 0 ? ctx.Info->Height : 0;
  SplitPolynomial s;
  s.cols.resize(static_cast<size_t>(w));
  s.rows.resize(static_cast<size_t>(h));
  for (int32_t x = 0; x < w; ++x) {
    const int64_t u = HalfScaleU(ctx, x);
    s.cols[static_cast<size_t>(x)] = p.b * double(u) + p.d * double(u * u);
  }
  for (int32_t y = 0; y < h; ++y) {
    const int64_t v = HalfScaleV(ctx, y);
    // The constant a goes into the row part alone, so that the sum of row and column counts it
    // once.
    s.rows[static_cast<size_t>(y)] = p.a + p.c * double(v) + p.e * double(v * v);
  }
  return s;
}
