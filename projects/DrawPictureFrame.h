// Paints a picture frame from one frame image: its left half is the corner piece, its right half the edge
// piece; both are turned into the four corners and the four tiled edges of the frame.
#pragma once

#include <wx/gdicmn.h>

class wxDC;
class wxImage;

// The image is scaled to half of scale times its size (the width made even) first. With outside the
// frame is painted around the rectangle instead of inside it. Returns the width and height of one piece;
// (0, 0) and nothing painted for an image that is not valid or scales to nothing.
wxSize DrawPictureFrame(wxDC& dc, const wxImage& frame, int x, int y, int width, int height, float scale,
    bool outside);
