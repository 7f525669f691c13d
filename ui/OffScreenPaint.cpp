/*
 * Draws an area into a memory bitmap, copies it to the target in one step and keeps a running
 * pixel total.
 */
#include "ui/OffScreenPaint.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace {
long long pixelsPainted = 0;
}

long long PixelsPaintedOffScreen()
{
    return pixelsPainted;
}

void CountPixelsPaintedOffScreen(long long pixels)
{
    pixelsPainted += pixels;
}

void PaintOffScreen(wxDC& target, const wxRect& area, const std::function<void(wxDC&)>& paint)
{
    if (area.IsEmpty())
        return;
    pixelsPainted += static_cast<long long>(area.width) * area.height;
    wxBitmap canvas(area.width, area.height, 24);
    if (!canvas.IsOk()) {
        paint(target);
        return;
    }
    {
        wxMemoryDC memory(canvas);
        // An area at (40, 10) shifts the origin by (-40, -10), so its corner lands on the canvas's
        // pixel (0, 0).
        memory.SetDeviceOrigin(-area.x, -area.y);
        paint(memory);
        memory.SelectObject(wxNullBitmap);
    }
    target.DrawBitmap(canvas, area.x, area.y, false);
}
