/*
 * Turns item positions into cell rectangles and points back into positions by integer division on
 * the struct's three sizes. Drawing and hit testing agree only when given the same client width,
 * because the column count comes from it.
 */
#include "views/ThumbnailGridGeometry.h"

#include <algorithm>

int ThumbnailGridGeometry::CellSize() const
{
    return std::max(1, thumbnailSize + 2 * betweenThumbsMargin);
}

int ThumbnailGridGeometry::Columns(int clientWidth) const
{
    return std::max(1, clientWidth / CellSize());
}

wxRect ThumbnailGridGeometry::CellRect(long position, int clientWidth) const
{
    const int columns = Columns(clientWidth);
    const int cell = CellSize();
    return wxRect(static_cast<int>(position % columns) * cell, static_cast<int>(position / columns) * cell,
                  cell, cell);
}

wxRect ThumbnailGridGeometry::ThumbnailSquare(long position, int clientWidth) const
{
    return CellRect(position, clientWidth).Deflate(betweenThumbsMargin);
}

int ThumbnailGridGeometry::ContentHeight(long count, int clientWidth) const
{
    if (count <= 0)
        return 0;
    // Rounds up to whole rows: 7 cells in 3 columns give 6 / 3 + 1 = 3.
    const long rows = (count - 1) / Columns(clientWidth) + 1;
    return static_cast<int>(rows * CellSize());
}

long ThumbnailGridGeometry::HitTest(const wxPoint& point, int scrollY, long count, int clientWidth) const
{
    // Tested before dividing, since division rounds towards zero and x = -5 would land in column
    // 0.
    if (point.x < 0 || point.y + scrollY < 0)
        return -1;
    const int cell = CellSize();
    const int columns = Columns(clientWidth);
    // Without this, the leftover space right of the last column would hit the next row's first
    // cell.
    if (point.x / cell >= columns)
        return -1;
    const long position = static_cast<long>((scrollY + point.y) / cell) * columns + point.x / cell;
    if (position >= count)
        return -1;
    return position;
}

bool ThumbnailGridGeometry::IsVisible(const wxRect& rect, const wxPoint& viewStart, const wxSize& client)
{
    return rect.x + rect.width - 1 >= viewStart.x && rect.y + rect.height - 1 >= viewStart.y &&
           viewStart.x + client.x >= rect.x && viewStart.y + client.y >= rect.y;
}

int ThumbnailGridGeometry::KeptScrollStart(int oldStartUnits, int oldVirtualHeight, int newContentHeight)
{
    if (oldVirtualHeight <= 0)
        return 0;
    // Multiplied first, in 64 bits, to avoid overflow: 20 units at height 1000 become 10 at 500.
    return static_cast<int>(static_cast<long long>(oldStartUnits) * newContentHeight / oldVirtualHeight);
}

int ThumbnailGridGeometry::PictureBox() const
{
    return std::max(0, thumbnailSize - 2 * imageToFrameMargin);
}
