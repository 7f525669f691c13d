#include "ui/OpaqueWindow.h"

#include <algorithm>
#include <vector>

#include <wx/region.h>
#include <wx/window.h>

namespace {

// The live opaque windows, a handful: a paint looks them up rather than walking every window of the frame.
std::vector<const OpaqueWindow*>& Registered()
{
    static std::vector<const OpaqueWindow*> windows;
    return windows;
}

// Positions are summed up the parent chain: asking the toolkit for screen positions is a round trip to
// the display server.
void SubtractOpaqueDescendants(const wxWindow& window, wxRegion& region)
{
    for (const OpaqueWindow* opaque : Registered()) {
        if (region.IsEmpty())
            return;
        const wxWindow& covering = opaque->Window();
        wxPoint at = covering.GetClientAreaOrigin();
        bool inside = false;
        for (const wxWindow* step = &covering; step && !inside; step = step->GetParent()) {
            if (!step->IsShown() || step->IsTopLevel())
                break;
            at += step->GetPosition();
            const wxWindow* parent = step->GetParent();
            inside = parent == &window;
            if (parent && !inside)
                at += parent->GetClientAreaOrigin();
        }
        if (inside)
            region.Subtract(wxRect(at, covering.GetClientSize()));
    }
}

}  // namespace

OpaqueWindow::OpaqueWindow(const wxWindow& self) : self(self)
{
    Registered().push_back(this);
}

OpaqueWindow::~OpaqueWindow()
{
    auto& windows = Registered();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

wxRegion BackgroundRegion(const wxWindow& window, const wxRect& area)
{
    wxRegion exposed = window.GetUpdateRegion();
    exposed.Intersect(area);
    SubtractOpaqueDescendants(window, exposed);
    return exposed;
}

wxRect BackgroundArea(const wxWindow& window, const wxRect& area)
{
    const wxRegion exposed = BackgroundRegion(window, area);
    return exposed.IsEmpty() ? wxRect() : exposed.GetBox();
}
