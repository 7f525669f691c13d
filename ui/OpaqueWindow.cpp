#include "ui/OpaqueWindow.h"

#include <wx/window.h>

namespace {

// Positions are summed up the parent chain: asking the toolkit for screen positions is a round trip to
// the display server.
void Subtract(const wxWindow& window, const wxPoint& origin, wxRegion& region)
{
    for (const wxWindow* child : window.GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        const wxPoint at = origin + child->GetPosition() + child->GetClientAreaOrigin();
        if (dynamic_cast<const OpaqueWindow*>(child)) {
            region.Subtract(wxRect(at, child->GetClientSize()));
            if (region.IsEmpty())
                return;
        } else {
            Subtract(*child, at, region);
        }
    }
}

}  // namespace

void SubtractOpaqueDescendants(const wxWindow& window, wxRegion& region)
{
    if (!region.IsEmpty())
        Subtract(window, wxPoint(0, 0), region);
}
