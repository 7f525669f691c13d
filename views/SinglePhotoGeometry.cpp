/*
 * Pure arithmetic for a view of one photo: a whole fit percentage becomes a zoom, the zoom a pixel
 * size, and pixel distances become scroll units. No state is kept, so the functions can be called
 * in any order.
 */
#include "views/SinglePhotoGeometry.h"

#include <algorithm>

namespace SinglePhotoGeometry
{

int FitPercentage(const wxSize& image, const wxSize& client, int fallback)
{
    if (image.x <= 0 || image.y <= 0)
        return fallback;
    const double scale = std::min(static_cast<double>(client.x) / image.x,
                                  static_cast<double>(client.y) / image.y);
    // Truncation rounds the fit down: 3000x2000 in 800x600 gives min(0.267, 0.3), so 26 percent.
    const int percentage = static_cast<int>(100.0 * scale);
    return std::max(1, std::min(kMaxFitPercentage, percentage));
}

wxSize ScaledSize(const wxSize& image, float zoom)
{
    return wxSize(std::max(1, static_cast<int>(image.x * zoom)), std::max(1, static_cast<int>(image.y * zoom)));
}

float SliderScale(const wxSize& image, int sliderMax)
{
    // Widened before multiplying, as the product of two int sides can overflow int.
    const long long pixels = static_cast<long long>(image.x) * image.y;
    if (pixels < 8388608LL)
        return 1.0f;
    // 4000x2250 is 9000000 pixels, so k is 3; a slider maximum of 400 then gives 0.75.
    const int k = pixels < 10485760LL ? 3 : pixels < 15728640LL ? 2 : 1;
    return static_cast<float>(k) * 100.0f / static_cast<float>(std::max(1, sliderMax));
}

wxSize FittedSize(const wxSize& image, const wxSize& client, int sliderMin, int sliderMax)
{
    const int fit = std::max(1, FitPercentage(image, client, sliderMin));
    return ScaledSize(image, static_cast<float>(fit) / 100.0f * SliderScale(image, sliderMax));
}

wxSize ScrollRange(const wxSize& scaled, int margin)
{
    return wxSize((scaled.x + 2 * margin) / kPixelsPerScrollUnit, (scaled.y + 2 * margin) / kPixelsPerScrollUnit);
}

wxPoint PanStart(const wxPoint& start, const wxPoint& last, const wxPoint& now, const wxSize& range)
{
    // Dragging left raises the start: 120 pixels make 2 units, 49 make none.
    const int dx = (last.x - now.x) / kPixelsPerScrollUnit;
    const int dy = (last.y - now.y) / kPixelsPerScrollUnit;
    return wxPoint(std::clamp(start.x + dx, 0, std::max(0, range.x)),
                   std::clamp(start.y + dy, 0, std::max(0, range.y)));
}

}  // namespace SinglePhotoGeometry
