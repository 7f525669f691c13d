/*
 * Scales packed images of three bytes per pixel, choosing the method by the size ratio.
 * ImageResample sends an exact doubling of both axes through ImageResampleLanczos to the
 * fixed-point Upsample2x, and other sizes to the bilinear scaler. ResampleLanczos3 works in
 * doubles and serves the other ratios when ImageResampleLanczos is called directly. Source and
 * output must not overlap, because source rows are read again after output rows have been written.
 */
#include "engine/common/ImageResample.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// Fixed-point Lanczos-3 weights of the half-pixel positions, scale 2^20; each kernel sums to 2^20.
constexpr int32_t kHalf[6] = {25498, -141657, 640447, 640447, -141657, 25498};
// The entries are not plain products of two kHalf weights: 640447 squared over 2^20 is about
// 391171, while the centre here is 390507. Replacing the table by a horizontal and a vertical
// kHalf pass would therefore change output bytes.
constexpr int32_t kCross[6][6] = {
    {620, -3444, 15501, 15501, -3444, 620},
    {-3444, 19137, -86117, -86117, 19137, -3444},
    {15501, -86117, 390507, 390507, -86117, 15501},
    {15501, -86117, 390507, 390507, -86117, 15501},
    {-3444, 19137, -86117, -86117, 19137, -3444},
    {620, -3444, 15501, 15501, -3444, 620},
};

inline uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Arithmetic shift that rounds toward minus infinity, written so it does not depend on how the
// compiler shifts negative numbers.
inline int32_t FloorShift20(int32_t v) {
  // Adding 1 before negating keeps INT32_MIN from overflowing. For v = -1 the shift gives 0 and
  // the result is -1; for v = -1048577 it gives 1 and the result is -2.
  return v >= 0 ? (v >> 20) : -static_cast<int32_t>((static_cast<uint32_t>(-(v + 1)) >> 20) + 1);
}

bool SizesUsable(const uint8_t* src, int srcWidth, int srcHeight, const uint8_t* dst, int dstWidth,
                 int dstHeight) {
  return src != nullptr && dst != nullptr && srcWidth > 0 && srcHeight > 0 && dstWidth > 0 &&
         dstHeight > 0;
}

bool IsExactDoubling(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
  // The products are 64-bit because twice a large int width would overflow. Both axes must double:
  // 100 x 50 to 200 x 100 qualifies, 200 x 101 does not.
  return static_cast<int64_t>(dstWidth) == 2 * static_cast<int64_t>(srcWidth) &&
         static_cast<int64_t>(dstHeight) == 2 * static_cast<int64_t>(srcHeight);
}

}  // namespace

double Sinc(double x) {
  const double pi = 3.141592653589793;
  // The limit at zero, where the formula below would divide zero by zero.
  if (x == 0.0) return 1.0;
  return std::sin(pi * x) / (pi * x);
}

double LanczosWeight(double x) {
  if (x < -3 || x > 3) return 0.0;
  return Sinc(x) * Sinc(x / 3);
}

void Upsample2x(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst) {
  // The output size is implied, so the source size stands in for it in the check. The caller must
  // provide 12 * srcWidth * srcHeight bytes at dst.
  if (!SizesUsable(src, srcWidth, srcHeight, dst, srcWidth, srcHeight)) return;
  const int w = srcWidth, h = srcHeight;
  const size_t sStride = static_cast<size_t>(w) * 3;
  const size_t dStride = static_cast<size_t>(w) * 6;
  auto S = [&](int r, int c) { return src + static_cast<size_t>(r) * sStride + static_cast<size_t>(c) * 3; };
  auto D = [&](int r, int c) { return dst + static_cast<size_t>(r) * dStride + static_cast<size_t>(c) * 3; };

  // Every source pixel makes the 2 x 2 block at (2r, 2c). The block kinds below only read inside
  // the source for any size: the kernel needs rows r-2..r+3 and columns c-2..c+3, the averages
  // need r+1 and c+1, and the edge kinds take over where those do not exist.
  for (int r = 0; r < h; ++r) {
    const bool lastRow = (r == h - 1);
    const bool interiorRow = !lastRow && r >= 2 && r <= h - 4;
    for (int c = 0; c < w; ++c) {
      uint8_t* d00 = D(2 * r, 2 * c);
      uint8_t* d01 = d00 + 3;
      uint8_t* d10 = D(2 * r + 1, 2 * c);
      uint8_t* d11 = d10 + 3;
      const uint8_t* s = S(r, c);
      // The order of the branches matters: taking the last row and then the last column first lets
      // the later branches read row r + 1, and the final one column c + 1, without a test of their
      // own.
      if (lastRow) {
        const uint8_t* right = (c + 1 < w) ? S(r, c + 1) : s;
        for (int b = 0; b < 3; ++b) {
          const uint8_t half = (c + 1 < w) ? static_cast<uint8_t>((s[b] + right[b]) >> 1) : s[b];
          d00[b] = d10[b] = s[b];
          d01[b] = d11[b] = half;
        }
      } else if (c == w - 1) {
        const uint8_t* below = S(r + 1, c);
        for (int b = 0; b < 3; ++b) {
          d00[b] = d01[b] = s[b];
          d10[b] = d11[b] = static_cast<uint8_t>((s[b] + below[b]) >> 1);
        }
      } else if (interiorRow && c == 1) {
        const uint8_t* below = S(r + 1, c);
        for (int b = 0; b < 3; ++b) {
          d00[b] = d01[b] = s[b];
          d10[b] = d11[b] = static_cast<uint8_t>((s[b] + below[b]) >> 1);
        }
      } else if (interiorRow && c >= 2 && c <= w - 4) {
        for (int b = 0; b < 3; ++b) {
          // 32 bits are enough: the absolute weights of kCross add up to 2481552, which times 255
          // is about 633 million, and those of kHalf add up to less.
          int32_t horizontal = 0, vertical = 0, cross = 0;
          for (int k = 0; k < 6; ++k) {
            horizontal += kHalf[k] * S(r, c - 2 + k)[b];
            vertical += kHalf[k] * S(r - 2 + k, c)[b];
          }
          for (int i = 0; i < 6; ++i) {
            const uint8_t* row = S(r - 2 + i, c - 2);
            for (int k = 0; k < 6; ++k) cross += kCross[i][k] * row[k * 3 + b];
          }
          d00[b] = s[b];
          // The negative weights can push a sum out of byte range. A lone 255 under the second tap
          // gives -34.4, floored to -35 and clamped to 0; 255 under just the two middle taps gives
          // 311, clamped to 255. A flat area keeps its value exactly, since the weights sum to
          // 2^20.
          d01[b] = ClampByte(FloorShift20(horizontal));
          d10[b] = ClampByte(FloorShift20(vertical));
          d11[b] = ClampByte(FloorShift20(cross));
        }
      } else {
        const uint8_t* right = S(r, c + 1);
        const uint8_t* below = S(r + 1, c);
        const uint8_t* diagonal = S(r + 1, c + 1);
        for (int b = 0; b < 3; ++b) {
          d00[b] = s[b];
          d01[b] = static_cast<uint8_t>((s[b] + right[b]) >> 1);
          d10[b] = static_cast<uint8_t>((s[b] + below[b]) >> 1);
          d11[b] = static_cast<uint8_t>((s[b] + right[b] + below[b] + diagonal[b]) >> 2);
        }
      }
    }
  }
}

void ResampleLanczos3(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                      int dstHeight) {
  if (!SizesUsable(src, srcWidth, srcHeight, dst, dstWidth, dstHeight)) return;
  // The weights depend only on the fraction of the column (and of the row), so they are taken
  // once per column and row; each tap still multiplies the same two doubles.
  struct Taps {
    int index[7];
    double weight[7];
  };
  auto makeTaps = [](int dstSize, int srcSize) {
    std::vector<Taps> taps(static_cast<size_t>(dstSize));
    for (int j = 0; j < dstSize; ++j) {
      // Going through double first keeps j * srcSize from overflowing int.
      const double pos = static_cast<double>(j) * srcSize / dstSize;
      const double frac = pos - static_cast<int>(pos);
      Taps& t = taps[static_cast<size_t>(j)];
      for (int k = -3; k <= 3; ++k) {
        // Taps past an edge repeat the edge pixel. Scaling 3 pixels to 2, column 1 has pos 1.5,
        // and its seven taps read 0, 0, 0, 1, 2, 2, 2. The span stays seven source pixels whatever
        // the ratio.
        int index = static_cast<int>(pos + k);
        if (index < 0) index = 0;
        if (index > srcSize - 1) index = srcSize - 1;
        t.index[k + 3] = index;
        t.weight[k + 3] = frac;  // the fraction; each axis takes its own weight below
      }
    }
    return taps;
  };
  std::vector<Taps> cols = makeTaps(dstWidth, srcWidth);
  std::vector<Taps> rows = makeTaps(dstHeight, srcHeight);
  // Each slot is read as the fraction and overwritten by its weight, so these two loops may run
  // only once over the tables. With fraction 0.5 the tap k = -3 lies at -3.5, outside the kernel,
  // and gets weight 0.
  for (Taps& t : cols)
    for (int k = -3; k <= 3; ++k) t.weight[k + 3] = LanczosWeight(k - t.weight[k + 3]);
  for (Taps& t : rows)
    for (int m = -3; m <= 3; ++m) t.weight[m + 3] = LanczosWeight(t.weight[m + 3] - m);

  const size_t sStride = static_cast<size_t>(srcWidth) * 3;
  for (int i = 0; i < dstHeight; ++i) {
    const Taps& ty = rows[static_cast<size_t>(i)];
    uint8_t* out = dst + static_cast<size_t>(i) * dstWidth * 3;
    for (int j = 0; j < dstWidth; ++j) {
      const Taps& tx = cols[static_cast<size_t>(j)];
      double sum[3] = {0, 0, 0};
      // Floating-point sums depend on their order, and the result is truncated afterwards, so
      // swapping these loops could change an output byte.
      for (int k = 0; k < 7; ++k) {
        const uint8_t* column = src + static_cast<size_t>(tx.index[k]) * 3;
        for (int m = 0; m < 7; ++m) {
          const uint8_t* p = column + static_cast<size_t>(ty.index[m]) * sStride;
          const double weight = tx.weight[k] * ty.weight[m];
          sum[0] += p[0] * weight;
          sum[1] += p[1] * weight;
          sum[2] += p[2] * weight;
        }
      }
      for (int b = 0; b < 3; ++b) {
        const double v = sum[b];
        // The clamp must come before the narrowing, because converting an out-of-range double to
        // an integer is undefined. Values in range lose their fraction.
        out[static_cast<size_t>(j) * 3 + b] =
            static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v)));
      }
    }
  }
}

void ImageResampleLanczos(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst,
                          int dstWidth, int dstHeight) {
  if (!SizesUsable(src, srcWidth, srcHeight, dst, dstWidth, dstHeight)) return;
  if (IsExactDoubling(srcWidth, srcHeight, dstWidth, dstHeight))
    Upsample2x(src, srcWidth, srcHeight, dst);
  else
    ResampleLanczos3(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
}

void ImageResample(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                   int dstHeight) {
  if (!SizesUsable(src, srcWidth, srcHeight, dst, dstWidth, dstHeight)) return;
  // The bilinear scaler's return value can be dropped here, since the check above has already
  // ruled out its error cases.
  if (IsExactDoubling(srcWidth, srcHeight, dstWidth, dstHeight))
    ImageResampleLanczos(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
  else
    ImageResampleBilinear(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
}
