// A window that paints every pixel of its client area itself. The toolkit paints each window's parents
// under whatever part of it is invalid before the window itself, so every cell a grid repaints had the
// page's and the frame's skin painted under it first, for nothing: their paints leave such windows out.
#pragma once
#include <wx/region.h>

class wxWindow;

class OpaqueWindow
{
public:
    virtual ~OpaqueWindow() = default;
};

// Takes from `region` (in the window's client coordinates) the client areas of its shown opaque
// descendants.
void SubtractOpaqueDescendants(const wxWindow& window, wxRegion& region);
