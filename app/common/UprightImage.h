// Pixels stored as a camera held them, turned the way their Exif Orientation (1-8) says they are seen.
#pragma once

#include <wx/image.h>

// Whether pixels of this orientation are seen with width and height exchanged (5-8).
bool OrientationSwapsSides(unsigned int orientation);
// The picture as it is seen; a copy of it for 1 and for values outside 1-8.
wxImage TurnedUpright(const wxImage& image, unsigned int orientation);
