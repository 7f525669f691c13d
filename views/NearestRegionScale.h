// A part of a picture scaled by nearest neighbour without scaling the rest: the zoomed single photo
// view composes only what its window shows.
#pragma once

#include <wx/image.h>

// The pixels `region` (in the coordinates of the picture scaled to `scaled`) would hold after scaling
// the whole source by nearest neighbour, column and row steps taken as the toolkit's own resampling
// takes them. The region must lie inside `scaled`; alpha is kept when the source has it.
wxImage ScaleRegionNearest(const wxImage& source, const wxSize& scaled, const wxRect& region);
