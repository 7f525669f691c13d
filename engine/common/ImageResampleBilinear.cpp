/*
 * Scales an image of three bytes per pixel by blending the four source pixels around each output
 * position. Column positions are tabulated first; each output row then works out its own position
 * and blends along it. Rows are packed without padding, and the two buffers must not overlap,
 * since source rows are read again after output is written.
 */
#include "engine/common/ImageResample.h"

#include <cstddef>
#include <vector>

#include "engine/common/BilinearPosition.h"

int ImageResampleBilinear(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst,
                          int dstWidth, int dstHeight) {
  // Height is tested before the pointers, so null buffers with height 0 return 0, just as success
  // does.
  if (dstHeight <= 0) return dstHeight;
  if (src == nullptr || dst == nullptr || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0) return -1;

  // Column positions depend only on the column: one division each, computed once per call.
  std::vector<int> colIndex(static_cast<size_t>(dstWidth));
  std::vector<double> colFrac(static_cast<size_t>(dstWidth));
  for (int j = 0; j < dstWidth; ++j)
    BilinearPosition(j, srcWidth, dstWidth, colIndex[static_cast<size_t>(j)], colFrac[static_cast<size_t>(j)]);

  const size_t srcStride = static_cast<size_t>(srcWidth) * 3;
  const size_t dstStride = static_cast<size_t>(dstWidth) * 3;
  for (int i = 0; i < dstHeight; ++i) {
    int y0;
    double fy;
    BilinearPosition(i, srcHeight, dstHeight, y0, fy);
    const uint8_t* top = src + static_cast<size_t>(y0) * srcStride;
    // On the last source row both pointers name the same row, so fy has no effect and nothing past
    // the image is read.
    const uint8_t* bottom = (y0 + 1 < srcHeight) ? top + srcStride : top;
    uint8_t* out = dst + static_cast<size_t>(i) * dstStride;
    for (int j = 0; j < dstWidth; ++j) {
      const int x0 = colIndex[static_cast<size_t>(j)];
      const double fx = colFrac[static_cast<size_t>(j)];
      const size_t left = static_cast<size_t>(x0) * 3;
      const size_t right = (x0 + 1 < srcWidth) ? left + 3 : left;
      for (int b = 0; b < 3; ++b) {
        const double tl = top[left + b], tr = top[right + b];
        const double bl = bottom[left + b], br = bottom[right + b];
        const double v = (1 - fy) * ((1 - fx) * tl + fx * tr) + fy * ((1 - fx) * bl + fx * br);
        // The cast drops the fraction: with fy 0 and fx 0.5, samples 10 and 13 give 11.5, stored
        // as 11.
        out[static_cast<size_t>(j) * 3 + b] = static_cast<uint8_t>(static_cast<int>(v));
      }
    }
  }
  return 0;
}
