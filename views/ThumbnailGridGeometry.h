// Where the thumbnail grid puts its cells: rows of equal cells from the top left, no outer margin.
// Positions count cells in reading order; all rectangles are in unscrolled window coordinates.
#pragma once

#include <wx/gdicmn.h>

struct ThumbnailGridGeometry
{
    static constexpr int kDefaultThumbnailSize = 160;
    static constexpr int kDefaultBetweenThumbsMargin = 8;
    static constexpr int kDefaultImageToFrameMargin = 8;
    static constexpr int kPixelsPerScrollUnit = 10;

    int thumbnailSize = kDefaultThumbnailSize;
    int betweenThumbsMargin = kDefaultBetweenThumbsMargin;
    int imageToFrameMargin = kDefaultImageToFrameMargin;

    // The cell is the thumbnail square with the margin on every side; a skin that gives no size at
    // all still gets cells of one pixel, so no column count divides by zero.
    int CellSize() const;
    // At least one, however narrow the window.
    int Columns(int clientWidth) const;
    wxRect CellRect(long position, int clientWidth) const;
    // The cell deflated by the between-thumbs margin.
    wxRect ThumbnailSquare(long position, int clientWidth) const;
    // Height of all rows holding `count` cells; 0 for none.
    int ContentHeight(long count, int clientWidth) const;
    // The position under a client point with the view scrolled down by `scrollY` pixels, or -1
    // right of the last column, below the last item or above the top.
    long HitTest(const wxPoint& point, int scrollY, long count, int clientWidth) const;
    // Whether any of the rectangle shows with the view's top left at `viewStart` in a client area.
    static bool IsVisible(const wxRect& rect, const wxPoint& viewStart, const wxSize& client);
    // The vertical start in scroll units that keeps the view's relative place when the content
    // height changes; 0 when there was no content before.
    static int KeptScrollStart(int oldStartUnits, int oldVirtualHeight, int newContentHeight);
    // The picture's box inside the square: the square less the image-to-frame margin on each side,
    // never below zero.
    int PictureBox() const;
};
