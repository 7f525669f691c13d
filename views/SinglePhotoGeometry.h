// The single photo view's sizes: the zoom that fits, the scaled picture, the scroll range and the
// pan steps, in whole scroll units of 50 pixels.
#pragma once

#include <wx/gdicmn.h>

namespace SinglePhotoGeometry
{
constexpr int kPixelsPerScrollUnit = 50;
constexpr int kMaxFitPercentage = 100;

// The largest whole percentage (at most 100) at which the image fits the client area; at least 1, so
// a very large photo in a small window still gets a picture instead of a zero-sized one. An image
// without pixels gives `fallback`.
int FitPercentage(const wxSize& image, const wxSize& client, int fallback);
// The picture at `zoom`, truncated, and never smaller than one pixel per side.
wxSize ScaledSize(const wxSize& image, float zoom);
// The factor that lets a zoom slider reaching `sliderMax` stand for a few times the actual size of large
// photos: 1 below 8 megapixels.
float SliderScale(const wxSize& image, int sliderMax);
// The picture fitted to the client area, as the zoom that fits gives it with a slider of that minimum
// and maximum.
wxSize FittedSize(const wxSize& image, const wxSize& client, int sliderMin, int sliderMax);
// Scroll units of a picture (with its margin on both sides) that is larger than the client area.
wxSize ScrollRange(const wxSize& scaled, int margin);
// The new view start after the mouse moved from `last` to `now`; each axis stays within [0, range].
wxPoint PanStart(const wxPoint& start, const wxPoint& last, const wxPoint& now, const wxSize& range);
}  // namespace SinglePhotoGeometry
