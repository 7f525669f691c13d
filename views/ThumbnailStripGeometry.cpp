/*
 * Computes the strip's row from the client width. Layout stores the shown count and the first x,
 * which FrameRect and HitTest then read, so it must run again after a size changes. The scroll
 * helpers are plain index arithmetic and never go below 0.
 */
#include "views/ThumbnailStripGeometry.h"

#include <algorithm>

void ThumbnailStripGeometry::Layout(int width)
{
    shownCount = 0;
    firstX = 0;
    if (leftPart <= 0)
        return;
    // A skin without a Selected frame and no gap would divide by zero.
    if (Pitch() > 0)
        shownCount = std::max(0, (width - 2 * leftPart) / Pitch() - 1);
    // With width 800, leftPart 50, a pitch of 100 and a 100 wide instruction, shownCount is 700 /
    // 100 - 1 = 6 and the row starts at (800 - 600 - 100) / 2 = 50.
    firstX = (width - static_cast<int>(shownCount) * Pitch() - instructionWidth) / 2;
}

int ThumbnailStripGeometry::FrameTop() const
{
    return toolbarHeight + (stripArea - selectedFrame.GetHeight()) / 2;
}

wxRect ThumbnailStripGeometry::FrameRect(long slot) const
{
    return wxRect(firstX + static_cast<int>(slot) * (normalFrame.GetWidth() + gap), FrameTop(),
                  normalFrame.GetWidth(), normalFrame.GetHeight());
}

long ThumbnailStripGeometry::HitTest(const wxPoint& point, long firstShown, long count) const
{
    const int top = FrameTop();
    if (leftPart <= 0 || point.y < top || point.y >= top + selectedFrame.GetHeight())
        return -1;
    if (point.x < firstX || point.x > firstX + static_cast<int>(shownCount) * Pitch() + instructionWidth)
        return -1;
    for (long slot = 0; slot < shownCount && firstShown + slot < count; ++slot) {
        const wxRect frame = FrameRect(slot);
        if (point.x >= frame.GetLeft() && point.x <= frame.GetRight())
            return firstShown + slot;
    }
    return -1;
}

long ThumbnailStripGeometry::ScrollLeft(long firstShown, long shown)
{
    return std::max(0L, firstShown - shown);
}

long ThumbnailStripGeometry::ScrollRight(long firstShown, long shown, long count)
{
    return std::max(0L, std::min(firstShown + shown, count - 1));
}

long ThumbnailStripGeometry::ShowLast(long count, long n, long shown)
{
    // Ten items, n 2 and six shown give 10 - 6 = 4, so the page stays full.
    return std::max(0L, count - std::max(n, shown));
}
