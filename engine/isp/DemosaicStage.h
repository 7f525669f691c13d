// Stage 6 of the script: raw Bayer plane to the B, G, R plane, by the method that "CI" names.
#pragma once
#include <cstdint>

#include "engine/isp/IspContext.h"

void DemosaicStage(ISPContext& ctx, int32_t processingMode);

// The forms of a row loop held to its per-pixel reference byte for byte: that reference, and the
// row form on the x86-64 baseline or with AVX2 (the baseline's where the processor lacks it).
// Callers outside the tests take the fastest.
enum class TwoPassForm { kReference, kBaseline, kAvx2 };

// Fills every pixel within `band` pixels of an edge by plain bilinear interpolation, neighbours
// outside the frame taken through MirrorPixelIndex. Records the frame size for it.
void DemosaicBorderFill(ISPContext& ctx, int band);
// The border fill in the given form: its per-pixel reference (DemosaicBorderFillReference) or its
// rows, whose full rows go a lane block at a time on frames of at least two blocks.
void DemosaicBorderFill(ISPContext& ctx, int band, TwoPassForm form);
// The same without the side columns of the rows between the full ones (`band` to height - band - 1):
// the full rows at the top and bottom only, for a method that fills those columns itself.
void DemosaicBorderFillFullRows(ISPContext& ctx, int band, TwoPassForm form);
void DemosaicBorderFillReference(ISPContext& ctx, int band);

// Index (row' x Width + column') of a position reflected once at the frame edges, the edge pixel
// not repeated (row -1 reads row 1, row Height reads row Height - 2), against the frame the last
// border fill recorded. Frames of one row or column clamp instead of reflecting.
int64_t MirrorPixelIndex(int row, int column);

// The demosaic methods; each writes its part of Rgb and leaves the rest as the border fill left it.
void IspDemosaicMethod0(ISPContext& ctx);
void IspDemosaicMethod1(ISPContext& ctx);
// True where method 1's rows can also fill the pixels within two of an edge, as the border fill
// would (even widths of at least 34, heights of at least 5, with AVX2); `border` asks them to, in
// place of the border fill.
bool IspDemosaicMethod1FillsBorder(const ISPContext& ctx);
void IspDemosaicMethod1(ISPContext& ctx, bool border);
// Method 1's interior alone (rows and columns 2 .. size - 3), frames of at least 5 x 5;
// `reference` takes the per-pixel form that the row loop is held to byte for byte.
void IspDemosaicMethod1Interior(const uint8_t* raw, uint8_t* rgb, int width, int height, int phase, bool reference);
void DemosaicMethod2(ISPContext& ctx);
void DemosaicMethod3(ISPContext& ctx);
// Method 3's interior alone (rows and columns 2 .. size - 3); `reference` takes the per-pixel form
// that the row loop is held to byte for byte.
void DemosaicMethod3Interior(const uint8_t* raw, uint8_t* rgb, int width, int height, int phase, bool reference);
void DemosaicMethod4(ISPContext& ctx);
void IspDemosaicMethod5(ISPContext& ctx);
void IspDemosaicMethod6(ISPContext& ctx);
void IspDemosaicMethod7(ISPContext& ctx);
void IspDemosaicMethod8(ISPContext& ctx);
void IspDemosaicMethod9(ISPContext& ctx);

// Methods 0 and 6-9's two passes in the given form.
void IspDemosaicTwoPass(ISPContext& ctx, int method, TwoPassForm form);
// The row form's n / 12 toward zero, for |n| <= 1020.
int16_t TwoPassTwelfth(int16_t n);
