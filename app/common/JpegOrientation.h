// Turning a photo's pixels and keeping its Exif Orientation true to them.
#pragma once

#include <vector>

#include "app/common/ExifOrientation.h"
#include "app/common/MarkedJpegImage.h"

// Sets the Orientation tag of the first image's directory to upright, in place: the marker keeps its
// length and every other byte. False when the marker is not Exif or has no such tag (nothing changes);
// a damaged directory is never read or written past its end.
bool ResetExifOrientation(std::vector<unsigned char>& app1);

// Turns the pixels as their Exif Orientation says they are seen, and every Exif marker then says they are
// upright, so that a later save stays true. False when they are upright already (nothing changes).
bool TurnUpright(MarkedJpegImage& photo);

// Turns the pixels a quarter turn; every Exif marker then says they are upright. False without pixels.
bool TurnQuarter(MarkedJpegImage& photo, bool clockwise);
