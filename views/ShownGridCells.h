// Which item each cell of a grid showed when it was last painted, for the scroll position, the columns, the
// cell size and the height of that paint: a change of the list then repaints only the cells that would
// show otherwise. (The width counts only through the columns: the toolkit tells a narrower one while a
// scroll bar is being added than the paint that follows gets.)
#pragma once

#include <algorithm>
#include <vector>

#include <wx/gdicmn.h>

class ContentItem;

class ShownGridCells
{
public:
    // A paint at another place or size starts the record again: what the cells show moved.
    void StartPaint(const wxPoint& viewStart, int columnCount, int clientHeight, int cellSize)
    {
        if (IsFor(viewStart, columnCount, clientHeight, cellSize))
            return;
        items.clear();
        start = viewStart;
        columns = columnCount;
        height = clientHeight;
        cell = cellSize;
        valid = true;
    }
    bool IsFor(const wxPoint& viewStart, int columnCount, int clientHeight, int cellSize) const
    {
        return valid && viewStart == start && columnCount == columns && clientHeight == height && cellSize == cell;
    }
    void Drew(long position, const ContentItem* item)
    {
        if (position < 0)
            return;
        if (static_cast<size_t>(position) >= items.size())
            items.resize(static_cast<size_t>(position) + 1, nullptr);
        items[static_cast<size_t>(position)] = item;
    }
    // The item the position's cell showed, null for none.
    const ContentItem* At(long position) const
    {
        return position >= 0 && static_cast<size_t>(position) < items.size() ? items[static_cast<size_t>(position)]
                                                                               : nullptr;
    }
    // One past the last position that showed an item.
    long End() const { return static_cast<long>(items.size()); }
    void Clear()
    {
        items.clear();
        valid = false;
    }

private:
    std::vector<const ContentItem*> items;
    wxPoint start;
    int columns = 0;
    int height = 0;
    int cell = 0;
    bool valid = false;
};
