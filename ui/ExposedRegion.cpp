/*
 * Turns the clip of the current paint into whole-pixel rectangles, then decides whether painting
 * them singly is worthwhile. Where the clip can't be had as rectangles, the window's update region
 * stands in.
 */
#include "ui/ExposedRegion.h"

#include <cmath>

#include <cairo.h>
#include <wx/window.h>

wxRegion ExposedRegion(wxWindow& window)
{
#ifdef __WXGTK3__
    if (cairo_t* context = window.GTKPaintContext()) {
        cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(context);
        if (list->status == CAIRO_STATUS_SUCCESS) {
            wxRegion exposed;
            for (int i = 0; i < list->num_rectangles; ++i) {
                const cairo_rectangle_t& piece = list->rectangles[i];
                // Rounds outwards so that partly covered pixels are painted too: a piece from 0.5
                // to 10.5 becomes 0 to 11.
                const int left = static_cast<int>(std::floor(piece.x));
                const int top = static_cast<int>(std::floor(piece.y));
                const int right = static_cast<int>(std::ceil(piece.x + piece.width));
                const int bottom = static_cast<int>(std::ceil(piece.y + piece.height));
                exposed.Union(wxRect(left, top, right - left, bottom - top));
            }
            cairo_rectangle_list_destroy(list);
            return exposed;
        }
        // The list must be destroyed even when its status reports an error.
        cairo_rectangle_list_destroy(list);
    }
#endif
    return window.GetUpdateRegion();
}

std::vector<wxRect> ExposedPieces(wxWindow& window, const wxRect& area)
{
    wxRegion exposed = ExposedRegion(window);
    exposed.Intersect(area);
    std::vector<wxRect> pieces;
    long covered = 0;
    for (wxRegionIterator piece(exposed); piece; ++piece) {
        pieces.push_back(piece.GetRect());
        covered += static_cast<long>(piece.GetW()) * piece.GetH();
    }
    const wxRect box = exposed.GetBox();
    constexpr size_t kMostPieces = 8;
    // In a box of 100 x 100, two strips of 10 x 100 cover 2000; twice that is below 10000, so they
    // stay separate. The single piece otherwise returned is the bounding box of the exposed part,
    // which may be smaller than `area`.
    if (pieces.size() > kMostPieces || 2 * covered > static_cast<long>(box.width) * box.height)
        return box.IsEmpty() ? std::vector<wxRect>{} : std::vector<wxRect>{box};
    return pieces;
}
