/*
 * Lowers the red channel inside a rectangle of an image wherever red clearly outweighs green and
 * blue. Both passes clip the rectangle with VisitedArea and compute each pixel with RedEyeRed from
 * that pixel alone, so they give the same picture and differ only in how many pixels they fetch at
 * once.
 */
#include "photo/RedEyePass.h"

#include <algorithm>

namespace {

// The weights assume 32-bit channels; the top byte of a channel is what they compare and produce.
constexpr double kRedWeight = 0.5133333;
constexpr double kBlueWeight = 0.1933333;
constexpr double kNewRedDivisor = 1.0266666;
constexpr int kByteShift = MAGICKCORE_QUANTUM_DEPTH - 8;

// The part of the rectangle that is visited: inside the image, without its last row and column.
bool VisitedArea(const Magick::Image& image, int& x, int& y, int& width, int& height)
{
    const int columns = static_cast<int>(image.columns());
    const int rows = static_cast<int>(image.rows());
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    // Right and bottom are exclusive. From x = -5 a width of 20 visits columns 0 to 13; a width of
    // 1 visits nothing.
    const int right = std::min(x + width - 1, columns);
    const int bottom = std::min(y + height - 1, rows);
    if (right <= left || bottom <= top)
        return false;
    x = left;
    y = top;
    width = right - left;
    height = bottom - top;
    return true;
}

}  // namespace

Magick::Quantum RedEyeRed(Magick::Quantum red, Magick::Quantum green, Magick::Quantum blue)
{
    const uint32_t weightedRed = static_cast<uint32_t>(red * kRedWeight);
    const uint32_t weightedBlue = static_cast<uint32_t>(blue * kBlueWeight);
    if (weightedRed < green || weightedRed < weightedBlue)
        return red;
    // With top bytes red 200, green 40 and blue 50, the weighted blue byte is 9, and 49 /
    // 1.0266666 gives a new red of 47.
    const double value = ((green >> kByteShift) + (weightedBlue >> kByteShift)) / kNewRedDivisor;
    const uint32_t byte = static_cast<uint32_t>(std::clamp(value, 0.0, 255.0));
    return static_cast<Magick::Quantum>(byte << kByteShift);
}

void RemoveRedEyeByPixel(Magick::Image& image, int x, int y, int width, int height)
{
    image.type(Magick::TrueColorType);
    if (!VisitedArea(image, x, y, width, height))
        return;
    // Copies of a Magick++ image share pixels; this gives the image its own before writing.
    image.modifyImage();
    for (int py = y; py < y + height; ++py) {
        for (int px = x; px < x + width; ++px) {
            Magick::PixelPacket* pixel = image.getPixels(px, py, 1, 1);
            if (!pixel)
                continue;
            pixel->red = RedEyeRed(pixel->red, pixel->green, pixel->blue);
            image.syncPixels();
        }
    }
}

void RemoveRedEyeByRow(Magick::Image& image, int x, int y, int width, int height)
{
    image.type(Magick::TrueColorType);
    if (!VisitedArea(image, x, y, width, height))
        return;
    image.modifyImage();
    for (int py = y; py < y + height; ++py) {
        Magick::PixelPacket* row = image.getPixels(x, py, static_cast<size_t>(width), 1);
        if (!row)
            continue;
        for (int i = 0; i < width; ++i)
            row[i].red = RedEyeRed(row[i].red, row[i].green, row[i].blue);
        // Stores the row before the next getPixels call replaces the buffer.
        image.syncPixels();
    }
}
