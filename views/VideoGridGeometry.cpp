/*
 * Derives the video grid's rectangles from the thumbnail size and two margins: cells go through
 * the photo grid's rules, strip and title are measured up from the inner bottom, and the player is
 * centred.
 */
#include "views/VideoGridGeometry.h"

#include <algorithm>

ThumbnailGridGeometry VideoGridGeometry::Cells() const
{
    ThumbnailGridGeometry cells;
    cells.thumbnailSize = thumbnailSize;
    cells.betweenThumbsMargin = imageToFrameMargin;
    cells.imageToFrameMargin = 0;
    return cells;
}

int VideoGridGeometry::PlayerWidth() const
{
    return std::max(0, thumbnailSize - 2 * betweenThumbsMargin);
}

int VideoGridGeometry::PlayerVideoHeight() const
{
    // A thumbnail size of 200 with a margin of 5 leaves 200 - 10 - 20 - 30 = 140 for the picture.
    return std::max(0, thumbnailSize - 2 * betweenThumbsMargin - kTitleHeight - kToolsRowHeight);
}

wxRect VideoGridGeometry::InnerRect(const wxRect& cell) const
{
    wxRect inner = cell;
    inner.Deflate(imageToFrameMargin + betweenThumbsMargin);
    inner.width = std::max(0, inner.width);
    inner.height = std::max(0, inner.height);
    return inner;
}

wxRect VideoGridGeometry::StripRect(const wxRect& cell) const
{
    const wxRect inner = InnerRect(cell);
    const int height = kToolsRowHeight - kStripInset;
    // GetBottom() is the last row inside the rectangle, so the + 1 gives the edge just below it.
    return wxRect(inner.x, inner.GetBottom() + 1 - kTitleHeight - height, inner.width, height);
}

wxRect VideoGridGeometry::TitleRect(const wxRect& cell) const
{
    const wxRect inner = InnerRect(cell);
    return wxRect(inner.x, inner.GetBottom() + 1 - kTitleHeight, inner.width, kTitleHeight);
}

wxRect VideoGridGeometry::PlayerRect(const wxRect& cell, bool expanded, int scrollY) const
{
    const int videoHeight = PlayerVideoHeight();
    const int width = PlayerWidth();
    const int x = cell.x + (cell.width - width) / 2;
    int y = cell.y + (cell.height - kTitleHeight - kToolsRowHeight - videoHeight) / 2 - scrollY;
    // The collapsed player drops by the picture height, which keeps its tools row in the same
    // place in both states.
    if (!expanded)
        y += videoHeight;
    return wxRect(x, y, width, expanded ? videoHeight + kToolsRowHeight : kToolsRowHeight);
}
