// One line of text drawn into a box, shortened with "..." when it is wider than the box.
#pragma once

#include <vector>
#include <wx/string.h>

class wxDC;

// How many leading characters stay before "...": prefixWidths[i] is the width of the first i + 1
// characters, available the box width less the width of "...". At least one character goes with the
// shortening, so a box too narrow even for "..." keeps none.
size_t EllipsizedLength(const std::vector<int>& prefixWidths, int available);

// Draws text at (x, y) into a box of width x height: whole when it fits, else its head and "...";
// centred across when centreH, centred down when centreV, otherwise on the bottom edge. Returns what
// it drew.
wxString EllipsizeText(wxDC& dc, int x, int y, int width, int height, const wxString& text, bool centreH,
                       bool centreV);
