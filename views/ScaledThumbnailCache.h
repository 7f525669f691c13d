// The pictures a grid drew at their fitted sizes, so that a repaint blits them instead of scaling
// every shown thumbnail again.
#pragma once

#include <cstddef>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "views/PaintKeptMap.h"

class ContentItem;

class ScaledThumbnailCache
{
public:
    explicit ScaledThumbnailCache(wxImageResizeQuality quality) : quality(quality) {}

    void StartPaint() { entries.StartPaint(); }
    // The thumbnail at `fitted` (not ok for an empty size). An entry is reused only for the same
    // size and the very thumbnail it was made from: it holds that thumbnail's pixels, so neither a
    // freed item's address nor a freed thumbnail's can come back and match it.
    const wxBitmap& Get(const ContentItem* item, const wxImage& thumbnail, const wxSize& fitted);
    // Once more than `kept` pictures are held, drops those the current paint did not draw.
    void EndPaint(size_t kept) { entries.EndPaint(kept); }
    void Clear() { entries.Clear(); }
    size_t GetCount() const { return entries.GetCount(); }

private:
    struct Entry
    {
        wxImage source;
        wxBitmap bitmap;
    };

    wxImageResizeQuality quality;
    PaintKeptMap<Entry> entries;
};
