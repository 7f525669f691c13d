// Shared by the photo printing tests: photos of one solid colour each under a local source and the colour
// found at a point of a picture; the print dialog is answered through tests/support/PrintToFile.h.
#pragma once

#include <string>
#include <vector>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/string.h>

#include "tests/support/PrintToFile.h"

class CIPhoto;
class PhotoSource;

// A JPEG of one colour; the photo's stored size stays 0, as before the library read it.
CIPhoto* AddSolidPhoto(PhotoSource& source, int width, int height, const wxColour& colour);
// A distinct, easily told apart colour for each index.
wxColour PaletteColour(int index);
// True when the colour at the point is within tolerance of the expected one on every channel.
bool ColourNear(const wxImage& image, const wxPoint& point, const wxColour& expected, int tolerance = 40);
