// RGB24 resampling shared by both raw-image engines. Images are packed, 3 bytes a pixel, rows of
// 3 x width bytes without padding, row 0 first; the three bytes of a pixel are treated alike.
// Source and destination are separate caller buffers; the destination holds 3 x dstWidth x
// dstHeight bytes. Sizes of 0 or less and null buffers are refused: nothing is written.
#pragma once
#include <cstdint>

// What IP_ImageResample does: an exact doubling in both directions goes to ImageResampleLanczos,
// every other size to ImageResampleBilinear.
void ImageResample(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                   int dstHeight);

// Exact doubling goes to Upsample2x (fixed-point Lanczos-3), any other size to ResampleLanczos3.
void ImageResampleLanczos(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst,
                          int dstWidth, int dstHeight);

// Top-left aligned bilinear interpolation, truncating. Returns 0 once it has drawn the rows;
// a destination height of 0 or less draws nothing and is returned; other refused sizes give -1.
int ImageResampleBilinear(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst,
                          int dstWidth, int dstHeight);

// The same bytes and result by rows where the processor has AVX2 and the destination is no
// smaller than the source either way (4 pixels wide at least, 16 where AVX-512's byte permutes
// serve); else ImageResampleBilinear itself.
int ImageEnlargeBilinear(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                         int dstHeight);

// The same by rows from a source that makes them as they are needed: source(context, r) returns
// source row r (3 x srcWidth bytes), valid until the next call; rows are asked for once each, in
// order. False, having asked for none and drawn nothing, where that form does not run.
using EnlargeRowSource = const uint8_t* (*)(void* context, int row);
bool ImageEnlargeBilinearRows(EnlargeRowSource source, void* context, int srcWidth, int srcHeight, uint8_t* dst,
                              int dstWidth, int dstHeight);

// Doubling with the fixed-point Lanczos-3 kernels; dst is 2 x srcWidth by 2 x srcHeight.
void Upsample2x(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst);

// General Lanczos-3 resampling over a 7 x 7 window, unnormalised (slow path).
void ResampleLanczos3(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst,
                      int dstWidth, int dstHeight);

double Sinc(double x);
double LanczosWeight(double x);
