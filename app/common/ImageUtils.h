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
class wxInputStream;

// The pixel size a PNG, JPEG, GIF, BMP, TIFF or PCX file (or seekable stream) declares in its header, read without decoding the picture,
// so that a caller can refuse a huge one first. False for any other content or a header cut short.
bool ReadPictureFileSize(const wxString& path, wxSize& size);
bool ReadPictureSize(wxInputStream& stream, wxSize& size);
// Deflate (1032:1) and LZW at their best on one-bit pixels stay below this; a file declaring more pixels per
// byte describes data that is not there.
constexpr unsigned long long kMostPixelsPerFileByte = 16384;
// Whether a picture's declared size may be decoded: the header is readable, the pixels fit the toolkit's
// buffer and the file is large enough to hold them. `size` gets the declared size; a stream is left at its
// start.
bool IsPictureFileDecodable(const wxString& path, wxSize& size);
bool IsPictureDecodable(wxInputStream& stream, wxSize& size);
// A picture file through the toolkit's loader, quietly: false, and `image` empty, for a missing or
// unreadable file and for one whose header IsPictureFileDecodable refuses (never decoded).
bool LoadDecodablePicture(const wxString& path, wxImage& image);
