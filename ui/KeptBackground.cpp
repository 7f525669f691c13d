/*
 * Keeps a drawn background as a bitmap and answers later paints by copying from it, calling `draw`
 * again only when the bitmap is absent or its size differs.
 */
#include "ui/KeptBackground.h"

#include <wx/dcmemory.h>
#include <wx/region.h>

#include "ui/OffScreenPaint.h"

namespace {
long drawsOfAll = 0;
}

long KeptBackground::DrawsOfAll()
{
    return drawsOfAll;
}

void KeptBackground::Paint(wxDC& target, const wxRect& whole, const wxRegion& parts,
                           const std::function<void(wxDC&)>& draw)
{
    if (whole.IsEmpty() || parts.IsEmpty())
        return;
    if (!kept.IsOk() || kept.GetSize() != whole.GetSize()) {
        kept = wxBitmap(whole.width, whole.height, 24);
        if (!kept.IsOk()) {
            // With no bitmap to keep, this paint is drawn directly and the next one tries again.
            PaintOffScreen(target, parts.GetBox(), draw);
            return;
        }
        wxMemoryDC memory(kept);
        // Lets `draw` use the target's coordinates: with `whole` at (5, 7), the point (5, 7) lands
        // on the bitmap's (0, 0).
        memory.SetDeviceOrigin(-whole.x, -whole.y);
        draw(memory);
        memory.SelectObject(wxNullBitmap);
        ++draws;
        ++drawsOfAll;
    }
    wxMemoryDC source(kept);
    for (wxRegionIterator part(parts); part; ++part) {
        const wxRect area = part.GetRect().Intersect(whole);
        if (area.IsEmpty())
            continue;
        CountPixelsPaintedOffScreen(static_cast<long long>(area.width) * area.height);
        target.Blit(area.x, area.y, area.width, area.height, &source, area.x - whole.x, area.y - whole.y);
    }
}
