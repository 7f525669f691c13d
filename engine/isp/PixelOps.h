// Small pieces the colour stages share: pixel counts, byte quantisation of reals, and passing
// the RGB24 image through byte tables.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/isp/IspContext.h"

inline size_t PixelCount(const ISPContext& ctx) {
  if (ctx.Width <= 0 || ctx.Height <= 0) return 0;
  return static_cast<size_t>(ctx.Width) * static_cast<size_t>(ctx.Height);
}

// 0 for x <= 0, 255 for x >= 255, else trunc(x); NaN gives 0 and infinities their bound.
inline uint8_t QuantiseByte(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= 255.0) return 255;
  return static_cast<uint8_t>(x);
}

// trunc(x) limited to the 64-bit range, NaN giving 0: safe for any real a setting produces.
inline int64_t TruncToInt64(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9.2e18) return INT64_C(9200000000000000000);
  if (x <= -9.2e18) return -INT64_C(9200000000000000000);
  return static_cast<int64_t>(x);
}

inline uint8_t ClampByte64(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Bytes 0 .. n - 1 through `table`.
void MapBytes(uint8_t* p, size_t n, const uint8_t table[256]);
// Every byte of every pixel through `table`.
void MapImageBytes(ISPContext& ctx, const uint8_t table[256]);
// Byte 0 through `blue`, byte 1 through `green`, byte 2 through `red`.
void MapImageChannels(ISPContext& ctx, const uint8_t blue[256], const uint8_t green[256],
                      const uint8_t red[256]);
// Byte c of each of the n B, G, R pixels into planes[c].
void SplitPlanes(const uint8_t* bgr, size_t n, uint8_t* const planes[3]);
// T[j] = j - k for j > k, else 0, limited to 0-255 (a negative k raises the codes).
void SubtractionTable(int64_t k, uint8_t table[256]);
