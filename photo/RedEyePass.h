// Removing red eyes inside a rectangle of an image: a pixel whose red clearly outweighs its green and
// its weighted blue gets a red made from those two instead.
#pragma once

#include <Magick++.h>

#include <cstdint>

// The new red for one pixel, or the old red when the pixel is not red-eyed. Channel values are the
// library's quanta.
Magick::Quantum RedEyeRed(Magick::Quantum red, Magick::Quantum green, Magick::Quantum blue);

// Reference form: every pixel fetched and written back on its own. The rectangle's last row and last
// column are left as they are; a rectangle reaching outside the image is cut to it.
void RemoveRedEyeByPixel(Magick::Image& image, int x, int y, int width, int height);

// The same result a row at a time.
void RemoveRedEyeByRow(Magick::Image& image, int x, int y, int width, int height);
