// The editor's slider preview read straight from the photo's 8-bit picture: only the pixels the zoomed,
// turned and mirrored view shows are fetched, with the toolkit's own choice of source pixels, so the
// result equals turning the whole picture, rescaling it with wxIMAGE_QUALITY_NORMAL and cutting out the
// visible part.
#pragma once

#include <Magick++.h>

#include <wx/gdicmn.h>
#include <wx/image.h>

// The base turned by quarterTurns (clockwise), then mirrored, then flipped, scaled to width x height
// (unscaled when either is zero) and cut to the visible rectangle of that size when it lies inside.
wxImage SamplePreview(const wxImage& base, int quarterTurns, bool mirrored, bool flipped, int width, int height,
                      wxRect visible);

// The same picture written over the red, green and blue of `into` when that is an image of the picture's
// size; false (and nothing written) when it is not. Its other properties stay as they were.
bool SamplePreviewInto(Magick::Image& into, const wxImage& base, int quarterTurns, bool mirrored, bool flipped,
                       int width, int height, wxRect visible);
