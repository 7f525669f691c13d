// Where the video grid puts its cells, the duration strip of a cell and its small player. Cells are
// the thumbnail square with the image-to-frame margin on each side; rows, columns and hits follow the
// photo grid's rules (ThumbnailGridGeometry). Rectangles are in unscrolled window coordinates.
#pragma once

#include <wx/gdicmn.h>

#include "views/ThumbnailGridGeometry.h"

struct VideoGridGeometry
{
    static constexpr int kToolsRowHeight = 30;
    static constexpr int kTitleHeight = 20;
    static constexpr int kStripInset = 10;

    int thumbnailSize = ThumbnailGridGeometry::kDefaultThumbnailSize;
    int betweenThumbsMargin = ThumbnailGridGeometry::kDefaultBetweenThumbsMargin;
    int imageToFrameMargin = ThumbnailGridGeometry::kDefaultImageToFrameMargin;

    // The photo grid's cell rules with this grid's cell margin.
    ThumbnailGridGeometry Cells() const;
    int CellWidth() const { return Cells().CellSize(); }
    int CellHeight() const { return Cells().CellSize(); }
    int Columns(int clientWidth) const { return Cells().Columns(clientWidth); }
    wxRect CellRect(long position, int clientWidth) const { return Cells().CellRect(position, clientWidth); }
    long HitTest(const wxPoint& point, int scrollY, long count, int clientWidth) const
    {
        return Cells().HitTest(point, scrollY, count, clientWidth);
    }
    int ContentHeight(long count, int clientWidth) const { return Cells().ContentHeight(count, clientWidth); }

    int PlayerWidth() const;
    // The picture of the expanded player; never below zero.
    int PlayerVideoHeight() const;
    // The cell less both margins: frame inside, where the strip, the picture and the name go.
    wxRect InnerRect(const wxRect& cell) const;
    // The duration strip: across the inner rectangle, 20 high, ending the title height above its bottom.
    wxRect StripRect(const wxRect& cell) const;
    wxRect TitleRect(const wxRect& cell) const;
    // Where the small player stands over a cell, in client coordinates for the scroll offset.
    wxRect PlayerRect(const wxRect& cell, bool expanded, int scrollY) const;
};
