/*
 * Measures a line once by its prefix widths, decides from them how much of it fits, and draws the
 * result.
 */
#include "ui/EllipsizeText.h"

#include <wx/dc.h>

size_t EllipsizedLength(const std::vector<int>& prefixWidths, int available)
{
    // Widths {10, 20, 30, 40} with 25 available: two prefixes fit, and one is given up, so 1 is
    // returned. The loop relies on widths that never shrink.
    size_t kept = 0;
    while (kept < prefixWidths.size() && prefixWidths[kept] <= available)
        ++kept;
    return kept > 0 ? kept - 1 : 0;
}

wxString EllipsizeText(wxDC& dc, int x, int y, int width, int height, const wxString& text, bool centreH,
                       bool centreV)
{
    if (text.empty())
        return wxString();
    wxArrayInt widths;
    dc.GetPartialTextExtents(text, widths);
    const wxString dots = wxT("...");
    wxCoord dotsWidth = 0;
    wxCoord dotsHeight = 0;
    dc.GetTextExtent(dots, &dotsWidth, &dotsHeight);

    wxString shown = text;
    const int fullWidth = widths.empty() ? 0 : widths.back();
    if (fullWidth <= width) {
        if (centreH)
            x += (width - fullWidth) / 2;
    } else {
        const int available = width - dotsWidth;
        const std::vector<int> prefixes(widths.begin(), widths.end());
        const size_t kept = EllipsizedLength(prefixes, available);
        shown = text.Left(kept) + dots;
        // Centres head and dots together: a box of 35 with dots of 10 leaves 25, a head of 10
        // leaves 15, so x moves by 7.
        if (centreH)
            x += (available - (kept > 0 ? prefixes[kept - 1] : 0)) / 2;
    }
    y += centreV ? (height - dotsHeight) / 2 : height - dotsHeight - 1;
    dc.DrawText(shown, x, y);
    return shown;
}
