/*
 * Returns a thumbnail scaled to a requested size, redoing the work only when the source image or
 * the size has changed.
 */
#include "views/ScaledThumbnailCache.h"

const wxBitmap& ScaledThumbnailCache::Get(const ContentItem* item, const wxImage& thumbnail, const wxSize& fitted)
{
    Entry& entry = entries.Use(item);
    const bool sameSource = entry.source.IsOk() && entry.source.IsSameAs(thumbnail);
    // An entry made for an empty size holds no valid bitmap, so it is reused only for another
    // empty size.
    if (sameSource && (entry.bitmap.IsOk() ? entry.bitmap.GetSize() == fitted : fitted.x <= 0 || fitted.y <= 0))
        return entry.bitmap;
    entry.source = thumbnail;
    if (fitted.x <= 0 || fitted.y <= 0)
        entry.bitmap = wxBitmap();
    else if (thumbnail.GetSize() == fitted)
        entry.bitmap = wxBitmap(thumbnail);
    else
        entry.bitmap = wxBitmap(thumbnail.Scale(fitted.x, fitted.y, quality));
    return entry.bitmap;
}
