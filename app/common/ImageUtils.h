// Fitting sizes into boxes, image copies and two small drawing aids.
#pragma once
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

// Fits width x height into the box; with noEnlarge a size that already fits is returned unchanged.
// The ratios are single precision on purpose (4000x3000 into 320x320 gives 320x239). A size with a side
// of 0 or less gives 0x0.
wxSize FitSize(int width, int height, int maxWidth, int maxHeight, bool noEnlarge);
// A new image (owned by the caller) with a copy of the RGB data only: no alpha, no mask.
wxImage* CopyImage(const wxImage& image);
// A copy rescaled with normal quality into the box without enlarging when either maximum is above 0;
// a maximum of 0 or less leaves that side unlimited. Owned by the caller.
wxImage* ScaleImageCopy(const wxImage& image, int maxWidth, int maxHeight);
// Solid fill without outline.
void FillRectangle(wxDC& dc, const wxColour& colour, const wxRect& rect);
// Black dashed outline; withHandles adds a 4x4 black square centred on each corner.
void DrawFrameRect(wxDC& dc, int x, int y, int width, int height, bool withHandles);
// The pixel size a PNG, JPEG, GIF or BMP file declares in its header, read without decoding the picture,
// so that a caller can refuse a huge one first. False for any other content or a header cut short.
bool ReadPictureFileSize(const wxString& path, wxSize& size);
