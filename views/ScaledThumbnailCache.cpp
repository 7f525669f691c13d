#include "views/ScaledThumbnailCache.h"

#include <iterator>

const wxBitmap& ScaledThumbnailCache::Get(const ContentItem* item, const wxImage& thumbnail, const wxSize& fitted)
{
    Entry& entry = entries[item];
    entry.paint = paint;
    const bool sameSource = entry.source.IsOk() && entry.source.IsSameAs(thumbnail);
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

void ScaledThumbnailCache::EndPaint(size_t kept)
{
    if (entries.size() <= kept)
        return;
    for (auto entry = entries.begin(); entry != entries.end();)
        entry = entry->second.paint == paint ? std::next(entry) : entries.erase(entry);
}
