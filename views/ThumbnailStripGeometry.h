// Where the wizards' strip puts its frames: one row, centred with the instruction bitmap after the
// last frame, between the left part (background edge, scroll tool, gaps) on both sides.
#pragma once

#include <wx/gdicmn.h>

struct ThumbnailStripGeometry
{
    int gap = 6;
    // Left background width + scroll-left tool width + 2 x gap; 0 leaves the strip empty.
    int leftPart = 0;
    wxSize normalFrame;
    wxSize selectedFrame;
    int instructionWidth = 0;
    int toolbarHeight = 0;
    // The thumbnail band below the toolbar (the Left background's height).
    int stripArea = 0;

    long shownCount = 0;
    int firstX = 0;

    // Fits the row into a client width: how many frames show and where the first starts.
    void Layout(int width);
    int FrameTop() const;
    // The shown slot's frame (Normal size).
    wxRect FrameRect(long slot) const;
    // The list index under a point with `firstShown` leading, or -1.
    long HitTest(const wxPoint& point, long firstShown, long count) const;

    static long ScrollLeft(long firstShown, long shown);
    static long ScrollRight(long firstShown, long shown, long count);
    // The first index that shows the last max(n, shown) items.
    static long ShowLast(long count, long n, long shown);
    static bool CanScrollLeft(long firstShown) { return firstShown > 0; }
    static bool CanScrollRight(long firstShown, long shown, long count) { return firstShown + shown < count; }

private:
    int Pitch() const { return gap + selectedFrame.GetWidth(); }
};
