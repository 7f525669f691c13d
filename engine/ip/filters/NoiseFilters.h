// The filters of the first engine's noise-reduction table and the ones its edge step calls. Each
// takes the call's context, rewrites the image in place (reading copies, never its own output)
// and reports nothing; a frame too small for a filter's window is left as it is.
#pragma once
#include <cstdint>

#include "engine/ip/IPContext.h"
#include "engine/ip/filters/FilterPlanes.h"

// Medians. The selection routines order the array in place by sweeps of repeated selection.
int32_t Median25(int32_t v[25]);
void MedianSort11(int32_t v[11]);  // element 5 is the median afterwards
void MedianSort13(int32_t v[13]);  // element 6
void MedianRGB(IPContext& ctx);
void MedianRGBCentre3(IPContext& ctx);
void MedianRGBCentre5(IPContext& ctx);
void MedianLuma(IPContext& ctx);
void MedianLumaCentre3(IPContext& ctx);
void MedianLumaCentre5(IPContext& ctx);
// The same over whole planes: what their row forms are held to.
void MedianLumaReference(IPContext& ctx);
void MedianLumaCentre3Reference(IPContext& ctx);
void MedianLumaCentre5Reference(IPContext& ctx);
void MedianRGB5x5(IPContext& ctx);
// The same in a given form (the row form has no AVX2 form of its own).
void MedianRGB5x5(IPContext& ctx, FilterForm form);
void MedianRedBlue(IPContext& ctx);
void MedianGreenCentre5(IPContext& ctx);  // the rank network, values in window order + 4 x centre
// The same a pixel at a time: what the row form is held to.
void MedianGreenCentre5Reference(IPContext& ctx);
// The same on a plane of w x h of its own, into the inner pixels of another.
void MedianGreenCentre5Plane(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst);
void MedianGreenCentre3(IPContext& ctx);
// MedianRedBlue, then MedianGreenCentre5, in one pass over the image (the same bytes, and the same
// planes left behind).
void MedianRedBlueGreenCentre5(IPContext& ctx);
void MedianPlaneCentre5(uint8_t* plane, int32_t width, int32_t height);

// Colour differences G - R, G - B by a median of medians over the 5 x 5 window.
void ColourDiffPseudoMedian(IPContext& ctx);
// The same a pixel at a time: what the row forms are held to.
void ColourDiffPseudoMedianReference(IPContext& ctx);
// Luma by non-local means over blocks, applied to the colours as a gain; the running-sum form
// where it pays.
void BlockNonLocalMeansLuma(IPContext& ctx);
// The same by the reference (per candidate and patch sample) or always by the lane form (the
// baseline and AVX2 forms alike: its lanes follow the CPU level in force); both agree byte for byte.
void BlockNonLocalMeansLuma(IPContext& ctx, FilterForm form);
// A fixed 16-tap kernel, a frame of 3 cut off, and bilinear enlargement back to full size.
void SmoothCropEnlarge(IPContext& ctx);
// The same tap by tap, a pixel at a time: what the row forms are held to.
void SmoothCropEnlargeReference(IPContext& ctx);
// Smoothing along the flattest of four directions.
void SmoothDirectional(IPContext& ctx);
// The same by the definition: each median sorted out of its 13 differences.
void SmoothDirectionalReference(IPContext& ctx);
int32_t Median13Int(int32_t v[13]);
// Means of the neighbours that pass a similarity test.
void SelectiveMeanCross(IPContext& ctx);
void SelectiveMeanWindow(IPContext& ctx);
void SelectiveMeanCurvature(IPContext& ctx);
// The same pixel by pixel: what their row forms are held to.
enum class SelectiveMeanKind { kCross, kWindow, kCurvature };
void SelectiveMeanReference(IPContext& ctx, SelectiveMeanKind kind);
// Local Wiener corrections toward the window mean.
void WienerCross(IPContext& ctx);
void WienerCrossPooledVariance(IPContext& ctx);
void WienerCrossPooledMean(IPContext& ctx);
void WienerSquareMaxVariance(IPContext& ctx);
void WienerGreen(IPContext& ctx);
// The same on a plane of w x h of its own, into the inner pixels of another.
void WienerGreenPlane(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst);
// The same pixel by pixel: what their row forms are held to.
enum class WienerKind { kCross, kCrossPooledVariance, kCrossPooledMean, kSquareMaxVariance, kGreen };
void WienerReference(IPContext& ctx, WienerKind kind);
// Weighted kernels.
void SmoothBilateral(IPContext& ctx);
// The same tap by tap through the band tests: what the fast form is held to.
void SmoothBilateralReference(IPContext& ctx);
void SmoothGaussianRB(IPContext& ctx);
// The same by the double sums at every pixel: what the float row form is held to.
void SmoothGaussianRBReference(IPContext& ctx);
void SmoothGreenBinomial(IPContext& ctx);
// Mean of the 3 x 3 samples within two deviations of the centre.
void SigmaClippedMean(IPContext& ctx);
// The same window by window: what the row forms are held to.
void SigmaClippedMeanReference(IPContext& ctx);
int32_t SigmaClippedMean9(const int32_t v[9]);

// Fixed 3 x 3 kernels on the channels or on the luma.
void BinomialFilterRgb(IPContext& ctx);  // the outermost frame keeps its values
// The same a sum at a time: what its row form is held to.
void BinomialFilterRgbReference(IPContext& ctx);
void PeakFilterRgb(IPContext& ctx);
void BoxFilterRgb(IPContext& ctx);
void BinomialFilterLuma(IPContext& ctx);
void PeakFilterLuma(IPContext& ctx);
void BoxFilterLuma(IPContext& ctx);
void BinomialFilterLumaChroma(IPContext& ctx);
void BinomialFilterGreen(IPContext& ctx);
// The luma ones over whole planes (the luma, the differences, then the merge): what their row
// forms are held to.
void BinomialFilterLumaReference(IPContext& ctx);
void PeakFilterLumaReference(IPContext& ctx);
void BoxFilterLumaReference(IPContext& ctx);
void BinomialFilterLumaChromaReference(IPContext& ctx);

// Gaussian range filters.
void BilateralFilter3x3(IPContext& ctx);
void BilateralFilter5x5(IPContext& ctx);
void GaussPairFilter3x3(IPContext& ctx);
void GaussPairFilter5x5(IPContext& ctx);
void BinomialPairFilter(IPContext& ctx);
void BinomialPairFilterGreen(IPContext& ctx);
void BinomialPairFilterGreenInverse(IPContext& ctx);
void GaussPairFilterRadius(IPContext& ctx);
void GaussDualFilterRadius(IPContext& ctx);
// inv[j] = the first level whose curve value exceeds j, at most 255.
void InverseLevelsCurve(const uint8_t curve[256], uint8_t inv[256]);

// Integer ring-weighted filters; their weights come from the sensor INI's exposure section.
void RingPairFilter3x3(IPContext& ctx);
void RingDualFilter5x5(IPContext& ctx);
void RingPairFilter5x5(IPContext& ctx);
void RingPairFilter7x7(IPContext& ctx);
void RingPairFilter5x5Gamma(IPContext& ctx);

// Translation-averaged wavelet shrinkage of the luma.
void WaveletFilterLuma(IPContext& ctx);
void WaveletDenoise(int32_t w, int32_t h, int32_t levels, const uint8_t* in, uint8_t* out);
// The same bytes by the plain column-at-a-time passes the fast form is held to.
void WaveletDenoiseReference(int32_t w, int32_t h, int32_t levels, const uint8_t* in, uint8_t* out);
