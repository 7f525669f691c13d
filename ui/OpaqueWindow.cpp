#include "ui/OpaqueWindow.h"

#include <wx/region.h>
#include <wx/window.h>

namespace {

// Positions are summed up the parent chain: asking the toolkit for screen positions is a round trip to
// the display server.
void SubtractOpaqueDescendants(const wxWindow& window, const wxPoint& origin, wxRegion& region)
{
    for (const wxWindow* child : window.GetChildren()) {
        if (region.IsEmpty())
            return;
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        const wxPoint at = origin + child->GetPosition() + child->GetClientAreaOrigin();
        if (dynamic_cast<const OpaqueWindow*>(child))
            region.Subtract(wxRect(at, child->GetClientSize()));
        else
            SubtractOpaqueDescendants(*child, at, region);
    }
}

}  // namespace

std::vector<wxRect> BackgroundPieces(const wxWindow& window, const wxRect& area)
{
    wxRegion exposed = window.GetUpdateRegion();
    exposed.Intersect(area);
    SubtractOpaqueDescendants(window, wxPoint(0, 0), exposed);
    std::vector<wxRect> pieces;
    for (wxRegionIterator piece(exposed); piece; ++piece)
        pieces.push_back(piece.GetRect());
    constexpr size_t kMostPieces = 8;
    if (pieces.size() > kMostPieces)
        pieces = {exposed.GetBox()};
    return pieces;
}
