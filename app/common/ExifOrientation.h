// A photo's Exif Orientation: how its stored pixels must be turned to stand upright (1-8 as Exif numbers
// them), read from a JPEG's Exif marker, and a toolkit image turned by it. Whatever shows or renders a photo
// reads it here, so that every window turns a camera portrait the same way.
#pragma once

#include <cstddef>
#include <vector>
#include <wx/string.h>

class wxImage;
class wxSize;

// The Exif Orientation value of pixels stored upright.
constexpr unsigned int kExifOrientationUpright = 1;

// Whether an APP1 payload is Exif ("Exif\0\0" and its TIFF block) rather than XMP or another kind: of
// several Exif markers the first is the photo's own, a later one belongs to an embedded preview.
bool IsExifPayload(const unsigned char* app1, size_t bytes);

// The Orientation of the first image's directory in an APP1 payload ("Exif\0\0" and its TIFF block), or
// upright when the marker is not Exif, has no such tag or a value outside 1-8. Reads nothing past its end.
unsigned int ReadExifOrientation(const std::vector<unsigned char>& app1);

// The Orientation of a JPEG file, reading only the markers before its picture data; upright for any other
// file and for one that cannot be read.
unsigned int ReadPhotoOrientation(const wxString& path);

// Where in the payload the Orientation value sits (two bytes, in the block's byte order), and that order;
// false when there is none to change.
bool FindExifOrientationValue(const std::vector<unsigned char>& app1, size_t& offset, bool& bigEndian);

// Orientations 5-8: the upright picture's width is the stored height.
bool OrientationSwapsSides(unsigned int orientation);
// The stored size as it stands upright.
wxSize UprightSize(const wxSize& stored, unsigned int orientation);
// The image turned upright (its alpha too); a copy of it for upright or unknown values.
wxImage TurnUpright(const wxImage& image, unsigned int orientation);
