// Turning packed pixels the way an Exif Orientation value (1-8) says the stored picture must be turned to
// stand upright. Header only: the photo views (over toolkit images) and the movie timeline (over decoded
// frames) turn with this one routine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qnimage {

constexpr int kOrientationUpright = 1;

// Orientations 5-8 turn a quarter: the upright picture is as wide as the stored one is high.
inline bool TurnSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Writes the width x height picture at src (rows of srcStride bytes, pixelBytes a pixel) turned upright into
// dst (rows of dstStride bytes), which is height x width when the turn swaps sides. A value outside 1-8
// copies as it is.
inline void TurnPixels(const uint8_t* src, int width, int height, size_t srcStride, int pixelBytes, int orientation,
                       uint8_t* dst, size_t dstStride)
{
    const bool swaps = TurnSwapsSides(orientation);
    const int outWidth = swaps ? height : width;
    const int outHeight = swaps ? width : height;
    const size_t bytes = static_cast<size_t>(pixelBytes);
    for (int y = 0; y < outHeight; ++y) {
        uint8_t* out = dst + static_cast<size_t>(y) * dstStride;
        for (int x = 0; x < outWidth; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = width - 1 - x; break;                           // mirrored left to right
            case 3: sx = width - 1 - x; sy = height - 1 - y; break;      // half a turn
            case 4: sy = height - 1 - y; break;                          // mirrored top to bottom
            case 5: sx = y; sy = x; break;                               // mirrored along the main diagonal
            case 6: sx = y; sy = height - 1 - x; break;                  // a quarter turn clockwise
            case 7: sx = width - 1 - y; sy = height - 1 - x; break;      // mirrored along the other diagonal
            case 8: sx = width - 1 - y; sy = x; break;                   // a quarter turn anticlockwise
            default: break;
            }
            std::memcpy(out + static_cast<size_t>(x) * bytes, src + static_cast<size_t>(sy) * srcStride +
                                                                   static_cast<size_t>(sx) * bytes,
                        bytes);
        }
    }
}

}  // namespace qnimage
