// A window that paints every pixel of its client area itself. The toolkit paints each window's parents
// under whatever part of it is invalid before the window itself, so every cell a grid repaints had the
// page's and the frame's skin painted under it first, for nothing: their paints leave such windows out.
#pragma once
#include <vector>

#include <wx/gdicmn.h>

class wxWindow;

class OpaqueWindow
{
public:
    virtual ~OpaqueWindow() = default;
};

// What a paint of the window has to draw of `area` (client coordinates) as background: the invalid part
// less the client areas of its shown opaque descendants, in a few pieces (or their bounding box when
// there are many; each piece is a pass of its own).
std::vector<wxRect> BackgroundPieces(const wxWindow& window, const wxRect& area);
