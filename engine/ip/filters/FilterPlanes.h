// Conversions between the first engine's packed B, G, R image and the planes its filters work on,
// and the frame every filter of the noise passes shares. Coefficients, the order of the sums and
// the truncations are fixed: the filters are defined on these exact bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/ip/IPContext.h"

// red[i], green[i], blue[i] = bytes 2, 1, 0 of pixel i. A count of 0 or less does nothing. The
// reference goes pixel by pixel; the other form by byte shuffles where the processor has them.
void SplitRGBPlanes(const uint8_t* src, int32_t n, uint8_t* red, uint8_t* green, uint8_t* blue);
void SplitRGBPlanesReference(const uint8_t* src, int32_t n, uint8_t* red, uint8_t* green, uint8_t* blue);
// (0.59 G + 0.30 R) + 0.11 B, limited and truncated.
void ComputeLuma(const uint8_t* src, int32_t n, uint8_t* dst);
// ComputeLuma's bytes from the split planes, in lanes where the processor has AVX-512.
void ComputeLumaFromPlanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t n, uint8_t* dst);
// (B + 2 G + R) >> 2.
void ComputeLumaApprox(const uint8_t* src, int32_t n, uint8_t* dst);
// The luma of ComputeLuma in a plane of (w + 2p) x (h + 2p) with a mirrored margin of p
// (reflection without repeating the edge). Needs 0 <= p < w and p < h; otherwise nothing is written.
void ComputeLumaPadded(const uint8_t* src, int32_t w, int32_t h, int32_t p, uint8_t* dst);
// Y = (0.59 G + 0.11 B) + 0.30 R truncated; the differences R - Y and B - Y.
void SplitLumaColourDiff(int32_t w, int32_t h, const uint8_t* src, uint8_t* luma, int16_t* dr, int16_t* db);
// R = Y + dR, B = Y + dB limited; G = (Y - (0.11 B + 0.30 R)) / 0.59, truncated and limited.
void MergeLumaColourDiff(int32_t w, int32_t h, uint8_t* dst, const uint8_t* luma, const int16_t* dr, const int16_t* db);

// Reflection about the first and last sample without repeating it: -1 -> 1, n -> n - 2.
inline int32_t Reflect(int32_t c, int32_t n) { return c < 0 ? -c : (c >= n ? 2 * n - c - 2 : c); }

// The image of the current call and its three scratch planes, which the filter fills from the
// image when it is made (the planes of the context, or storage of its own where they are unset).
class FilterFrame {
 public:
  explicit FilterFrame(IPContext& ctx, bool split = true);
  FilterFrame(const FilterFrame&) = delete;
  FilterFrame& operator=(const FilterFrame&) = delete;
  ~FilterFrame();
  void Split();
  void SplitGreen();                  // the green plane alone
  void SplitAndCopy(uint8_t* copy);  // the planes, and the image's 3 n bytes to copy in the same pass
  int32_t w, h;
  size_t n;
  uint8_t* rgb;
  uint8_t *red, *green, *blue;

 private:
  uint8_t* own_ = nullptr;
};

// The forms of a filter with a row form: the per-pixel reference, which the row form is held to
// byte for byte, and the row form on the x86-64 baseline or with AVX2 (the baseline's where the
// processor lacks it, or where the filter has no AVX2 form).
enum class FilterForm { kReference, kBaseline, kAvx2 };

// Smoothing parameters of the pass in force, as the filters read them.
struct SmoothingParams {
  double sigma, radius, maxDiff;
};
inline SmoothingParams CurrentSmoothing(const IPContext& ctx) {
  return {ctx.PH_SmoothSigma, ctx.PH_SmoothRadius, ctx.PH_SmoothMaxDiff};
}

