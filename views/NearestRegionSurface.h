// The nearest-neighbour part of a picture written straight into a cairo surface: where a DC draws
// through cairo, painting it costs one copy, where a bitmap made from a scaled wxImage costs three
// (into the image, into the bitmap's pixel buffer, into a surface when it is first drawn).
#pragma once

#include <memory>

#include <cairo.h>
#include <wx/image.h>

class wxDC;

struct CairoSurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;

// The pixels ScaleRegionNearest gives, as an opaque RGB24 surface of the region's size. Null for a
// picture with alpha or a mask (its transparency is the toolkit's to convert), or for what
// ScaleRegionNearest refuses.
CairoSurface ScaleRegionNearestSurface(const wxImage& source, const wxSize& scaled, const wxRect& region);

// The DC's cairo context, or null where it does not draw through cairo.
cairo_t* CairoContextOf(wxDC& dc);
// The same where the DC draws one logical unit to a pixel (a surface painted
// there lands pixel for pixel, as a bitmap drawn there would); null elsewhere.
cairo_t* PixelCairoContextOf(wxDC& dc);

// Paints the surface with its top-left at (x, y) in the context's logical coordinates.
void PaintSurface(cairo_t* context, cairo_surface_t* surface, int x, int y);
