// The part of a window that a paint event has to draw, rectangle by rectangle. The toolkit's update region
// is only the bounding box of what is invalid: a scroll bar's strip at one edge and a cell at the other
// make it the whole window, and every layer under it is painted and sent to the display again.
#pragma once
#include <vector>

#include <wx/region.h>

class wxWindow;

// Only meaningful within the window's paint handler, before its paint context is made.
wxRegion ExposedRegion(wxWindow& window);

// The rectangles worth painting one by one within `area`: the exposed ones, or the area as one piece when
// they cover most of it anyway (each piece costs a pass of its own).
std::vector<wxRect> ExposedPieces(wxWindow& window, const wxRect& area);
